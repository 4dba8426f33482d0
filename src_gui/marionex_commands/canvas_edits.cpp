/*
 * Carries out the edits that a client asks for on the current canvas. performEdit finds the
 * canvas, looks "action" up in kActions and hands the same parameter object to the matching
 * function, which checks its own parameters before it touches the model. Adding, moving, deleting
 * and connecting change the model first and save an undo state afterwards, whereas undo and redo
 * trigger the canvas widget's actions. Answers are built by succeeded, or by commandFailure when a
 * request is refused.
 */
#include "marionex_commands/canvas_edits.h"

#include <QAction>
#include <QJsonArray>
#include <QUndoStack>
#include <QVariant>

#include <algorithm>
#include <array>
#include <expected>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <bt_graphics/bt_connection_item.h>
#include <bt_graphics/bt_graphics_scene.h>
#include <bt_graphics/bt_node_item.h>
#include <bt_graphics/bt_scene_batch_guard.h>
#include <vantu2/node_attribute.h>

#include "behaviortreegraphmodel.h"
#include "marionex_commands/canvas_wire.h"
#include "marionex_commands/command_params.h"
#include "undocommands.h"
#include "widgets/graphics_widget.h"

namespace vantu2
{
namespace
{

using NodeId = BtGraphics::NodeId;

// Adds the flag to whatever the edit reports; called without an argument, it gives an answer
// holding nothing but "success".
QJsonObject succeeded(QJsonObject result = {})
{
  result.insert(QLatin1String("success"), true);
  return result;
}

// The point under "x" and "y" when both are there; nothing when either is missing.
std::expected<std::optional<QPointF>, QJsonObject> optionalPoint(const QJsonObject& params)
{
  // There are three outcomes. With only x given the result is an empty optional, with x = 10 and y
  // = 5 it is the point (10, 5), and with x = "10" or a JSON null beside a y it is an error.
  // Callers must therefore test twice, first for the error and then for the point.
  const QJsonValue x = params.value(QLatin1String("x"));
  const QJsonValue y = params.value(QLatin1String("y"));
  if (x.isUndefined() || y.isUndefined())
  {
    return std::nullopt;
  }
  if (!x.isDouble() || !y.isDouble())
  {
    return std::unexpected(commandFailure(QStringLiteral("Invalid 'x' and/or 'y' parameters: not numbers")));
  }
  return QPointF(x.toDouble(), y.toDouble());
}

// Must be called after the action has run, since it reads the stack as it stands at that moment.
QJsonObject undoStackState(QJsonObject result, const QUndoStack& stack)
{
  result.insert(QLatin1String("can_undo"), stack.canUndo());
  result.insert(QLatin1String("can_redo"), stack.canRedo());
  result.insert(QLatin1String("index"), stack.index());
  return result;
}

QJsonObject addNode(const CurrentCanvas& canvas, const QJsonObject& params)
{
  const QString modelName = textParam(params, QStringLiteral("model_name"));
  if (modelName.isEmpty())
  {
    return commandFailure(QStringLiteral("Missing 'model_name' parameter"));
  }
  // Parsed before the node is created, so that a request with bad coordinates leaves no node
  // behind.
  const auto position = optionalPoint(params);
  if (!position)
  {
    return position.error();
  }
  BehaviorTreeInstanceGraphModel& model = *canvas.model;
  const NodeId id = model.addNode(modelName);
  if (id == BtGraphics::InvalidNodeId)
  {
    return commandFailure(QStringLiteral("Failed to add node"));
  }
  // The outer test above ruled out an error; this one asks whether a point was sent at all.
  // Without one the node stays where addNode put it.
  if (*position)
  {
    model.setNodePosition(id, **position);
  }
  // Saved once, after the placing, so that creation and position make a single undo step.
  model.saveUndoState(ADD_NODE, QVariant::fromValue(id));
  return succeeded({{QLatin1String("node_id"), nodeIdToJson(id)}});
}

QJsonObject moveNode(const CurrentCanvas& canvas, const QJsonObject& params)
{
  const QJsonValue idValue = params.value(QLatin1String("id"));
  // A negative number is treated like an absent id and gets the same message; other malformed ids
  // are left to requiredNodeId and its own error text.
  if (idValue.isUndefined() || (idValue.isDouble() && idValue.toDouble() < 0))
  {
    return commandFailure(QStringLiteral("Missing 'id' parameter"));
  }
  const auto id = requiredNodeId(params, QStringLiteral("id"));
  if (!id)
  {
    return commandFailure(id.error());
  }
  // Here the coordinates are required, while optionalPoint accepts their absence. Once both keys
  // are known to be there it returns either a point or an error, which is what makes the double
  // dereference below valid.
  if (!params.contains(QLatin1String("x")) || !params.contains(QLatin1String("y")))
  {
    return commandFailure(QStringLiteral("Missing 'x' and/or 'y' parameters"));
  }
  const auto position = optionalPoint(params);
  if (!position)
  {
    return position.error();
  }
  BehaviorTreeInstanceGraphModel& model = *canvas.model;
  // Worked out before the move, because afterwards the old position is gone. The existence test
  // comes first so that nodePosition is asked only about a known node. Moving a node to the place
  // it already has saves no undo step.
  const bool moves = model.nodeExists(*id) && model.nodePosition(*id) != **position;
  model.setNodePosition(*id, **position);
  if (moves)
  {
    model.saveUndoState(MOVE_NODE, QVariant::fromValue(*id));
  }
  return succeeded({{QLatin1String("node_id"), nodeIdToJson(*id)}});
}

QJsonObject deleteSelection(const CurrentCanvas& canvas, const QJsonObject& /*params*/)
{
  BehaviorTreeInstanceGraphModel& model = *canvas.model;
  BtGraphics::BtGraphicsScene* scene = model.scene();
  if (scene == nullptr)
  {
    return commandFailure(QStringLiteral("Scene not available"));
  }
  // Ids are copied out of the scene before anything is deleted: the selection changes and its
  // items are destroyed as the deletion goes on.
  const std::vector<NodeId> nodes = scene->selectedNodeIds();
  std::vector<BtGraphics::ConnectionId> connections;
  for (const BtGraphics::BtConnectionItem* item : scene->selectedConnections())
  {
    connections.push_back(item->connectionId());
  }
  int deletedNodes = 0;
  int deletedConnections = 0;
  {
    // The inner block ends the batch before the undo state is saved. The guard is given the
    // expected number of affected items, taken from the selected nodes, the root included, plus
    // the selected connections.
    BtGraphics::BtSceneBatchGuard guard(scene, model.itemsOfNodes(nodes.size()) + connections.size());
    // Selected connections go before the nodes, while both their ends still exist. Only those that
    // the model reports as deleted are counted.
    for (const BtGraphics::ConnectionId& connection : connections)
    {
      deletedConnections += model.deleteConnection(connection) ? 1 : 0;
    }
    // The root stays, selected or not.
    std::vector<NodeId> removable;
    // With the root and two other nodes selected, two ids remain and deleted_nodes can be at most
    // 2. With the root alone the list is empty and nothing is deleted.
    std::copy_if(nodes.begin(), nodes.end(), std::back_inserter(removable),
                 [&model](NodeId id) { return id != model.getRootNodeId(); });
    deletedNodes = model.deleteNodes(removable);
  }
  // As for the user's deletion: the step is taken after it, so that it holds the change, and
  // none is taken when nothing went.
  if (deletedNodes > 0 || deletedConnections > 0)
  {
    model.saveUndoState(REMOVE_SELECTION, QVariant());
  }
  return succeeded({{QLatin1String("deleted_nodes"), deletedNodes},
                    {QLatin1String("deleted_connections"), deletedConnections}});
}

QJsonObject connectNodes(const CurrentCanvas& canvas, const QJsonObject& params)
{
  const auto connection = requiredConnection(params);
  if (!connection)
  {
    return commandFailure(connection.error());
  }
  BehaviorTreeInstanceGraphModel& model = *canvas.model;
  // Asked before the change, so a refused connection alters neither the model nor the undo
  // history.
  if (!model.connectionPossible(*connection))
  {
    return commandFailure(QStringLiteral("Connection not possible"));
  }
  model.addConnection(*connection);
  model.saveUndoState(ADD_CONNECTION, QVariant());
  return succeeded({{QLatin1String("connection"), connectionToJson(*connection)}});
}

QJsonObject undo(const CurrentCanvas& canvas, const QJsonObject& /*params*/)
{
  // Triggered like the shortcut: a disabled action, with nothing to undo, does nothing.
  if (QAction* action = canvas.widget->undoAction())
  {
    action->trigger();
  }
  // Read after the trigger, so the client sees the index and the flags that the undo left behind.
  return undoStackState(succeeded(), *canvas.model->undoStack());
}

QJsonObject redo(const CurrentCanvas& canvas, const QJsonObject& /*params*/)
{
  if (QAction* action = canvas.widget->redoAction())
  {
    action->trigger();
  }
  return undoStackState(succeeded(), *canvas.model->undoStack());
}

QJsonObject selectNode(const CurrentCanvas& canvas, const QJsonObject& params)
{
  const auto id = requiredNodeId(params, QStringLiteral("id"));
  if (!id)
  {
    return commandFailure(id.error());
  }
  if (BtGraphics::BtGraphicsScene* scene = canvas.model->scene())
  {
    // A missing or non-boolean "keep_selection" counts as false.
    scene->selectNode(*id, params.value(QLatin1String("keep_selection")).toBool(false));
    // A client reaches the widgets of the node it selected, seen or not.
    canvas.model->nodeWidget(*id);
  }
  return succeeded();
}

QJsonObject clearSelection(const CurrentCanvas& canvas, const QJsonObject& /*params*/)
{
  if (BtGraphics::BtGraphicsScene* scene = canvas.model->scene())
  {
    scene->clearSelection();
  }
  return succeeded();
}

// The attribute whose XML name is the key, if any.
std::optional<vantu::NodeAttribute> attributeNamed(const QString& key)
{
  // Converted once, outside the loop, and compared by content. The match is exact, including upper
  // and lower case.
  const std::string name = key.toStdString();
  for (const vantu::NodeAttribute attribute : vantu::AllNodeAttributes())
  {
    if (name == vantu::toStr(attribute))
    {
      return attribute;
    }
  }
  return std::nullopt;
}

QJsonObject setNodeAttributes(const CurrentCanvas& canvas, const QJsonObject& params)
{
  const auto id = requiredNodeId(params, QStringLiteral("id"));
  if (!id)
  {
    return commandFailure(id.error());
  }
  if (!params.contains(QLatin1String("attributes")))
  {
    return commandFailure(QStringLiteral("Missing 'attributes' parameter"));
  }
  BehaviorTreeInstanceGraphModel& model = *canvas.model;
  BehaviorTreeInstanceGraphModel::NodeInfo* info = model.getNodeInfo(*id);
  // The instance is needed as well as the entry, since the attributes are stored in it.
  if (info == nullptr || info->instance == nullptr)
  {
    return commandFailure(QStringLiteral("Node %1 not found").arg(nodeIdText(*id)));
  }
  // Every key is checked before the first attribute changes.
  const QJsonObject attributes = params.value(QLatin1String("attributes")).toObject();
  // Changes are collected first because an unknown key returns from inside the loop: with one good
  // and one unknown key, the good one is not applied either.
  std::vector<std::pair<vantu::NodeAttribute, QString>> changes;
  for (auto it = attributes.begin(); it != attributes.end(); ++it)
  {
    const auto attribute = attributeNamed(it.key());
    if (!attribute)
    {
      return commandFailure(QStringLiteral("Unknown attribute '%1'").arg(it.key()));
    }
    changes.emplace_back(*attribute, it.value().toString());
  }
  QJsonArray modified;
  auto& stored = info->instance->attributes;
  for (const auto& [attribute, value] : changes)
  {
    // An empty string removes the attribute instead of storing an empty value. A JSON null does
    // the same, as toString gives an empty string for it. A removed attribute is still listed in
    // "modified".
    if (value.isEmpty())
    {
      stored.erase(attribute);
    }
    else
    {
      stored[attribute] = value.toStdString();
    }
    modified.append(QString::fromLatin1(vantu::toStr(attribute)));
  }
  // Told once, after the last change, so the model sees the node with its complete new set of
  // attributes.
  model.onNodeInstanceUpdated(*id);
  return succeeded({{QLatin1String("modified"), modified}});
}

using Action = QJsonObject (*)(const CurrentCanvas&, const QJsonObject&);

// Maps the client's action names to the functions. The array size is written out and must grow
// with a new row, or the table does not compile.
constexpr std::array<std::pair<const char*, Action>, 9> kActions{{
    {"add_node", &addNode},
    {"move_node", &moveNode},
    {"delete_selection", &deleteSelection},
    {"connect_nodes", &connectNodes},
    {"undo", &undo},
    {"redo", &redo},
    {"select_node", &selectNode},
    {"clear_selection", &clearSelection},
    {"set_node_attributes", &setNodeAttributes},
}};

}  // namespace

QJsonObject performEdit(const ViewController& views, const QJsonObject& params)
{
  const auto canvas = currentCanvas(views);
  if (!canvas)
  {
    return canvas.error();
  }
  const QString action = textParam(params, QStringLiteral("action"));
  if (action.isEmpty())
  {
    return commandFailure(QStringLiteral("Missing 'action' parameter"));
  }
  // A linear search over these few rows; names must match exactly. The canvas is passed by
  // reference and lives until the chosen function returns.
  for (const auto& [name, run] : kActions)
  {
    if (action == QLatin1String(name))
    {
      return run(*canvas, params);
    }
  }
  return commandFailure(QStringLiteral("Unknown action '%1'").arg(action));
}

}  // namespace vantu2
