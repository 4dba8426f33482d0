#pragma once

#include <bt_graphics/bt_types.h>

#include <QPointF>
#include <QSizeF>

#include <unordered_map>
#include <vector>

namespace vantu
{

// One node as the layout sees it.
struct ShapedNode
{
  BtGraphics::NodeId nodeId = 0;
  QSizeF size;
  // Top-left corner in scene coordinates; input and result.
  QPointF pos;
  // In sibling order.
  std::vector<BtGraphics::NodeId> childrenId;
};

// Lays the tree below `root_id` out as one column (Horizontal) or row (Vertical) per depth,
// siblings stacked with a fixed gap and parents centred on their children. Rewrites `pos` of
// every node reachable from the root; every reachable id must be in the map.
// With `keepRootPosition` the root keeps its place, except that it may move along the sibling
// axis to stay centred on its children.
void AutomaticNodeReorder(std::unordered_map<unsigned int, ShapedNode>& nodes, unsigned int root_id,
                          BtGraphics::PortLayout layout, bool keepRootPosition);

}  // namespace vantu
