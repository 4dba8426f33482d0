/*
 * Checks DataController::buildTreeHierarchy, which turns a map of trees into a list with parents
 * ahead of their children and picks a main tree. A parent is found by matching the sub_fullpath
 * attribute of its sub-tree nodes with the tree_fullpath of another tree, so treeCalling builds
 * trees with just those links. entriesOf flattens the result to short strings for comparison.
 */
#include <gtest/gtest.h>

#include "data_controller.h"
#include "test_support.h"

using test_support::makeModel;
using test_support::makeTree;

namespace
{
// A tree with the given full path whose sub-tree nodes carry the given `_fullpath`s.
vantu::TreeInstance::Ptr treeCalling(const std::string& name, const std::string& fullpath,
                                     const std::vector<std::string>& children)
{
  // The Sequence takes index 0, so the sub-tree node for children[i] is nodes[i + 1] below.
  std::vector<vantu::NodeModel::Ptr> models{makeModel("Sequence", BT::NodeType::CONTROL)};
  for (std::size_t i = 0; i < children.size(); ++i)
  {
    models.push_back(makeModel("Sub", BT::NodeType::SUBTREE));
  }
  auto tree = makeTree(name, models);
  tree->tree_fullpath = fullpath;
  for (std::size_t i = 0; i < children.size(); ++i)
  {
    tree->nodes[i + 1]->attributes[vantu::NodeAttribute::sub_fullpath] = children[i];
  }
  return tree;
}

// Each entry as "key<parent" (or "key" for a root).
QStringList entriesOf(const TreeHierarchyResult& result)
{
  QStringList entries;
  for (const auto& info : result.trees)
  {
    entries.append(info.parentKey.isEmpty() ? info.treeKey : info.treeKey + "<" + info.parentKey);
  }
  return entries;
}

struct HierarchyCase
{
  const char* label;
  DataController::TreeMap trees;
  QString main;
  QStringList entries;
};

TEST(TreeHierarchyTest, ParentsComeBeforeChildren)
{
  // In "chain", z has full path R and calls R/M, which is the path of m; m calls R/M/L, the path
  // of a. The result is z, m, a although the keys sort the other way. A call to a path that no
  // tree has, as in "single", adds no entry, and a tree whose parent is absent becomes a root.
  const HierarchyCase cases[] = {
    {"empty", {}, "", {}},
    {"single", {{"Only", treeCalling("Only", "", {"Missing"})}}, "Only", {"Only"}},
    {"main and sub",
     {{"Main", treeCalling("Main", "", {"Main/Sub::3"})}, {"Main/Sub::3", treeCalling("Sub", "Main/Sub::3", {})}},
     "Main",
     {"Main", "Main/Sub::3<Main"}},
    {"unrelated", {{"B", treeCalling("B", "", {})}, {"A", treeCalling("A", "", {})}}, "A", {"A", "B"}},
    // Keys sort against the call order: the walk still places ancestors first.
    {"chain",
     {{"z", treeCalling("Root", "R", {"R/M"})},
      {"m", treeCalling("Mid", "R/M", {"R/M/L"})},
      {"a", treeCalling("Leaf", "R/M/L", {})}},
     "z",
     {"z", "m<z", "a<m"}},
    {"parent not in the map", {{"Sub", treeCalling("Sub", "X/Sub", {})}, {"Top", treeCalling("Top", "", {})}}, "Sub",
     {"Sub", "Top"}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.label);
    const auto result = DataController::buildTreeHierarchy(c.trees);
    EXPECT_EQ(result.mainTreeKey, c.main);
    EXPECT_EQ(entriesOf(result), c.entries);
  }

  // Index 2 is the "main and sub" case: its second entry has the key Main/Sub::3 but displays as
  // Sub. Inserting a case before it would shift this index.
  const auto named = DataController::buildTreeHierarchy(cases[2].trees);
  EXPECT_EQ(named.trees[1].displayName, "Sub");
}

// Trees of an executor or a log may call each other in a circle; the walk must end and still
// list every tree once, parents first.
TEST(TreeHierarchyTest, CyclesOfFullPathsEnd)
{
  // In the first and third maps each tree has a caller, so there is no natural root; the second
  // mixes a tree calling itself with an unrelated one.
  const DataController::TreeMap cases[] = {
    {{"A", treeCalling("A", "A", {"B"})}, {"B", treeCalling("B", "B", {"A"})}},
    {{"A", treeCalling("A", "A", {"A"})}, {"B", treeCalling("B", "B", {})}},
    {{"A", treeCalling("A", "A", {"B"})}, {"B", treeCalling("B", "B", {"C"})}, {"C", treeCalling("C", "C", {"A"})}},
  };
  for (const auto& trees : cases)
  {
    const auto result = DataController::buildTreeHierarchy(trees);
    ASSERT_EQ(result.trees.size(), static_cast<std::size_t>(trees.size()));
    EXPECT_FALSE(result.mainTreeKey.isEmpty());
    QStringList seen;
    for (const auto& info : result.trees)
    {
      EXPECT_FALSE(seen.contains(info.treeKey));
      // The first entry has nothing before it and so must be a root, which means a circle has to
      // be cut at some tree.
      EXPECT_TRUE(info.parentKey.isEmpty() || seen.contains(info.parentKey)) << info.treeKey.toStdString();
      seen.append(info.treeKey);
    }
  }
}
}  // namespace
