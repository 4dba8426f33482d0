/*
 * Small hand-made graphs check the analysis of which tree calls which: the master tree, direct
 * self calls and cycles through several trees. The analysis reports a cycle as text joined by " ->
 * ", so the helpers split that text, test each step against the reference map and rotate it to a
 * fixed start before comparing. The AnalyzeGraph tests pass maps of names, while the last test
 * builds tree instances and so also covers the reading of sub-tree nodes.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "vantu2/core.h"
#include "vantu2/tree_hierarchy.h"

using vantu::SubtreeRefMap;
using vantu::TreeNameSet;

namespace
{
// "A -> B -> A" gives A, B, A. Text without an arrow gives one name, so the result is never empty
// and front() and back() can be used on it.
std::vector<std::string> Split(const std::string& chain)
{
  std::vector<std::string> names;
  size_t start = 0;
  for (size_t arrow = chain.find(" -> "); arrow != std::string::npos; arrow = chain.find(" -> ", start))
  {
    names.push_back(chain.substr(start, arrow - start));
    // Skips the four characters of " -> ", so the next name starts without a blank.
    start = arrow + 4;
  }
  names.push_back(chain.substr(start));
  return names;
}

// A chain is right when it starts and ends at the same tree and each tree calls the next one.
bool IsCycleOf(const std::string& chain, const SubtreeRefMap& refs)
{
  const std::vector<std::string> names = Split(chain);
  // The shortest cycle between two trees is written with three names. "A -> A" is refused here
  // because a self call belongs in selfReferences, not among the chains.
  if (names.size() < 3 || names.front() != names.back())
  {
    return false;
  }
  for (size_t i = 0; i + 1 < names.size(); ++i)
  {
    const auto tree = refs.find(names[i]);
    if (tree == refs.end() || !tree->second.contains(names[i + 1]))
    {
      return false;
    }
  }
  return true;
}

// The members of a chain from its smallest name on, so that any rotation compares equal.
std::vector<std::string> Rotated(const std::string& chain)
{
  std::vector<std::string> names = Split(chain);
  // The last name repeats the first and has to go before rotating. "B -> C -> A -> B" becomes B,
  // C, A here and then A, B, C.
  names.pop_back();
  // Rotation keeps the direction of the calls, so A, C, B still differs from A, B, C.
  std::rotate(names.begin(), std::min_element(names.begin(), names.end()), names.end());
  return names;
}

vantu::NodeInstance::Ptr Node(const std::string& model_name, BT::NodeType type)
{
  auto model = std::make_shared<vantu::NodeModel>();
  model->name = model_name;
  model->type = type;
  return std::make_shared<vantu::NodeInstance>(model);
}

vantu::TreeInstance::Ptr Tree(const std::string& name, std::vector<vantu::NodeInstance::Ptr> nodes)
{
  auto tree = std::make_shared<vantu::TreeInstance>();
  tree->tree_name = name;
  tree->nodes = std::move(nodes);
  return tree;
}
}  // namespace

TEST(AnalyzeGraph, FindsMasterSelfCallsAndCycles)
{
  struct Case
  {
    std::string name;
    // Each key is a calling tree and its value is the set of names it calls, which may include
    // names that are not keys.
    SubtreeRefMap refs;
    // Empty means that no master is expected. That holds for a lone tree, for two top trees, and
    // also for a self call or a cycle somewhere below an uncalled Main.
    std::string master;
    TreeNameSet self;
    TreeNameSet in_cycles;
    std::vector<std::vector<std::string>> chains;  // each from its smallest name
  };
  const std::vector<Case> cases = {
    {"empty map", {}, "", {}, {}, {}},
    {"one tree without sub-trees", {{"Main", {}}}, "", {}, {}, {}},
    {"master over shared sub-tree", {{"Main", {"A", "B"}}, {"A", {"B"}}, {"B", {}}}, "Main", {}, {}, {}},
    {"two top trees", {{"T1", {"S"}}, {"T2", {"S"}}, {"S", {}}}, "", {}, {}, {}},
    {"calls outside the file only", {{"Main", {"Other"}}, {"Sub", {}}}, "", {}, {}, {}},
    {"outside calls are ignored", {{"Main", {"Other", "Sub"}}, {"Sub", {"Else"}}}, "Main", {}, {}, {}},
    {"self call", {{"A", {"A"}}, {"Main", {"A"}}}, "", {"A"}, {}, {}},
    {"two-tree cycle", {{"A", {"B"}}, {"B", {"A"}}}, "", {}, {"A", "B"}, {{"A", "B"}}},
    {"cycle below a master", {{"Main", {"A"}}, {"A", {"B"}}, {"B", {"C"}}, {"C", {"A"}}},
     "", {}, {"A", "B", "C"}, {{"A", "B", "C"}}},
    {"self call inside a cycle", {{"A", {"A", "B"}}, {"B", {"A"}}}, "", {"A"}, {"A", "B"}, {{"A", "B"}}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const vantu::TreeHierarchyAnalysis result = vantu::analyzeGraph(c.refs);
    EXPECT_EQ(result.masterTree, c.master);
    EXPECT_EQ(result.selfReferences, c.self);
    EXPECT_EQ(result.treesInCycles, c.in_cycles);
    std::vector<std::vector<std::string>> chains;
    for (const std::string& chain : result.circularChains)
    {
      EXPECT_TRUE(IsCycleOf(chain, c.refs)) << chain;
      chains.push_back(Rotated(chain));
    }
    // The order of chains would matter in this comparison, but each row expects at most one.
    EXPECT_EQ(chains, c.chains);
    // The overload that takes a map of names has to agree with analyzeGraph.
    const vantu::TreeHierarchyAnalysis same = vantu::analyzeTreeHierarchy(c.refs);
    EXPECT_EQ(same.masterTree, result.masterTree);
    EXPECT_EQ(same.circularChains, result.circularChains);
  }
}

// A and B call each other, and so do B and C, so two cycles share B. How many chains are reported
// is left open; each one only has to be a real cycle. D is called but calls nothing, so it is in
// no cycle.
TEST(AnalyzeGraph, OverlappingCyclesReportEveryMember)
{
  const SubtreeRefMap refs = {{"A", {"B"}}, {"B", {"A", "C"}}, {"C", {"B", "D"}}, {"D", {}}};
  const vantu::TreeHierarchyAnalysis result = vantu::analyzeGraph(refs);
  EXPECT_EQ(result.treesInCycles, (TreeNameSet{"A", "B", "C"}));
  // Without this check the loop below would also pass on an empty list.
  EXPECT_FALSE(result.circularChains.empty());
  for (const std::string& chain : result.circularChains)
  {
    EXPECT_TRUE(IsCycleOf(chain, refs)) << chain;
  }
  EXPECT_TRUE(result.masterTree.empty());
}

// T0 calls T1 and so on up to T50000. A walk that used one stack frame per call would go 50,000
// levels deep.
TEST(AnalyzeGraph, LongChainOfCallsDoesNotExhaustTheStack)
{
  SubtreeRefMap refs;
  constexpr int Length = 50'000;
  for (int i = 0; i < Length; ++i)
  {
    refs[fmt::format("T{}", i)] = {fmt::format("T{}", i + 1)};
  }
  refs[fmt::format("T{}", Length)] = {};
  EXPECT_EQ(vantu::analyzeGraph(refs).masterTree, "T0");

  // The link from T50000 back to T0 turns the chain into a single cycle of all 50,001 trees.
  refs[fmt::format("T{}", Length)] = {"T0"};
  const vantu::TreeHierarchyAnalysis cycle = vantu::analyzeGraph(refs);
  EXPECT_EQ(cycle.treesInCycles.size(), static_cast<size_t>(Length + 1));
  ASSERT_EQ(cycle.circularChains.size(), 1u);
  EXPECT_TRUE(IsCycleOf(cycle.circularChains[0], refs));
}

TEST(AnalyzeTreeHierarchy, ReadsSubTreeNodesOfEachTree)
{
  using BT::NodeType;
  // "Talk" is an action in Main: a node named like a tree is a call only when it is a sub-tree.
  const std::unordered_map<std::string, vantu::TreeInstance::Ptr> trees = {
    {"Main", Tree("Main", {Node("Sequence", NodeType::CONTROL), Node("Walk", NodeType::SUBTREE),
                           Node("Talk", NodeType::ACTION)})},
    {"Talk", Tree("Talk", {Node("Main", NodeType::SUBTREE)})},
    {"Walk", Tree("Walk", {Node("Step", NodeType::ACTION)})},
    {"Broken", nullptr},
  };
  // Talk calls Main and Main calls Walk, which leaves Talk on top. If the action named "Talk"
  // counted as a call, Main and Talk would form a cycle. The null entry must neither crash the
  // analysis nor count as a second top tree.
  const vantu::TreeHierarchyAnalysis result = vantu::analyzeTreeHierarchy(trees);
  EXPECT_EQ(result.masterTree, "Talk");
  EXPECT_TRUE(result.treesInCycles.empty());
  EXPECT_TRUE(result.selfReferences.empty());

  const vantu::TreeHierarchyAnalysis none =
    vantu::analyzeTreeHierarchy(std::unordered_map<std::string, vantu::TreeInstance::Ptr>{});
  EXPECT_TRUE(none.masterTree.empty());
  EXPECT_TRUE(none.circularChains.empty());
}
