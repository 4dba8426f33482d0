/*
 * Describes the canvas that is currently open as JSON and arranges it on request. The query
 * functions ask currentCanvas for the canvas, return its error when there is none, and then read
 * the graph model, its scene items or its undo stack. They go through the model to reach an item,
 * and a node can be known to the model before or without being drawn, so pointers are tested on
 * the way. canvasCommands binds these functions, together with performEdit, to a window and names
 * them for the command table.
 */
#include "marionex_commands/canvas_commands.h"

#include <QJsonArray>
#include <QUndoStack>

#include <bt_graphics/bt_connection_item.h>
#include <bt_graphics/bt_graphics_scene.h>
#include <bt_graphics/bt_node_item.h>

#include "behaviortreegraphmodel.h"
#include "mainwindow.h"
#include "marionex_commands/canvas_edits.h"
#include "marionex_commands/canvas_wire.h"
#include "marionex_commands/command_params.h"
#include "view_controller.h"
#include "widgets/graphics_widget.h"

namespace vantu2
{
namespace
{

using NodeInfo = BehaviorTreeInstanceGraphModel::NodeInfo;

// Kept apart from the error of currentCanvas: here a canvas is open, but its model has no scene to
// take positions from.
QJsonObject sceneNotAvailable()
{
  return commandFailure(QStringLiteral("Scene not available"));
}

// A node without a model gives an empty string, so the answer keeps the same keys for every node.
QString modelName(const NodeInfo& info)
{
  const auto model = info.model();
  return model != nullptr ? QString::fromStdString(model->name) : QString();
}

QString modelType(const NodeInfo& info)
{
  const auto model = info.model();
  return model != nullptr ? QString::fromLatin1(BT::toStr(model->type)) : QString();
}

// A node that the canvas draws: it has both its instance and its item.
const NodeInfo* drawnNode(const BehaviorTreeInstanceGraphModel& model, BtGraphics::NodeId id)
{
  // The pointer belongs to the graph model; callers use it at once and do not keep it.
  const NodeInfo* info = model.getNodeInfo(id);
  return info != nullptr && info->item != nullptr && info->instance != nullptr ? info : nullptr;
}

}  // namespace

QJsonObject getGraphStructure(const ViewController& views, const QJsonObject& /*params*/)
{
  const auto canvas = currentCanvas(views);
  if (!canvas)
  {
    return canvas.error();
  }
  const BehaviorTreeInstanceGraphModel& model = *canvas->model;
  if (model.scene() == nullptr)
  {
    return sceneNotAvailable();
  }
  QJsonArray nodes;
  QJsonArray connections;
  for (const BtGraphics::NodeId id : model.allNodeIds())
  {
    const NodeInfo* info = drawnNode(model, id);
    // Skipping here drops the node's outgoing connections too, since they are gathered further
    // down in the same pass.
    if (info == nullptr)
    {
      continue;
    }
    // The position is the item's origin, while the bounding rectangle is in the item's own
    // coordinates. Only its width and height are reported, so x and y are the rectangle's corner
    // only if that rectangle starts at (0, 0).
    const QPointF pos = info->item->pos();
    const QRectF bounds = info->item->boundingRect();
    nodes.append(QJsonObject{
        {QLatin1String("id"), nodeIdToJson(id)},
        {QLatin1String("model"), modelName(*info)},
        {QLatin1String("type"), modelType(*info)},
        {QLatin1String("x"), pos.x()},
        {QLatin1String("y"), pos.y()},
        {QLatin1String("w"), bounds.width()},
        {QLatin1String("h"), bounds.height()},
    });
    // Listed under the parent only, so each edge appears once.
    for (const BtGraphics::ConnectionId& connection : model.connections(id, BtGraphics::PortType::Out))
    {
      connections.append(connectionToJson(connection));
    }
  }
  const bool horizontal = model.portLayout() == BtGraphics::PortLayout::Horizontal;
  return QJsonObject{
      {QLatin1String("nodes"), nodes},
      {QLatin1String("connections"), connections},
      {QLatin1String("root_id"), nodeIdToJson(model.getRootNodeId())},
      {QLatin1String("port_layout"), horizontal ? QStringLiteral("Horizontal") : QStringLiteral("Vertical")},
  };
}

QJsonObject getNodeDetails(const ViewController& views, const QJsonObject& params)
{
  const auto canvas = currentCanvas(views);
  if (!canvas)
  {
    return canvas.error();
  }
  const auto id = requiredNodeId(params, QStringLiteral("id"));
  // The id is parsed only after a canvas was found, so with neither a canvas nor a valid id the
  // client is told about the canvas.
  if (!id)
  {
    return commandFailure(id.error());
  }
  const NodeInfo* info = drawnNode(*canvas->model, *id);
  // One answer covers an id that the model does not know and a node that has no item or instance;
  // the code below dereferences both.
  if (info == nullptr)
  {
    return commandFailure(QStringLiteral("Node %1 not found").arg(nodeIdText(*id)));
  }
  const BtGraphics::BtNodeItem& item = *info->item;
  const QRectF bounds = item.boundingRect();
  return QJsonObject{
      {QLatin1String("id"), nodeIdToJson(*id)},
      {QLatin1String("model"), modelName(*info)},
      {QLatin1String("type"), modelType(*info)},
      {QLatin1String("uid"), static_cast<qint64>(info->instance->uid)},
      {QLatin1String("position"), pointToJson(item.pos())},
      {QLatin1String("size"), QJsonObject{{QLatin1String("w"), bounds.width()}, {QLatin1String("h"), bounds.height()}}},
      {QLatin1String("locked"), item.isLocked()},
      {QLatin1String("selected"), item.isSelected()},
      {QLatin1String("has_input"), item.hasInputPort()},
      {QLatin1String("has_output"), item.hasOutputPort()},
      {QLatin1String("is_root"), item.isRoot()},
  };
}

QJsonObject getConnectionEndpoints(const ViewController& views, const QJsonObject& params)
{
  const auto canvas = currentCanvas(views);
  if (!canvas)
  {
    return canvas.error();
  }
  const auto connection = requiredConnection(params);
  if (!connection)
  {
    return commandFailure(connection.error());
  }
  const BehaviorTreeInstanceGraphModel& model = *canvas->model;
  // Asked of the model first, so that an edge which does not exist is reported as such even when
  // there is no scene.
  if (!model.connectionExists(*connection))
  {
    return commandFailure(QStringLiteral("Connection not found"));
  }
  if (model.scene() == nullptr)
  {
    return sceneNotAvailable();
  }
  const NodeInfo* parent = model.getNodeInfo(connection->outNodeId);
  const NodeInfo* child = model.getNodeInfo(connection->inNodeId);
  // An existing edge does not prove that both ends are drawn, and the port positions come from the
  // items. Unlike drawnNode, this test does not ask for an instance, which is not needed here.
  if (parent == nullptr || parent->item == nullptr || child == nullptr || child->item == nullptr)
  {
    return commandFailure(QStringLiteral("Node items not found"));
  }
  // The edge runs from the parent's Out port to the child's In port, so "from_id" is the out node
  // and "to_id" the in node. Both points are in scene coordinates.
  return QJsonObject{
      {QLatin1String("from_id"), nodeIdToJson(connection->outNodeId)},
      {QLatin1String("to_id"), nodeIdToJson(connection->inNodeId)},
      {QLatin1String("out_port"), pointToJson(parent->item->portScenePosition(BtGraphics::PortType::Out))},
      {QLatin1String("in_port"), pointToJson(child->item->portScenePosition(BtGraphics::PortType::In))},
  };
}

QJsonObject getSelection(const ViewController& views, const QJsonObject& /*params*/)
{
  const auto canvas = currentCanvas(views);
  // A missing canvas and a missing scene fold into one null pointer here, and so into one message;
  // the error of currentCanvas is not passed on.
  const BtGraphics::BtGraphicsScene* scene = canvas ? canvas->model->scene() : nullptr;
  if (scene == nullptr)
  {
    return commandFailure(QStringLiteral("No tree view is currently open"));
  }
  QJsonArray nodeIds;
  for (const BtGraphics::NodeId id : scene->selectedNodeIds())
  {
    nodeIds.append(nodeIdToJson(id));
  }
  QJsonArray connectionIds;
  for (const BtGraphics::BtConnectionItem* item : scene->selectedConnections())
  {
    connectionIds.append(connectionToJson(item->connectionId()));
  }
  return QJsonObject{{QLatin1String("node_ids"), nodeIds}, {QLatin1String("connection_ids"), connectionIds}};
}

QJsonObject getUndoStack(const ViewController& views, const QJsonObject& /*params*/)
{
  const auto canvas = currentCanvas(views);
  if (!canvas)
  {
    return canvas.error();
  }
  // The index is the number of steps now applied. After three edits and one undo, count is 3,
  // index is 2, and both can_undo and can_redo are true. The text is that of the step the next
  // undo would take back, empty when there is none.
  const QUndoStack& stack = *canvas->model->undoStack();
  return QJsonObject{
      {QLatin1String("count"), stack.count()},
      {QLatin1String("index"), stack.index()},
      {QLatin1String("can_undo"), stack.canUndo()},
      {QLatin1String("can_redo"), stack.canRedo()},
      {QLatin1String("current_text"), stack.undoText()},
  };
}

QJsonObject autoArrange(const ViewController& views, const QJsonObject& /*params*/)
{
  // Asks for the widget directly instead of going through currentCanvas, because arranging is the
  // widget's work and needs nothing from the model here.
  GraphicsWidget* widget = views.currentGraphicsWidget();
  if (widget == nullptr)
  {
    return commandFailure(QStringLiteral("No tree view is currently open"));
  }
  // Unlike the canvas's own arrange action, an arrangement asked for by a test tool is no undo step.
  widget->reorder(false);
  return QJsonObject{{QLatin1String("success"), true}};
}

CommandTable canvasCommands(MainWindow& window)
{
  using Command = QJsonObject (*)(const ViewController&, const QJsonObject&);
  // Adapts a plain function to the table's handler form. The inner lambda copies the function
  // pointer, which is a parameter that ends with the outer call, and refers to the window, which
  // must outlive the table. The view controller is fetched at each call.
  const auto handler = [&window](Command command) {
    return [&window, command](const QJsonObject& params) { return command(window.viewController(), params); };
  };
  return {
      {QStringLiteral("get_graph_structure"), handler(&getGraphStructure)},
      {QStringLiteral("get_node_details"), handler(&getNodeDetails)},
      {QStringLiteral("get_connection_endpoints"), handler(&getConnectionEndpoints)},
      {QStringLiteral("get_selection"), handler(&getSelection)},
      {QStringLiteral("get_undo_stack"), handler(&getUndoStack)},
      {QStringLiteral("perform_edit"), handler(&performEdit)},
      {QStringLiteral("auto_arrange"), handler(&autoArrange)},
  };
}

}  // namespace vantu2
