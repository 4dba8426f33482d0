#pragma once

#include <QMap>
#include <QString>

#include <vector>

#include <vantu2/core.h>

// One entry of the tree lists of the monitor and the replay.
struct TreeWidgetInfo
{
  QString displayName;  // the tree's name
  QString treeKey;      // its key in the map the hierarchy was built from
  QString parentKey;    // the key of its parent tree; empty for a root
};

struct TreeHierarchyResult
{
  QString mainTreeKey;  // the first root met; empty for an empty map
  std::vector<TreeWidgetInfo> trees;  // every tree once, each parent before its children
};

// Arranges trees under the trees whose sub-tree nodes name their full path (`_fullpath`).
// Sub-tree references that form a cycle end the climb: the tree met twice becomes a root.
TreeHierarchyResult BuildTreeHierarchy(const QMap<QString, vantu::TreeInstance::Ptr>& trees);
