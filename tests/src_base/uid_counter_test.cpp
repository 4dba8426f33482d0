#include <gtest/gtest.h>

#include "vantu2/node_instance.h"

// Runs in a process of its own: the counter starts at 1000 with the first node.
TEST(UidCounter, StartsAtThousandAndCopiesKeepTheirUid)
{
  const auto model = std::make_shared<vantu::NodeModel>();
  const vantu::NodeInstance first(model);
  const vantu::NodeInstance second(model);
  const vantu::NodeInstance copy = second;
  EXPECT_EQ(first.uid, 1000u);
  EXPECT_EQ(second.uid, 1001u);
  EXPECT_EQ(copy.uid, 1001u);
  EXPECT_EQ(vantu::GetUID(), 1002u);
}
