/*
 * Computes tree positions in two passes for a horizontal layout: a depth-first walk sets y, then a
 * pass over the nodes gathered per depth sets x. A vertical layout uses the same code by swapping
 * the axes before and after. Both passes rely on lists indexed by depth, which the walk fills, so
 * it has to run first.
 */
#include "utils/automatic_node_reorder.h"

#include <algorithm>

namespace vantu
{

namespace
{

constexpr double kDepthGap = 60.0;
constexpr double kSiblingGap = 20.0;
constexpr double kHalf = 0.5;

void transpose(std::unordered_map<unsigned int, ShapedNode>& nodes)
{
  for (auto& [id, node] : nodes)
  {
    node.size.transpose();
    node.pos = QPointF(node.pos.y(), node.pos.x());
  }
}

// Written for the horizontal case: depth along x, siblings along y.
class Placer
{
public:
  Placer(std::unordered_map<unsigned int, ShapedNode>& nodes, bool keepRootPosition)
    : _nodes(nodes), _keepRootPosition(keepRootPosition)
  {
  }

  void run(unsigned int rootId)
  {
    place(rootId, 0);
    assignColumns(_nodes.at(rootId));
  }

private:
  // Recursion depth equals the tree depth; trees drawn on a canvas stay far below stack limits.
  void place(unsigned int id, std::size_t depth)
  {
    ShapedNode& node = _nodes.at(id);
    // A kept root is also left out of layer 0, which the column pass does not read. Otherwise the
    // root goes to y 0, the initial free value, and keeps its x.
    if (!(_keepRootPosition && depth == 0))
    {
      node.pos.setY(_nextFree[depth]);
      _layers[depth].push_back(id);
    }
    if (node.childrenId.empty())
    {
      return;
    }

    // Centres the stack of children on the parent. With the parent at y 0 and three heights of 40
    // (parent and two children), start is 20 + 10 - 30 - 30 = -30, so the children span -30 to 70
    // around the parent's centre at 20.
    double start = node.pos.y() + kHalf * node.size.height() + kHalf * kSiblingGap;
    for (const auto childId : node.childrenId)
    {
      start -= kHalf * (kSiblingGap + _nodes.at(childId).size.height());
    }
    const std::size_t childDepth = depth + 1;
    if (childDepth < _nextFree.size())
    {
      // Space already used at this depth by cousins wins over centring, which may push the
      // children lower.
      _nextFree[childDepth] = std::max(_nextFree[childDepth], start);
    }
    else
    {
      _nextFree.push_back(start);
      _layers.emplace_back();
    }

    // The map does not rehash while placing, so `node` stays valid across the recursion.
    for (const auto childId : node.childrenId)
    {
      place(childId, childDepth);
      // The recursion moves this entry along with the child when it recentres it, so the sum is
      // the child's final bottom edge plus the gap. Adding before the call would lose that.
      _nextFree[childDepth] += _nodes.at(childId).size.height() + kSiblingGap;
    }

    const ShapedNode& first = _nodes.at(node.childrenId.front());
    const ShapedNode& last = _nodes.at(node.childrenId.back());
    const double mid = kHalf * ((first.pos.y() + kHalf * first.size.height()) +
                                (last.pos.y() + kHalf * last.size.height()));
    const double wanted = mid - kHalf * node.size.height();
    // Only a downward move is made, since an upward one could run into the node placed before it.
    if (node.pos.y() < wanted)
    {
      _nextFree[depth] += wanted - node.pos.y();
      node.pos.setY(wanted);
    }
  }

  void assignColumns(const ShapedNode& root)
  {
    // With the root at x 0 and 100 wide, depth 1 starts at 160; if its widest node is 80, depth 2
    // starts at 300.
    double column = root.pos.x() + root.size.width() + kDepthGap;
    for (std::size_t depth = 1; depth < _layers.size(); ++depth)
    {
      double widest = 0.0;
      for (const auto id : _layers[depth])
      {
        ShapedNode& node = _nodes.at(id);
        node.pos.setX(column);
        widest = std::max(widest, node.size.width());
      }
      column += widest + kDepthGap;
    }
  }

  std::unordered_map<unsigned int, ShapedNode>& _nodes;
  const bool _keepRootPosition;
  std::vector<double> _nextFree{0.0};
  std::vector<std::vector<unsigned int>> _layers{{}};
};

}  // namespace

void AutomaticNodeReorder(std::unordered_map<unsigned int, ShapedNode>& nodes, unsigned int root_id,
                          BtGraphics::PortLayout layout, bool keepRootPosition)
{
  if (!nodes.contains(root_id))
  {
    return;
  }
  const bool vertical = layout == BtGraphics::PortLayout::Vertical;
  if (vertical)
  {
    transpose(nodes);
  }
  Placer(nodes, keepRootPosition).run(root_id);
  if (vertical)
  {
    // The second swap restores the sizes and puts nodes outside the tree back where they were.
    transpose(nodes);
  }
}

}  // namespace vantu
