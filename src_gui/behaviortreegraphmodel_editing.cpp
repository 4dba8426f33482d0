/*
 * Edits the graph by model name: adds, drops, inserts and replaces nodes, and pushes a changed
 * model into the nodes that use it. Edits that pass through a half-built tree hold a
 * FlagsLockHelper for a scope of their own, then check and write back once after it. dropNode and
 * onNodeInstanceUpdated save an undo state themselves, while the wholesale model change only
 * replaces _currentState.
 */
#include "behaviortreegraphmodel.h"

#include <algorithm>

#include "flags_lock_helper.h"
#include "widgets/node_widget.h"

namespace
{

constexpr QPointF kInsertOffset{5, 5};

// A fresh node of the model; a sub-tree node gets a model of its own, since remapping its ports
// changes the model of that one node only.
vantu::NodeInstance freshInstance(const vantu::NodeModel::Ptr& model)
{
  if (model->type == BT::NodeType::SUBTREE)
  {
    return vantu::NodeInstance(vantu::createSubTreeModel(model->name, model));
  }
  return vantu::NodeInstance(model);
}

}  // namespace

BtGraphics::NodeId BehaviorTreeInstanceGraphModel::addNode(const QString& modelName)
{
  const vantu::NodeModel::Ptr model = nodeModel(modelName.toStdString());
  if (model == nullptr)
  {
    return BtGraphics::InvalidNodeId;
  }
  const NodeId id = addNode(freshInstance(model));
  checkIfStateIsValid();
  return id;
}

void BehaviorTreeInstanceGraphModel::dropNode(const QString& modelName, QPointF pos, NodeId outNodeId)
{
  const NodeId id = addNode(modelName);
  if (id == BtGraphics::InvalidNodeId)
  {
    return;
  }
  if (outNodeId != BtGraphics::InvalidNodeId)
  {
    addConnection({outNodeId, id});
  }
  setNodePosition(id, pos);
  // Saved last, when the node already has its edge and its position.
  saveUndoState(UndoType::ADD_NODE, QVariant::fromValue(id));
}

void BehaviorTreeInstanceGraphModel::insertNodeInConnection(ConnectionId connectionId, const QString& modelName)
{
  // An unknown model would leave the edge cut with nothing in between.
  if (nodeModel(modelName.toStdString()) == nullptr || !connectionExists(connectionId))
  {
    return;
  }
  {
    FlagsLockHelper lock(this, true, true);
    deleteConnection(connectionId);
    const NodeId id = addNode(modelName);
    addConnection({connectionId.outNodeId, id});
    addConnection({id, connectionId.inNodeId});
    // With the child at (100, 200) the new node lands at (95, 195), just up and left of it.
    setNodePosition(id, nodePosition(connectionId.inNodeId) - kInsertOffset);
  }
  // The edges went in while the checks were off; the write-back needs a fresh verdict.
  checkValidity();
  updateTree();
}

// Swaps the node for a fresh one of the same type under the same id. Port values of the old node
// are not carried over here. A missing node, an unknown model or another type returns false before
// anything is touched.
bool BehaviorTreeInstanceGraphModel::replaceNodeModel(NodeId nodeId, const std::string& modelName)
{
  const NodeInfo* info = getNodeInfo(nodeId);
  const vantu::NodeModel::Ptr model = nodeModel(modelName);
  if (info == nullptr || model == nullptr || info->model() == nullptr || info->model()->type != model->type)
  {
    return false;
  }
  // Position and edges are copied out first, because info must not be used once deleteNode has
  // run.
  const QPointF position = info->geometry_data.pos;
  const ConnectionIdSet edges = allConnectionIds(nodeId);
  const vantu::NodeInstance instance = freshInstance(model);

  deleteNode(nodeId);
  // Reusing the id lets the saved edges be added back as they are.
  addNodeWithID(instance, nodeId);
  setNodePosition(nodeId, position);
  for (const ConnectionId& edge : edges)
  {
    addConnection(edge);
  }
  return true;
}

void BehaviorTreeInstanceGraphModel::editNodesWithModel(const QString& modelName, vantu::NodeModel::Ptr newModel)
{
  {
    FlagsLockHelper lock(this, true, true);
    const std::string name = modelName.toStdString();
    for (auto& [id, info] : _nodes_info)
    {
      if (info.model() == nullptr || info.model()->name != name)
      {
        continue;
      }
      // Nodes are matched by the old name, so newModel may carry a different one; all matching
      // nodes share it.
      info.instance->updateModel(newModel);
      refreshNodeContent(id, info);
      if (info.widget != nullptr)
      {
        info.widget->lock(isNodeLocked(info));
      }
    }
  }
  checkChangedPortTypes();
  updateTree();
  // Taken after updateTree, so the next comparison starts from the edited tree; no saveUndoState
  // call is made here.
  _currentState = std::make_shared<QJsonDocument>(saveCurrentState());
}

bool BehaviorTreeInstanceGraphModel::hasNodesWithModel(const QString& modelName) const
{
  const std::string name = modelName.toStdString();
  return std::ranges::any_of(_nodes_info, [&name](const auto& entry) {
    return entry.second.model() != nullptr && entry.second.model()->name == name;
  });
}

void BehaviorTreeInstanceGraphModel::onNodeInstanceUpdated(NodeId nodeId)
{
  NodeInfo* info = getNodeInfo(nodeId);
  if (info == nullptr)
  {
    return;
  }
  refreshNodeContent(nodeId, *info);
  // A widget tells its change a turn later, which then runs these.
  if (info->widget == nullptr)
  {
    checkChangedPortTypes();
    updateTree();
  }
  saveUndoState(UndoType::EDIT_NODE, QVariant::fromValue(nodeId));
}
