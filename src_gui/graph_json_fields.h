#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <limits>
#include <optional>

#include <bt_graphics/bt_types.h>
#include <vantu2/basic_types.h>

// Readers of the members of the graph JSON. Integers go through the JSON library's integer
// conversion, so a member of another type reads as the default.
namespace vantu::graph_json
{
// The value as an integer, or nothing when it is not an integral number.
inline std::optional<qint64> integer(const QJsonValue& value)
{
  if (!value.isDouble())
  {
    return std::nullopt;
  }
  const qint64 low = value.toInteger(0);
  if (low != value.toInteger(1))
  {
    return std::nullopt;
  }
  return low;
}

// A canvas id; anything that is not one reads as `fallback`.
inline BtGraphics::NodeId nodeId(const QJsonValue& value, BtGraphics::NodeId fallback)
{
  const auto read = integer(value);
  if (!read || *read < 0 || *read > std::numeric_limits<BtGraphics::NodeId>::max())
  {
    return fallback;
  }
  return static_cast<BtGraphics::NodeId>(*read);
}

// A uid as written: a 32-bit integer, so all ones is written as -1. A missing member is 0,
// since only a uid of 0 is left out when writing.
inline std::optional<vantu::UID> uid(const QJsonValue& value)
{
  if (value.isUndefined())
  {
    return vantu::UID{0};
  }
  const auto read = integer(value);
  if (!read || *read < std::numeric_limits<std::int32_t>::min() || *read > std::numeric_limits<vantu::UID>::max())
  {
    return std::nullopt;
  }
  return static_cast<vantu::UID>(*read);
}

inline QPointF point(const QJsonValue& value)
{
  const QJsonObject object = value.toObject();
  return QPointF(object.value("x").toDouble(0), object.value("y").toDouble(0));
}

inline QJsonObject pointObject(QPointF point)
{
  return QJsonObject{{"x", point.x()}, {"y", point.y()}};
}

// The child end of an edge: "inNodeId", or the misspelt "intNodeId" of older writers.
inline QJsonValue childMember(const QJsonObject& connection)
{
  const QJsonValue in = connection.value(QLatin1StringView("inNodeId"));
  return in.isUndefined() ? connection.value(QLatin1StringView("intNodeId")) : in;
}
}  // namespace vantu::graph_json
