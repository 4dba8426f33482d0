// The graph model's graph JSON, paste and undo operations, all carried out by its serializer.
#include "behaviortreegraphmodel.h"

QJsonObject BehaviorTreeInstanceGraphModel::saveNode(NodeId nodeId) const
{
  return _serializer.saveNode(nodeId);
}

void BehaviorTreeInstanceGraphModel::loadNode(const QJsonObject& nodeJson)
{
  _serializer.loadNode(nodeJson);
}

QJsonObject BehaviorTreeInstanceGraphModel::saveConnection(const ConnectionId& connId) const
{
  return _serializer.saveConnection(connId);
}

void BehaviorTreeInstanceGraphModel::loadConnection(const QJsonObject& connJson)
{
  _serializer.loadConnection(connJson);
}

QJsonObject BehaviorTreeInstanceGraphModel::saveNodesAndConnections(const std::vector<NodeId>& nodes,
                                                                    const std::set<ConnectionId>& connections,
                                                                    bool keepRootSelection) const
{
  return _serializer.saveNodesAndConnections(nodes, connections, keepRootSelection);
}

void BehaviorTreeInstanceGraphModel::loadNodesAndConnections(const QJsonObject& json)
{
  _serializer.loadNodesAndConnections(json);
}

// Returned by value; editNodesWithModel and renameSubtreeNodes wrap it in a shared pointer to
// replace _currentState.
QJsonDocument BehaviorTreeInstanceGraphModel::saveCurrentState() const
{
  return _serializer.saveCurrentState();
}

void BehaviorTreeInstanceGraphModel::loadState(const std::shared_ptr<QJsonDocument>& json)
{
  _serializer.loadState(json);
}

// sceneJson is a non-const reference, so the serializer can rewrite the caller's object; pass a
// copy if the original ids are still needed.
void BehaviorTreeInstanceGraphModel::makeNewNodeIdsInScene(QJsonObject& sceneJson, const QSizeF& offset)
{
  _serializer.makeNewNodeIdsInScene(sceneJson, offset);
}

// The type of the second argument picks the overload, QSizeF for an offset and QPointF for a
// position. A bare {20, 20} fits both and does not compile, so name the type.
vantu::Valid BehaviorTreeInstanceGraphModel::pasteNodes(QJsonObject& json, QSizeF offset)
{
  return _serializer.pasteNodes(json, offset);
}

vantu::Valid BehaviorTreeInstanceGraphModel::pasteNodes(QJsonObject& json, QPointF position)
{
  return _serializer.pasteNodes(json, position);
}

// What data holds depends on the type: ADD_NODE and EDIT_NODE come with the node's id, REORDER
// with an empty QVariant.
void BehaviorTreeInstanceGraphModel::saveUndoState(UndoType type, QVariant data)
{
  _serializer.saveUndoState(type, data);
}
