/*
 * Checks vantu::isConnectionPossible, which decides whether an edge may be added to a graph,
 * against a small in-memory graph. Each test fills a FakeGraph, turns it into a set of callbacks
 * with accessors(), and hands these to the rule together with a candidate edge. A parameterised
 * table covers single verdicts on one sample graph, while separate tests cover a long cycle,
 * shared descendants and absent callbacks.
 */
#include "utils/connection_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace
{

using BtGraphics::ConnectionId;
using BtGraphics::ConnectionPolicy;
using BtGraphics::InvalidNodeId;
using BtGraphics::NodeId;
using BtGraphics::PortType;

// A graph held as plain maps, with the graph model's policy: only "control" nodes take many children.
struct FakeGraph
{
  // connect() does not register its two ends here, so a test adds the nodes itself; nodeExists
  // answers from this set alone.
  std::set<NodeId> nodes;
  std::set<NodeId> control;
  std::map<NodeId, std::set<NodeId>> children;
  // Counts outgoingNeighbors calls per node. It is mutable because accessors() is const and its
  // callbacks reach the graph through a const this.
  mutable std::map<NodeId, int> neighbourQueries;

  void connect(NodeId parent, NodeId child) { children[parent].insert(child); }

  // Edges are stored from parent to child only, so the parents are found by scanning every child
  // set.
  std::set<NodeId> parents(NodeId child) const
  {
    std::set<NodeId> result;
    for (const auto& [parent, kids] : children)
    {
      if (kids.contains(child))
      {
        result.insert(parent);
      }
    }
    return result;
  }

  // The callbacks capture this and not a copy, so the graph must outlive the returned object.
  vantu::ConnectionRulesAccessors accessors() const
  {
    vantu::ConnectionRulesAccessors a;
    a.nodeExists = [this](NodeId id) { return nodes.contains(id); };
    a.connectionExists = [this](ConnectionId c) {
      const auto it = children.find(c.outNodeId);
      return it != children.end() && it->second.contains(c.inNodeId);
    };
    // The In side is One for each node, control or not, so a node has room for a single parent: 6
    // -> 2 is expected to fail because 2 already hangs under 1.
    a.connectionPolicy = [this](NodeId id, PortType port) {
      return port == PortType::Out && control.contains(id) ? ConnectionPolicy::Many : ConnectionPolicy::One;
    };
    a.connections = [this](NodeId id, PortType port) {
      std::unordered_set<ConnectionId> result;
      if (port == PortType::Out)
      {
        if (const auto it = children.find(id); it != children.end())
        {
          for (const NodeId kid : it->second)
          {
            result.insert({id, kid});
          }
        }
      }
      else
      {
        for (const NodeId parent : parents(id))
        {
          result.insert({parent, id});
        }
      }
      return result;
    };
    a.outgoingNeighbors = [this](NodeId id) {
      // Counted before the lookup, so a leaf without an entry in children is counted too.
      ++neighbourQueries[id];
      std::unordered_set<NodeId> result;
      if (const auto it = children.find(id); it != children.end())
      {
        result.insert(it->second.begin(), it->second.end());
      }
      return result;
    };
    return a;
  }
};

// 0 root (single child) -> 1 sequence -> {2 action, 3 decorator -> 4 action}; 5 a free action,
// 6 a free sequence, 7 a free decorator.
FakeGraph sampleGraph()
{
  FakeGraph g;
  g.nodes = {0, 1, 2, 3, 4, 5, 6, 7};
  g.control = {1, 6};
  g.connect(0, 1);
  g.connect(1, 2);
  g.connect(1, 3);
  g.connect(3, 4);
  return g;
}

struct RuleCase
{
  std::string name;
  ConnectionId edge;
  bool expected;

  friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }
};

class ConnectionRules : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P(ConnectionRules, VerdictOnSampleGraph)
{
  const FakeGraph graph = sampleGraph();
  EXPECT_EQ(vantu::isConnectionPossible(GetParam().edge, graph.accessors()), GetParam().expected);
}

