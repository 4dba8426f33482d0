/*
 * Finds out how trees call each other: which call themselves, which form longer cycles, and which
 * single tree is the master. Tree instances are first reduced to a map from each tree name to the
 * names it calls, and both public overloads then go through analyzeGraph. That function records
 * self calls, lets the cycle search add to the same result, and looks for a master only when
 * neither kind of loop was found. Called names that are not keys of the map are ignored.
 */
#include "vantu2/tree_hierarchy.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace vantu
{

namespace
{

// A tree goes from Unvisited to OnPath when it is entered and to Finished once its calls are used
// up. A call to a tree on the path closes a cycle; a call to a finished one is passed over, as its
// own calls were already followed.
enum class Mark
{
  Unvisited,
  OnPath,
  Finished
};

// Depth-first search for cycles, with an explicit stack so that a long chain of calls cannot
// exhaust the call stack. Trees are numbered once; marks and parents are kept by number.
class CycleSearch
{
public:
  // Keeps pointers to the map's entries and views of its keys, so the map must stay alive and
  // unchanged during the search.
  CycleSearch(const SubtreeRefMap& refs, TreeHierarchyAnalysis& result) : _result(result)
  {
    _trees.reserve(refs.size());
    _numbers.reserve(refs.size());
    for (const auto& entry : refs)
    {
      // The number is taken before the push, so it is the index of the tree in _trees, and
      // likewise in _marks and _parents.
      _numbers.emplace(entry.first, _trees.size());
      _trees.push_back(&entry);
    }
    _marks.assign(_trees.size(), Mark::Unvisited);
    _parents.assign(_trees.size(), 0);
  }

  void run()
  {
    // Trees that cannot be reached from one start are picked up by a later one.
    for (size_t tree = 0; tree < _trees.size(); ++tree)
    {
      if (_marks[tree] == Mark::Unvisited)
      {
        visit(tree);
      }
    }
  }

private:
  // One tree on the path with its place in its set of callees, so that the search can go on from
  // there when a callee is finished.
  struct Frame
  {
    size_t tree;
    TreeNameSet::const_iterator next;
    TreeNameSet::const_iterator end;
  };

  const TreeName& name(size_t tree) const { return _trees[tree]->first; }

  void enter(size_t tree)
  {
    _marks[tree] = Mark::OnPath;
    const TreeNameSet& callees = _trees[tree]->second;
    _path.push_back({tree, callees.begin(), callees.end()});
  }

  void visit(size_t start)
  {
    enter(start);
    while (!_path.empty())
    {
      Frame& frame = _path.back();
      if (frame.next == frame.end)
      {
        _marks[frame.tree] = Mark::Finished;
        _path.pop_back();
        continue;
      }
      const auto called = _numbers.find(*frame.next++);
      // Self calls are skipped because analyzeGraph records them separately.
      if (called == _numbers.end() || called->second == frame.tree)
      {
        continue;
      }
      const size_t callee = called->second;
      if (_marks[callee] == Mark::OnPath)
      {
        closeCycle(callee, frame.tree);
      }
      else if (_marks[callee] == Mark::Unvisited)
      {
        // The parent is set before enter(), which pushes to _path and may move its frames, leaving
        // the frame reference dangling.
        _parents[callee] = frame.tree;
        enter(callee);
      }
    }
  }

  // `last` calls `first`, which is on the current path: the chain runs from `first` along the
  // path down to `last` and back to `first`.
  void closeCycle(size_t first, size_t last)
  {
    std::vector<size_t> members;
    // Going up the parents gives the members in reverse. For the path A, B, C where C calls A,
    // members holds C, B, and the chain reads "A -> B -> C -> A".
    for (size_t tree = last; tree != first; tree = _parents[tree])
    {
      members.push_back(tree);
    }
    std::string chain = name(first);
    _result.treesInCycles.insert(name(first));
    for (auto tree = members.rbegin(); tree != members.rend(); ++tree)
    {
      _result.treesInCycles.insert(name(*tree));
      chain.append(" -> ").append(name(*tree));
    }
    chain.append(" -> ").append(name(first));
    _result.circularChains.push_back(std::move(chain));
  }

  TreeHierarchyAnalysis& _result;
  std::vector<const SubtreeRefMap::value_type*> _trees;  // in the map's order
  std::unordered_map<std::string_view, size_t> _numbers;
  std::vector<Mark> _marks;
  std::vector<size_t> _parents;
  std::vector<Frame> _path;
};

// The master is the one tree that calls a known tree and is called by none. If A calls B and C
// stands alone, it is A; if A and C both call B, there are two candidates and the result is an
// empty name.
TreeName FindMasterTree(const SubtreeRefMap& refs)
{
  const auto known = [&refs](const TreeName& name) { return refs.contains(name); };
  TreeNameSet referenced;
  for (const auto& [tree, callees] : refs)
  {
    std::copy_if(callees.begin(), callees.end(), std::inserter(referenced, referenced.end()), known);
  }
  const TreeName* master = nullptr;
  for (const auto& [tree, callees] : refs)
  {
    if (referenced.contains(tree) || std::none_of(callees.begin(), callees.end(), known))
    {
      continue;
    }
    if (master)
    {
      return {};
    }
    master = &tree;
  }
  return master ? *master : TreeName{};
}

}  // namespace

TreeHierarchyAnalysis analyzeGraph(const SubtreeRefMap& refs)
{
  TreeHierarchyAnalysis result;
  for (const auto& [tree, callees] : refs)
  {
    if (callees.contains(tree))
    {
      result.selfReferences.insert(tree);
    }
  }
  CycleSearch(refs, result).run();
  if (result.selfReferences.empty() && result.treesInCycles.empty())
  {
    result.masterTree = FindMasterTree(refs);
  }
  return result;
}

TreeHierarchyAnalysis analyzeTreeHierarchy(const SubtreeRefMap& refs)
{
  return analyzeGraph(refs);
}

TreeHierarchyAnalysis analyzeTreeHierarchy(const std::unordered_map<std::string, TreeInstance::Ptr>& trees)
{
  SubtreeRefMap refs;
  for (const auto& [name, tree] : trees)
  {
    // The entry is made even for a null tree or one that calls nothing, so that calls to it from
    // other trees count as calls to a known tree.
    TreeNameSet& callees = refs[name];
    if (!tree)
    {
      continue;
    }
    for (const NodeInstance::Ptr& node : tree->nodes)
    {
      if (node && node->model && node->model->type == BT::NodeType::SUBTREE)
      {
        callees.insert(node->model->name);
      }
    }
  }
  return analyzeGraph(refs);
}

}  // namespace vantu
