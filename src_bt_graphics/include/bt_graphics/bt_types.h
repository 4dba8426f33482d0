#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace BtGraphics
{

// A node on one canvas; the graph model hands them out from a process-wide counter.
using NodeId = std::uint32_t;
inline constexpr NodeId InvalidNodeId = 0xFFFFFFFFu;

// Below this scale texts and small marks cannot be read: items leave them out, which keeps an
// overview of a large tree quick to paint.
inline constexpr double MinimumDetailScale = 0.4;

// In is the single parent port of a node, Out the single children port.
enum class PortType
{
  In = 0,
  Out = 1,
  None = 2
};

enum class PortLayout
{
  Horizontal = 0,
  Vertical = 1
};

enum class ConnectionPolicy
{
  One = 0,
  Many = 1
};

// Which section of a node's embedded widget was clicked.
enum class ClickedArea
{
  kPreConditions = 0,
  kPostConditions = 1,
  kPortRemaps = 2,
  kDescription = 3,
  kNone = 4
};

// One edge: outNodeId is the parent, inNodeId the child. Ordered parent first.
struct ConnectionId
{
  NodeId outNodeId = InvalidNodeId;
  NodeId inNodeId = InvalidNodeId;

  friend constexpr auto operator<=>(const ConnectionId&, const ConnectionId&) = default;
};

inline void invertConnection(ConnectionId& id)
{
  std::swap(id.outNodeId, id.inNodeId);
}

[[nodiscard]] constexpr PortType oppositePort(PortType port)
{
  switch (port)
  {
  case PortType::In:
    return PortType::Out;
  case PortType::Out:
    return PortType::In;
  case PortType::None:
    break;
  }
  return PortType::None;
}

[[nodiscard]] inline QJsonObject toJson(const ConnectionId& id)
{
  QJsonObject object;
  object["outNodeId"] = static_cast<qint64>(id.outNodeId);
  object["inNodeId"] = static_cast<qint64>(id.inNodeId);
  return object;
}

// Older files spell the child member "intNodeId". A missing, non-numeric or out-of-range
// member reads as -1, which is InvalidNodeId once converted.
[[nodiscard]] inline ConnectionId fromJson(const QJsonObject& object)
{
  const auto readId = [](const QJsonValue& value) { return static_cast<NodeId>(value.toInt(-1)); };
  const QJsonValue in = object.contains("inNodeId") ? object.value("inNodeId") : object.value("intNodeId");
  return ConnectionId{readId(object.value("outNodeId")), readId(in)};
}

namespace detail
{

template <typename T>
[[nodiscard]] std::uint64_t hashOf(const T& value)
{
  if constexpr (std::is_enum_v<T>)
  {
    return static_cast<std::uint64_t>(std::to_underlying(value));
  }
  else if constexpr (std::is_integral_v<T>)
  {
    return static_cast<std::uint64_t>(value);
  }
  else
  {
    return static_cast<std::uint64_t>(std::hash<T>{}(value));
  }
}

template <typename... Values>
void hash_combine(std::uint64_t& seed, const Values&... values)
{
  ((seed ^= hashOf(values) + 0x9e3779b9ULL + (seed << 6) + (seed >> 2)), ...);
}

} // namespace detail

} // namespace BtGraphics

template <>
struct std::hash<BtGraphics::ConnectionId>
{
  std::size_t operator()(const BtGraphics::ConnectionId& id) const noexcept
  {
    std::uint64_t seed = 0;
    BtGraphics::detail::hash_combine(seed, id.outNodeId, id.inNodeId);
    return static_cast<std::size_t>(seed);
  }
};
