#pragma once

#include <QString>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <bt_graphics/bt_types.h>
#include <vantu2/expected.h>
#include <vantu2/node_model.h>

// One port of one node on a canvas: the node's canvas id and the port's index in its model.
struct PortId
{
  BtGraphics::NodeId node_id = 0;
  std::uint64_t port_index = 0;

  friend bool operator==(const PortId&, const PortId&) = default;
};

template <>
struct std::hash<PortId>
{
  std::size_t operator()(const PortId& id) const noexcept
  {
    return static_cast<std::size_t>(id.node_id ^ (id.port_index << 1));
  }
};

using PortModelsById = std::unordered_map<PortId, vantu::PortModel>;
using PortErrorsById = std::unordered_map<PortId, QString>;

// The port types offered to editors: "", "bool", "int", "unsigned int", "double", "std::string".
const std::vector<std::string>& KnownPortTypes();

// Without leading and trailing space, tab, newline, carriage return, form feed and vertical tab.
std::string Trimmed(std::string_view str);
// The same part of `str`, without a copy.
std::string_view TrimmedView(std::string_view str);

// Same length and the same bytes once lower-cased (C locale).
bool CaseInsensitiveEqual(std::string_view str1, std::string_view str2);

inline bool IsTrue(std::string_view value)
{
  const std::string trimmed = Trimmed(value);
  return CaseInsensitiveEqual(trimmed, "true") || trimmed == "1";
}

inline bool IsFalse(std::string_view value)
{
  const std::string trimmed = Trimmed(value);
  return CaseInsensitiveEqual(trimmed, "false") || trimmed == "0";
}

inline bool IsBool(std::string_view value)
{
  return IsTrue(value) || IsFalse(value);
}

// Qt's conversions, which also refuse numbers that do not fit the type.
inline bool IsFloat(const std::string& value)
{
  bool ok = false;
  QString::fromStdString(value).toFloat(&ok);
  return ok;
}

inline bool IsDouble(const std::string& value)
{
  bool ok = false;
  QString::fromStdString(value).toDouble(&ok);
  return ok;
}

// Whether a parsed 64-bit value lies within the limits of the narrower integer type T.
template <typename T, typename Wide>
inline bool FitsInType(Wide value)
{
  return std::in_range<T>(value);
}

// Success when `value` can be read as `type`; otherwise the reason. An empty value or type,
// and types without a rule (texts, enumerations, user types), always succeed.
vantu::Valid CanConvert(const std::string& value, const std::string& type);

// What a port of a group sharing one blackboard entry is judged by: ports of one kind agree or
// disagree with the others alike.
struct PortKind
{
  // Trimmed.
  std::string type;
  BT::PortDirection direction;

  friend bool operator==(const PortKind&, const PortKind&) = default;
};
PortKind KindOfPort(const vantu::PortModel& port);
// Whether the port is of one of the kinds.
bool HoldsKind(const std::vector<PortKind>& kinds, const vantu::PortModel& port);
// Whether no two of the kinds disagree: then no port of a group made of ports of these kinds has
// an error, whatever their number and order.
bool PortKindsAgree(const std::vector<PortKind>& kinds);

// Ports that share one blackboard entry: the input ports whose type disagrees with another
// port of the group, each with its message. Empty when nothing disagrees.
PortErrorsById ArePortConnectionsValid(const PortModelsById& ports);
// The same for ports listed in the order in which they are paired (the map's order above): a port
// that disagrees with several takes the message of the one listed last.
using OrderedPortModels = std::vector<std::pair<PortId, const vantu::PortModel*>>;
PortErrorsById ArePortConnectionsValid(const OrderedPortModels& ports);
