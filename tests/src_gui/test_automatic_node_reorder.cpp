/*
 * Checks the positions that AutomaticNodeReorder writes into a map of nodes, given a root id, an
 * orientation and whether the root is kept. Each test builds the map from a list of sizes and
 * child ids, runs the function on it in place and compares the result with worked coordinates. In
 * the horizontal layout depth runs along x with 60 between columns, siblings stack along y at
 * least 20 apart, and a parent is centred on its children. The vertical layout swaps the axes.
 */
#include "utils/automatic_node_reorder.h"

#include <gtest/gtest.h>

#include <map>
#include <unordered_map>
#include <vector>

namespace
{

using BtGraphics::PortLayout;
using Map = std::unordered_map<unsigned int, vantu::ShapedNode>;

struct Spec
{
  unsigned int id;
  QSizeF size;
  std::vector<unsigned int> children;
};

// Gives every node the same starting position, so a node that was not moved is easy to recognise.
Map makeMap(const std::vector<Spec>& specs, QPointF start = {})
{
  Map map;
  for (const auto& spec : specs)
  {
    map[spec.id] = vantu::ShapedNode{spec.id, spec.size, start, spec.children};
  }
  return map;
}

std::map<unsigned int, QPointF> positions(const Map& map)
{
  std::map<unsigned int, QPointF> result;
  for (const auto& [id, node] : map)
  {
    result[id] = node.pos;
  }
  return result;
}

double centreY(const vantu::ShapedNode& node)
{
  return node.pos.y() + node.size.height() / 2;
}

TEST(AutomaticNodeReorder, RootWithoutChildren)
{
  struct Case
  {
    PortLayout layout;
    bool keepRoot;
    QPointF expected;
  };
  // Without keepRoot the coordinate across the depth direction goes to 0 and the other stays: (10,
  // 30) becomes (10, 0) horizontally and (0, 30) vertically.
  const std::vector<Case> cases{
      {PortLayout::Horizontal, false, {10, 0}},
      {PortLayout::Vertical, false, {0, 30}},
      {PortLayout::Horizontal, true, {10, 30}},
      {PortLayout::Vertical, true, {10, 30}},
  };
  for (const auto& c : cases)
  {
    Map map = makeMap({{1, {100, 40}, {}}}, {10, 30});
    vantu::AutomaticNodeReorder(map, 1, c.layout, c.keepRoot);
    EXPECT_EQ(map[1].pos, c.expected) << static_cast<int>(c.layout) << " keep " << c.keepRoot;
  }
}

TEST(AutomaticNodeReorder, ChainStaysCentredAndColumnsFollowWidestNode)
{
  Map map = makeMap({{1, {100, 40}, {2}}, {2, {150, 80}, {3}}, {3, {70, 20}, {}}});
  vantu::AutomaticNodeReorder(map, 1, PortLayout::Horizontal, false);
  EXPECT_DOUBLE_EQ(centreY(map[2]), centreY(map[1]));
  EXPECT_DOUBLE_EQ(centreY(map[3]), centreY(map[1]));
  EXPECT_DOUBLE_EQ(map[1].pos.x(), 0);
  // Each column starts 60 past the right edge of the one before: 0 + 100 + 60 = 160, then 160 +
  // 150 + 60 = 370.
  EXPECT_DOUBLE_EQ(map[2].pos.x(), 160);
  EXPECT_DOUBLE_EQ(map[3].pos.x(), 370);
}

TEST(AutomaticNodeReorder, ThreeEqualLeavesAroundParent)
{
  Map map = makeMap({{1, {100, 40}, {2, 3, 4}}, {2, {100, 40}, {}}, {3, {100, 40}, {}}, {4, {100, 40}, {}}});
  vantu::AutomaticNodeReorder(map, 1, PortLayout::Horizontal, false);
  // Leaves are 40 high and 20 apart, a step of 60, so the middle one lines up with the parent.
  const std::map<unsigned int, QPointF> expected{{1, {0, 0}}, {2, {160, -60}}, {3, {160, 0}}, {4, {160, 60}}};
  EXPECT_EQ(positions(map), expected);
}

// R -> {A -> {a1, a2, a3}, B -> {b1}}, every node 100 x 40.
std::vector<Spec> twoSiblingSubtrees()
{
  const QSizeF s{100, 40};
  return {{1, s, {2, 3}}, {2, s, {20, 21, 22}}, {3, s, {30}}, {20, s, {}}, {21, s, {}}, {22, s, {}}, {30, s, {}}};
}

TEST(AutomaticNodeReorder, LaterSiblingPushedBelowEarlierDescendantsPushesParentDown)
{
  Map map = makeMap(twoSiblingSubtrees());
  vantu::AutomaticNodeReorder(map, 1, PortLayout::Horizontal, false);
  // Node 22 ends at 30 + 40 = 70, so node 30 starts at 90 and its parent 3 is centred there too,
  // instead of at 30, just below node 2. The root then takes the middle of 2 and 3: (-30 + 90) / 2
  // = 30.
  const std::map<unsigned int, QPointF> expected{{1, {0, 30}},    {2, {160, -30}}, {3, {160, 90}}, {20, {320, -90}},
                                                 {21, {320, -30}}, {22, {320, 30}},  {30, {320, 90}}};
  EXPECT_EQ(positions(map), expected);
}

TEST(AutomaticNodeReorder, KeptRootKeepsDepthAndMovesOnlyDownToStayCentred)
{
  Map map = makeMap(twoSiblingSubtrees(), {500, 100});
  vantu::AutomaticNodeReorder(map, 1, PortLayout::Horizontal, true);
  // The same picture as without keepRoot, shifted by (500, 100): the root keeps x = 500, and its y
  // goes from 100 to 130.
  const std::map<unsigned int, QPointF> expected{{1, {500, 130}},  {2, {660, 70}},  {3, {660, 190}}, {20, {820, 10}},
                                                 {21, {820, 70}}, {22, {820, 130}}, {30, {820, 190}}};
  EXPECT_EQ(positions(map), expected);

  // A single child centred on the kept root leaves the root where it was.
  Map chain = makeMap({{1, {100, 40}, {2}}, {2, {100, 20}, {}}}, {500, 100});
  vantu::AutomaticNodeReorder(chain, 1, PortLayout::Horizontal, true);
  EXPECT_EQ(chain[1].pos, QPointF(500, 100));
  // The child is 20 high beside a root 40 high: 100 + (40 - 20) / 2 = 110.
  EXPECT_EQ(chain[2].pos, QPointF(660, 110));
}

TEST(AutomaticNodeReorder, VerticalIsTheTransposedHorizontalPicture)
{
  std::vector<Spec> specs = twoSiblingSubtrees();
  // Nodes 2 and 21 get sizes of their own; with equal nodes a mix-up between their sizes could
  // pass unseen.
  specs[1].size = {130, 50};
  specs[4].size = {90, 25};
  Map horizontal = makeMap(specs);
  vantu::AutomaticNodeReorder(horizontal, 1, PortLayout::Horizontal, false);

  for (auto& spec : specs)
  {
    spec.size.transpose();
  }
  Map vertical = makeMap(specs);
  vantu::AutomaticNodeReorder(vertical, 1, PortLayout::Vertical, false);

  for (const auto& [id, node] : horizontal)
  {
    EXPECT_EQ(vertical[id].pos, QPointF(node.pos.y(), node.pos.x())) << id;
    EXPECT_EQ(vertical[id].size, node.size.transposed()) << id;
  }
  // Depths become rows 60 apart below the root; siblings stand side by side 20 apart.
  EXPECT_DOUBLE_EQ(vertical[2].pos.y(), vertical[1].pos.y() + vertical[1].size.height() + 60);
  EXPECT_DOUBLE_EQ(vertical[21].pos.x(), vertical[20].pos.x() + vertical[20].size.width() + 20);
}

TEST(AutomaticNodeReorder, NodesOutsideTheTreeAndUnknownRootAreLeftAlone)
{
  // Node 9 is nobody's child, so a walk from root 1 does not reach it.
  Map map = makeMap({{1, {100, 40}, {2}}, {2, {100, 40}, {}}, {9, {100, 40}, {}}}, {7, 7});
  vantu::AutomaticNodeReorder(map, 1, PortLayout::Horizontal, false);
  EXPECT_EQ(map[9].pos, QPointF(7, 7));
  const auto before = positions(map);
  vantu::AutomaticNodeReorder(map, 42, PortLayout::Horizontal, false);
  EXPECT_EQ(positions(map), before);
}

}  // namespace
