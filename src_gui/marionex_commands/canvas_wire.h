#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QPointF>
#include <QString>

#include <expected>
#include <optional>

#include <bt_graphics/bt_types.h>

class BehaviorTreeInstanceGraphModel;
class GraphicsWidget;
class ViewController;

namespace vantu2
{

// The current tab's canvas and its graph model, both present.
struct CurrentCanvas
{
  GraphicsWidget* widget;
  BehaviorTreeInstanceGraphModel* model;
};

// The canvas every canvas command works on, or the failure it answers while no tree is open.
std::expected<CurrentCanvas, QJsonObject> currentCanvas(const ViewController& views);

// A node id as it travels: a whole JSON number within the 32-bit range, negative numbers being
// the signed form of the unsigned id. Anything else is no id: reading it as 0 would name a node
// that exists.
std::optional<BtGraphics::NodeId> nodeIdFromJson(const QJsonValue& value);
// Ids go out in their signed 32-bit form, so the all-ones id reads -1.
QJsonValue nodeIdToJson(BtGraphics::NodeId id);
// The id as an unsigned decimal number, as failure texts name it.
QString nodeIdText(BtGraphics::NodeId id);

// The id under the key; the failure names the key when it is missing or holds no id.
std::expected<BtGraphics::NodeId, QString> requiredNodeId(const QJsonObject& params, const QString& key);
// The connection {"from", "to"}; the failure when either is missing or holds no id.
std::expected<BtGraphics::ConnectionId, QString> requiredConnection(const QJsonObject& params);

QJsonObject connectionToJson(const BtGraphics::ConnectionId& connection);
QJsonObject pointToJson(QPointF point);

}  // namespace vantu2
