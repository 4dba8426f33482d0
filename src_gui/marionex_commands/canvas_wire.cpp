/*
 * Finds the canvas a command works on and converts node ids, connections and points between JSON
 * and the program's own types. requiredNodeId and requiredConnection test for the keys first and
 * leave the number check to nodeIdFromJson, so an absent key and an unusable value give different
 * messages. They fail with plain text, while currentCanvas fails with a finished error object.
 */
#include "marionex_commands/canvas_wire.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "behaviortreegraphmodel.h"
#include "marionex_commands/command_params.h"
#include "view_controller.h"
#include "widgets/graphics_widget.h"

namespace vantu2
{

std::expected<CurrentCanvas, QJsonObject> currentCanvas(const ViewController& views)
{
  GraphicsWidget* widget = views.currentGraphicsWidget();
  // Without a widget the model stays null, so the single test below covers a missing canvas and a
  // canvas without a model.
  BehaviorTreeInstanceGraphModel* model = widget != nullptr ? widget->graphModel() : nullptr;
  if (model == nullptr)
  {
    return std::unexpected(commandFailure(QStringLiteral("No tree view is currently open")));
  }
  return CurrentCanvas{widget, model};
}

std::optional<BtGraphics::NodeId> nodeIdFromJson(const QJsonValue& value)
{
  if (!value.isDouble())
  {
    return std::nullopt;
  }
  const double number = value.toDouble();
  constexpr double lowest = std::numeric_limits<std::int32_t>::min();
  constexpr double highest = std::numeric_limits<std::uint32_t>::max();
  // A double holds each 32-bit integer exactly, so 4294967295 passes while 4294967296 and 1.5 are
  // refused.
  if (!std::isfinite(number) || std::trunc(number) != number || number < lowest || number > highest)
  {
    return std::nullopt;
  }
  // The step through 64 bits is needed for negative input: converting a negative double straight
  // to an unsigned type is undefined, whereas the integer -1 wraps to 4294967295.
  return static_cast<BtGraphics::NodeId>(static_cast<std::int64_t>(number));
}

QJsonValue nodeIdToJson(BtGraphics::NodeId id)
{
  return static_cast<std::int32_t>(id);
}

QString nodeIdText(BtGraphics::NodeId id)
{
  return QString::number(id);
}

std::expected<BtGraphics::NodeId, QString> requiredNodeId(const QJsonObject& params, const QString& key)
{
  if (!params.contains(key))
  {
    return std::unexpected(QStringLiteral("Missing '%1' parameter").arg(key));
  }
  const auto id = nodeIdFromJson(params.value(key));
  if (!id)
  {
    return std::unexpected(QStringLiteral("Invalid '%1' parameter: not a node id").arg(key));
  }
  return *id;
}

std::expected<BtGraphics::ConnectionId, QString> requiredConnection(const QJsonObject& params)
{
  if (!params.contains(QLatin1String("from")) || !params.contains(QLatin1String("to")))
  {
    return std::unexpected(QStringLiteral("Missing 'from' and/or 'to' parameters"));
  }
  const auto from = nodeIdFromJson(params.value(QLatin1String("from")));
  const auto to = nodeIdFromJson(params.value(QLatin1String("to")));
  if (!from || !to)
  {
    return std::unexpected(QStringLiteral("Invalid 'from' and/or 'to' parameters: not node ids"));
  }
  return BtGraphics::ConnectionId{*from, *to};
}

QJsonObject connectionToJson(const BtGraphics::ConnectionId& connection)
{
  return QJsonObject{{QLatin1String("from"), nodeIdToJson(connection.outNodeId)},
                     {QLatin1String("to"), nodeIdToJson(connection.inNodeId)}};
}

QJsonObject pointToJson(QPointF point)
{
  return QJsonObject{{QLatin1String("x"), point.x()}, {QLatin1String("y"), point.y()}};
}

}  // namespace vantu2
