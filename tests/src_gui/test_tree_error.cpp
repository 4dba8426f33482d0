/*
 * Checks the messages for tree errors: several are joined by a full stop and a line break in a
 * fixed order, whatever order they are passed in, and an unknown value gives empty text.
 */
#include <gtest/gtest.h>

#include "widgets/tree_error.h"

TEST(TreeErrorText, TextsFollowTheOrderOfValues)
{
  EXPECT_EQ(treeErrorsText({}), "");
  EXPECT_EQ(treeErrorsText({SELF_REFERENCE}), "This tree references itself (infinite recursion)");
  EXPECT_EQ(treeErrorsText({CIRCULAR_DEPENDENCY, NODE_NOT_CONNECTED, SELF_REFERENCE}),
            "One or more nodes are not connected.\n"
            "This tree references itself (infinite recursion).\n"
            "This tree is part of a circular dependency");
  EXPECT_EQ(treeErrorText(static_cast<TreeError>(7)), "");
}
