/*
 * Turns tree problems into user texts; treeErrorsText joins the single texts, so a set of values 0
 * and 2 gives two lines with a full stop after the first only.
 */
#include "widgets/tree_error.h"

#include <QStringList>

QString treeErrorText(TreeError error)
{
  switch (error)
  {
  case NODE_NOT_CONNECTED:
    return "One or more nodes are not connected";
  case SELF_REFERENCE:
    return "This tree references itself (infinite recursion)";
  case CIRCULAR_DEPENDENCY:
    return "This tree is part of a circular dependency";
  }
  return {};
}

QString treeErrorsText(const std::set<TreeError>& errors)
{
  QStringList texts;
  for (const TreeError error : errors)
  {
    texts.append(treeErrorText(error));
  }
  return texts.join(".\n");
}
