/*
 * Decides whether an edge may join the graph, asking about the graph only through the caller's
 * callbacks. The first failed check refuses the edge; tests on the ids and on existence come
 * before the walk through the child's descendants and the port queries.
 */
#include "utils/connection_rules.h"

#include <vector>

namespace vantu
{

namespace
{

using BtGraphics::NodeId;
using BtGraphics::PortType;

// Iterative, so a very deep tree cannot exhaust the stack.
bool reaches(NodeId from, NodeId target, const ConnectionRulesAccessors& accessors)
{
  std::vector<NodeId> stack{from};
  std::unordered_set<NodeId> visited;
  while (!stack.empty())
  {
    const NodeId id = stack.back();
    stack.pop_back();
    // A node can be pushed several times before it is first popped. Dropping repeats here also
    // ends the walk if the graph already holds a cycle.
    if (!visited.insert(id).second)
    {
      continue;
    }
    if (id == target)
    {
      return true;
    }
    for (const NodeId next : accessors.outgoingNeighbors(id))
    {
      if (!visited.contains(next))
      {
        stack.push_back(next);
      }
    }
  }
  return false;
}

// A port whose policy is not Many has room only while it has no edge.
bool portTakesEdge(NodeId id, PortType port, const ConnectionRulesAccessors& accessors)
{
  // The policy first: a parent's edges are many, and listing them costs.
  return accessors.connectionPolicy(id, port) == BtGraphics::ConnectionPolicy::Many ||
         accessors.connections(id, port).empty();
}

}  // namespace

bool isConnectionPossible(BtGraphics::ConnectionId connectionId, const ConnectionRulesAccessors& accessors)
{
  // Calling an empty std::function throws, so all five are tested before one is used.
  if (!accessors.nodeExists || !accessors.connectionExists || !accessors.connectionPolicy ||
      !accessors.connections || !accessors.outgoingNeighbors)
  {
    return false;
  }
  const NodeId parent = connectionId.outNodeId;
  const NodeId child = connectionId.inNodeId;
  if (parent == BtGraphics::InvalidNodeId || parent == child || child == BtGraphics::InvalidNodeId)
  {
    return false;
  }
  if (!accessors.nodeExists(parent) || !accessors.nodeExists(child))
  {
    return false;
  }
  if (accessors.connectionExists(connectionId))
  {
    return false;
  }
  // The edge closes a cycle when its parent can already be reached from its child: with A to B to
  // C present, C to A is refused because A reaches C.
  if (reaches(child, parent, accessors))
  {
    return false;
  }
  return portTakesEdge(parent, PortType::Out, accessors) && portTakesEdge(child, PortType::In, accessors);
}

}  // namespace vantu
