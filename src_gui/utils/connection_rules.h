#pragma once

#include <bt_graphics/bt_types.h>

#include <functional>
#include <unordered_set>

namespace vantu
{

// What the connection rules may ask about a graph; the caller binds them to its own storage.
struct ConnectionRulesAccessors
{
  std::function<bool(BtGraphics::NodeId)> nodeExists;
  std::function<bool(BtGraphics::ConnectionId)> connectionExists;
  std::function<BtGraphics::ConnectionPolicy(BtGraphics::NodeId, BtGraphics::PortType)> connectionPolicy;
  std::function<std::unordered_set<BtGraphics::ConnectionId>(BtGraphics::NodeId, BtGraphics::PortType)> connections;
  std::function<std::unordered_set<BtGraphics::NodeId>(BtGraphics::NodeId)> outgoingNeighbors;
};

// Whether the parent-to-child edge may be added: both ends exist and differ, the edge is new,
// it closes no cycle and both ports have room for it. Missing accessors refuse every edge.
[[nodiscard]] bool isConnectionPossible(BtGraphics::ConnectionId connectionId,
                                        const ConnectionRulesAccessors& accessors);

}  // namespace vantu
