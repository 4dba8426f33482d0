#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vantu2/tree_instance.h"

// Which trees of one file call which others as sub-trees: self-calls, circular chains of calls
// and the one tree nobody calls.
namespace vantu
{

using TreeName = std::string;
using TreeNameSet = std::unordered_set<TreeName>;
// Tree name to the sub-tree names its nodes refer to. Names that are not keys (trees of other
// files, missing trees) are ignored by the analysis.
using SubtreeRefMap = std::unordered_map<TreeName, TreeNameSet>;

struct TreeHierarchyAnalysis
{
  // The single tree that calls another tree of the map and is called by none; empty when there
  // is none, when there are several, or when any self-call or cycle was found.
  TreeName masterTree;
  TreeNameSet selfReferences;
  // Every tree on a circular chain of two or more trees.
  TreeNameSet treesInCycles;
  // One text per cycle found, such as "A -> B -> C -> A". Which tree a chain starts at follows the
  // order of the hash containers.
  std::vector<std::string> circularChains;
};

TreeHierarchyAnalysis analyzeGraph(const SubtreeRefMap& refs);

TreeHierarchyAnalysis analyzeTreeHierarchy(const SubtreeRefMap& refs);

// Each tree refers to the model names of its sub-tree nodes; a null tree refers to nothing.
TreeHierarchyAnalysis analyzeTreeHierarchy(const std::unordered_map<std::string, TreeInstance::Ptr>& trees);

}  // namespace vantu