// The edge {4, 0} isolates the cycle rule: 4 has no child and 0 has no parent, so the port
// policies leave room for it, and only the path 0 -> 1 -> 3 -> 4 speaks against it. By contrast
// {3, 5} closes no cycle and fails on the policy, since 3 is outside control and already holds 4.
INSTANTIATE_TEST_SUITE_P(
    Table, ConnectionRules,
    ::testing::Values(RuleCase{"selfEdge", {5, 5}, false},
                      RuleCase{"invalidParent", {InvalidNodeId, 5}, false},
                      RuleCase{"invalidChild", {6, InvalidNodeId}, false},
                      RuleCase{"bothInvalid", {InvalidNodeId, InvalidNodeId}, false},
                      RuleCase{"unknownParent", {42, 5}, false},
                      RuleCase{"unknownChild", {6, 42}, false},
                      RuleCase{"alreadyStored", {1, 2}, false},
                      RuleCase{"childToParent", {2, 1}, false},
                      RuleCase{"leafToAncestorTwoLevelsUp", {4, 1}, false},
                      RuleCase{"leafToRoot", {4, 0}, false},
                      RuleCase{"childWithParentUnderControl", {6, 2}, false},
                      RuleCase{"controlWithChildrenTakesOrphan", {1, 5}, true},
                      RuleCase{"emptyControlTakesOrphan", {6, 5}, true},
                      RuleCase{"decoratorWithChildRefusesSecond", {3, 5}, false},
                      RuleCase{"rootWithChildRefusesSecond", {0, 6}, false},
                      RuleCase{"emptyDecoratorTakesOrphan", {7, 5}, true},
                      RuleCase{"emptyDecoratorTakesSubtreeTop", {7, 6}, true}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return info.param.name; });

TEST(ConnectionRulesCycle, LongChainBackToTopIsRefused)
{
  FakeGraph graph;
  constexpr NodeId length = 5000;
  for (NodeId id = 0; id < length; ++id)
  {
    graph.nodes.insert(id);
    // With many children allowed everywhere, no policy stands against the edge 4999 -> 0, so the
    // verdict rests on finding the cycle through all 4999 links.
    graph.control.insert(id);
    if (id > 0)
    {
      graph.connect(id - 1, id);
    }
  }
  EXPECT_FALSE(vantu::isConnectionPossible({length - 1, 0}, graph.accessors()));
}

TEST(ConnectionRulesCycle, DiamondBelowChildIsVisitedOnce)
{
  // 1 -> {2, 3} -> 4 -> 5; the parent 10 is not below 1, so the edge 10 -> 1 is allowed.
  FakeGraph graph;
  graph.nodes = {1, 2, 3, 4, 5, 10};
  graph.control = {1, 2, 3, 4, 10};
  graph.connect(1, 2);
  graph.connect(1, 3);
  graph.connect(2, 4);
  graph.connect(3, 4);
  graph.connect(4, 5);
  EXPECT_TRUE(vantu::isConnectionPossible({10, 1}, graph.accessors()));
  // Node 4 is reachable through both 2 and 3, so a walk that forgot its visited nodes would query
  // 4, and 5 below it, twice.
  EXPECT_EQ(graph.neighbourQueries[4], 1);
  EXPECT_EQ(graph.neighbourQueries[5], 1);
}

TEST(ConnectionRulesAccessors, AnyMissingAccessorRefusesEveryEdge)
{
  const FakeGraph graph = sampleGraph();
  using Clear = void (*)(vantu::ConnectionRulesAccessors&);
  const std::vector<Clear> clears{
      [](vantu::ConnectionRulesAccessors& a) { a.nodeExists = nullptr; },
      [](vantu::ConnectionRulesAccessors& a) { a.connectionExists = nullptr; },
      [](vantu::ConnectionRulesAccessors& a) { a.connectionPolicy = nullptr; },
      [](vantu::ConnectionRulesAccessors& a) { a.connections = nullptr; },
      [](vantu::ConnectionRulesAccessors& a) { a.outgoingNeighbors = nullptr; },
  };
  // The edge must be allowed with the full set first, or the refusals below could come from the
  // edge and not from the cleared callback.
  ASSERT_TRUE(vantu::isConnectionPossible({6, 5}, graph.accessors()));
  for (std::size_t i = 0; i < clears.size(); ++i)
  {
    auto accessors = graph.accessors();
    clears[i](accessors);
    EXPECT_FALSE(vantu::isConnectionPossible({6, 5}, accessors)) << "accessor " << i;
  }
}

}  // namespace
