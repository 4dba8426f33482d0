#pragma once

#include <QString>

#include <set>

// A problem of one tree, shown in the error label of each of its canvases.
enum TreeError
{
  NODE_NOT_CONNECTED = 0,
  SELF_REFERENCE = 1,
  CIRCULAR_DEPENDENCY = 2,
};

// The text shown for one problem; empty for a value outside the enum.
QString treeErrorText(TreeError error);

// The texts of all problems in ascending order of value, joined by ".\n".
QString treeErrorsText(const std::set<TreeError>& errors);
