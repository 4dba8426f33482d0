/*
 * Keeps a behavior tree as an editable graph, mirrors it as items on a graphics scene and passes
 * valid states on to the write-back. Loading copies the tree's instances without their children,
 * adds the nodes, then the edges, and arranges the result. From then on the edges say who is whose
 * child, and the positions say in which order. Edits tell the serializer what changed, and signals
 * then lead to the validity check and the write-back, which relies on the verdict found last.
 * Deletions can be batched, so that the steps that walk the whole graph run once.
 */
#include "behaviortreegraphmodel.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QProgressDialog>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include <bt_graphics/bt_connection_item.h>
#include <bt_graphics/bt_connection_style.h>
#include <bt_graphics/bt_graphics_scene.h>
#include <bt_graphics/bt_node_item.h>
#include <bt_graphics/bt_node_style.h>
#include <bt_graphics/bt_scene_batch_guard.h>

#include "flags_lock_helper.h"
#include "project_data.h"
#include "utils/batched_deletion.h"
#include "utils/connection_rules.h"
#include "utils/event_loop_turn.h"
#include "utils/message_box.h"
#include "utils/port_type_checks.h"
#include "view_controller.h"
#include "widgets/node_widget.h"

using BtGraphics::BtConnectionItem;
using BtGraphics::BtNodeItem;
using BtGraphics::ConnectionPolicy;

namespace
{

constexpr int kWriteBackDelayMs = 100;
constexpr std::size_t kProgressDialogAbove = 100;
constexpr std::size_t kProgressStep = 25;
// 2599 nodes still advance by 25, while 2600 give 2600 / 100 = 26, so the step does not drop where
// the rule changes, and larger trees report about a hundred times.
constexpr std::size_t kProgressFineAbove = 2599;
constexpr const char* kRootName = "Root";

// One counter serves all models of the process, so nodes on different canvases do not share an id
// taken from it.
std::atomic<BtGraphics::NodeId> gNextNodeId{0};

// This node stands above the tree's own top node and is not part of the stored tree. Its name is
// what addPreparedNode tests to leave out the input port; its UNDEFINED type is no leaf type, so a
// root without a child makes the graph invalid.
vantu::NodeInstance makeRootInstance()
{
  auto model = std::make_shared<vantu::NodeModel>();
  model->name = kRootName;
  model->type = BT::NodeType::UNDEFINED;
  model->num_children = {1, 1};
  vantu::NodeInstance root(model);
  root.instance_name = kRootName;
  root.parent = {};
  return root;
}

bool isLeafType(BT::NodeType type)
{
  // A subtree node counts as a leaf because it is complete without children here. The question of
  // an output port is a different one: addPreparedNode gives an expanded subtree such a port.
  return type == BT::NodeType::ACTION || type == BT::NodeType::CONDITION || type == BT::NodeType::SUBTREE;
}

// A copy without children: the edges of the graph stand for them.
vantu::NodeInstance::Ptr childlessCopy(const vantu::NodeInstance& source)
{
  auto copy = std::make_shared<vantu::NodeInstance>(source);
  copy->children.clear();
  return copy;
}

}  // namespace

BehaviorTreeInstanceGraphModel::BehaviorTreeInstanceGraphModel(ProjectData* instances, ViewController* viewController)
  : _instances(instances), _view_controller(viewController), _delayed_treemove_proxy(nullptr, kWriteBackDelayMs)
{
  // Queued, so the arrangement runs from the event loop and not inside the code that emitted the
  // signal, which may be halfway through a change.
  connect(this, &BehaviorTreeInstanceGraphModel::reorderNeeded, this, [this] { autoArrangeNodes(_rootID); },
          Qt::QueuedConnection);
  // The flag is read once, at construction; a later change of mode neither adds nor removes this
  // connection.
  if (flags().testFlag(ReorderOnStyle))
  {
    connect(this, &BehaviorTreeInstanceGraphModel::styleUpdated, this, &BehaviorTreeInstanceGraphModel::reorderNeeded,
            Qt::QueuedConnection);
  }
  connect(
      this, &BehaviorTreeInstanceGraphModel::styleUpdated, this,
      [this] {
        // The widgets restyle themselves; the nodes without one take the room their new look
        // takes.
        const NodeWidget::SettingsBatch settings;
        for (auto& [id, info] : _nodes_info)
        {
          sizeNodeContent(id, info);
          updateNodeStyle(id);
        }
        updateConnectionStyles();
      },
      Qt::QueuedConnection);
  connect(this, &BehaviorTreeInstanceGraphModel::nodeUpdated, this, &BehaviorTreeInstanceGraphModel::updateNodeStyle);
}

BehaviorTreeInstanceGraphModel::~BehaviorTreeInstanceGraphModel()
{
  // Listeners that acted on an invalid verdict get a last valid one, since no later signal of this
  // model could lift it.
  emit treeValidityChanged(true);
  setTreeSyncEnabled(false);
  deleteDetachedItems();
}

BtGraphics::NodeId BehaviorTreeInstanceGraphModel::newNodeId()
{
  // fetch_add returns the value before the addition, so the first id is 0; zero is a real node and
  // cannot serve as a mark for none.
  return gNextNodeId.fetch_add(1);
}

// ---- Queries ----

const BehaviorTreeInstanceGraphModel::NodeInfo* BehaviorTreeInstanceGraphModel::getNodeInfo(NodeId nodeId) const
{
  // The index points into the _nodes_info map, whose elements stay where they are while others
  // come and go. The pointer therefore holds until this very node is erased, and must be fetched
  // again after any call that may delete it.
  const auto it = _nodes_by_id.find(nodeId);
  return it == _nodes_by_id.end() ? nullptr : it->second;
}

BehaviorTreeInstanceGraphModel::NodeInfo* BehaviorTreeInstanceGraphModel::getNodeInfo(NodeId nodeId)
{
  const auto it = _nodes_by_id.find(nodeId);
  return it == _nodes_by_id.end() ? nullptr : it->second;
}

bool BehaviorTreeInstanceGraphModel::nodeExists(NodeId nodeId) const
{
  return _nodes_by_id.contains(nodeId);
}

QPointF BehaviorTreeInstanceGraphModel::nodePosition(NodeId nodeId) const
{
  const NodeInfo* info = getNodeInfo(nodeId);
  return info ? info->geometry_data.pos : QPointF();
}

QSizeF BehaviorTreeInstanceGraphModel::nodeSize(NodeId nodeId) const
{
  const NodeInfo* info = getNodeInfo(nodeId);
  // An unknown node gets a size whose isValid() is false. nodePosition has no such mark: it
  // returns (0, 0), which is also where the root is put.
  return info ? QSizeF(info->geometry_data.size) : QSizeF(-1, -1);
}

std::unordered_set<BtGraphics::NodeId> BehaviorTreeInstanceGraphModel::allNodeIds() const
{
  std::unordered_set<NodeId> ids;
  ids.reserve(_nodes_info.size());
  for (const auto& [id, info] : _nodes_info)
  {
    ids.insert(id);
  }
  return ids;
}

// Null means that the port has no edges, because deleteConnection drops a set as it empties; the
// validity checks test for null alone. The pointer goes stale when the port loses its last edge or
// compactConnectivity rebuilds the map, so copy the set before deleting edges.
const std::unordered_set<BtGraphics::NodeId>* BehaviorTreeInstanceGraphModel::neighbours(NodeId nodeId,
                                                                                        PortType portType) const
{
  const auto it = _connectivity.find(ConnectivityKey{nodeId, portType});
  return it == _connectivity.end() ? nullptr : &it->second;
}

void BehaviorTreeInstanceGraphModel::compactConnectivity()
{
  // Each edge's records were allocated next to its canvas item, a page apart from the next
  // edge's; every walk over the graph (write-back, validity, statuses) looks them all up.
  Connectivity compact;
  compact.reserve(_connectivity.size());
  for (const auto& [key, others] : _connectivity)
  {
    // The sets are copied on purpose: moving them would hand over the old scattered allocations,
    // and the new map would gain nothing.
    compact.emplace(key, others);
  }
  _connectivity = std::move(compact);
}

BehaviorTreeInstanceGraphModel::ConnectionIdSet BehaviorTreeInstanceGraphModel::connections(NodeId nodeId,
                                                                                           PortType portType) const
{
  ConnectionIdSet result;
  if (const auto* others = neighbours(nodeId, portType))
  {
    for (const NodeId other : *others)
    {
      // The parent's id comes first in either case: for node 4 with parent 2 and child 7, the Out
      // side gives {4, 7} and the In side {2, 4}.
      result.insert(portType == PortType::Out ? ConnectionId{nodeId, other} : ConnectionId{other, nodeId});
    }
  }
  return result;
}

BehaviorTreeInstanceGraphModel::ConnectionIdSet BehaviorTreeInstanceGraphModel::allConnectionIds(NodeId nodeId) const
{
  ConnectionIdSet result = connections(nodeId, PortType::In);
  result.merge(connections(nodeId, PortType::Out));
  return result;
}

bool BehaviorTreeInstanceGraphModel::connectionExists(ConnectionId connectionId) const
{
  // One side is enough, because addConnection and deleteConnection keep the parent's and the
  // child's records in step.
  const auto* parents = neighbours(connectionId.inNodeId, PortType::In);
  return parents != nullptr && parents->contains(connectionId.outNodeId);
}

BtGraphics::ConnectionPolicy BehaviorTreeInstanceGraphModel::connectionPolicy(NodeId nodeId, PortType portType) const
{
  const NodeInfo* info = getNodeInfo(nodeId);
  // Only the output of a control node takes several edges. An input takes one whatever the node,
  // and an unknown node or one without a model falls back to one as well.
  if (portType == PortType::Out && info != nullptr && info->model() != nullptr &&
      info->model()->type == BT::NodeType::CONTROL)
  {
    return ConnectionPolicy::Many;
  }
  return ConnectionPolicy::One;
}

bool BehaviorTreeInstanceGraphModel::connectionPossible(ConnectionId connectionId) const
{
  // The rules are kept apart from the graph and see it through these callbacks. They capture this
  // model, and outgoingNeighbors turns a null set into an empty one.
  vantu::ConnectionRulesAccessors accessors;
  accessors.nodeExists = [this](NodeId id) { return nodeExists(id); };
  accessors.connectionExists = [this](ConnectionId c) { return connectionExists(c); };
  accessors.connectionPolicy = [this](NodeId id, PortType port) { return connectionPolicy(id, port); };
  accessors.connections = [this](NodeId id, PortType port) { return connections(id, port); };
  accessors.outgoingNeighbors = [this](NodeId id) {
    const auto* children = neighbours(id, PortType::Out);
    return children ? *children : std::unordered_set<NodeId>{};
  };
  return vantu::isConnectionPossible(connectionId, accessors);
}

vantu::Expected<BtGraphics::NodeId> BehaviorTreeInstanceGraphModel::nodeIdWithUID(unsigned uid) const
{
  // The map is walked in ascending id order, so if several nodes carry the same uid, the one with
  // the lowest id is returned.
  for (const auto& [id, info] : _nodes_info)
  {
    if (info.uid() == uid)
    {
      return id;
    }
  }
  return std::unexpected(std::string("Node with the uid not found."));
}

std::vector<BehaviorTreeInstanceGraphModel::ChildRecord>
BehaviorTreeInstanceGraphModel::orderedChildren(NodeId nodeId, const NodeInfo* info, bool ignoreSubTreeChildren) const
{
  // With the flag set, a subtree node reads as childless even while it is expanded, so a walk over
  // this tree does not stray into the nodes of another one.
  if (ignoreSubTreeChildren && (info == nullptr || isSubTreeNode(*info)))
  {
    return {};
  }
  return sortedChildren(neighbours(nodeId, PortType::Out));
}

std::vector<BehaviorTreeInstanceGraphModel::ChildRecord>
BehaviorTreeInstanceGraphModel::sortedChildren(const std::unordered_set<NodeId>* children) const
{
  std::vector<ChildRecord> result;
  appendSortedChildren(children, result);
  return result;
}

void BehaviorTreeInstanceGraphModel::appendSortedChildren(const std::unordered_set<NodeId>* children,
                                                          std::vector<ChildRecord>& out) const
{
  if (children == nullptr)
  {
    return;
  }
  // Whatever the vector held before stays in its place; only the tail appended here is sorted.
  const std::size_t first = out.size();
  for (const NodeId child : *children)
  {
    if (const NodeInfo* childInfo = getNodeInfo(child))
    {
      out.push_back({child, childInfo});
    }
  }
  const bool horizontal = _portLayout == BtGraphics::PortLayout::Horizontal;
  // The order of siblings is where they stand: top to bottom in a horizontal layout, left to right
  // otherwise. Children at x = 300, 100 and 200 come out as 100, 200, 300. Dragging a node past
  // its sibling thus changes the order that is written back, and nothing else records it.
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
            [horizontal](const ChildRecord& a, const ChildRecord& b) {
              const QPointF& pa = a.info->geometry_data.pos;
              const QPointF& pb = b.info->geometry_data.pos;
              return horizontal ? pa.y() < pb.y() : pa.x() < pb.x();
            });
}

BehaviorTreeInstanceGraphModel::OrderedChildren
BehaviorTreeInstanceGraphModel::getOrderedChildrenNodes(NodeId nodeId, bool ignoreSubTreeChildren) const
{
  OrderedChildren result;
  for (const auto& [child, info] : orderedChildren(nodeId, getNodeInfo(nodeId), ignoreSubTreeChildren))
  {
    result.emplace_back(child, info->geometry_data.pos);
  }
  return result;
}

std::vector<BtGraphics::NodeId> BehaviorTreeInstanceGraphModel::thisTreeNodeIds() const
{
  std::vector<NodeId> ids;
  for (const auto& [id, info] : thisTreeNodes())
  {
    ids.push_back(id);
  }
  return ids;
}

std::vector<std::pair<BtGraphics::NodeId, const BehaviorTreeInstanceGraphModel::NodeInfo*>>
BehaviorTreeInstanceGraphModel::thisTreeNodes() const
{
  std::vector<std::pair<NodeId, const NodeInfo*>> nodes;
  nodes.reserve(_nodes_info.size());
  for (const auto& [id, info] : _nodes_info)
  {
    // Left out are the root that the model adds itself and the nodes that expanding a subtree
    // brought in, neither of which belongs to the loaded tree.
    if (id != _rootID && !info.is_subtree_child)
    {
      nodes.emplace_back(id, &info);
    }
  }
  return nodes;
}

std::set<BtGraphics::ConnectionId> BehaviorTreeInstanceGraphModel::ConnectionIdsOrdered() const
{
  const std::vector<ConnectionId> sorted = sortedConnectionIds();
  return std::set<ConnectionId>(sorted.begin(), sorted.end());
}

std::vector<BtGraphics::ConnectionId> BehaviorTreeInstanceGraphModel::sortedConnectionIds() const
{
  // Parent by parent, each parent's few children sorted: sorting all edges at once costs more.
  std::vector<std::pair<NodeId, const std::unordered_set<NodeId>*>> parents;
  for (const auto& [key, children] : _connectivity)
  {
    if (key.port_type == PortType::Out)
    {
      parents.emplace_back(key.nodeId, &children);
    }
  }
  // With the parents in order and each parent's slice sorted on its own, the whole list is sorted:
  // parents 2 and 5 with children {9, 3} and {6} give (2, 3), (2, 9), (5, 6).
  std::ranges::sort(parents, {}, &std::pair<NodeId, const std::unordered_set<NodeId>*>::first);
  std::vector<ConnectionId> result;
  for (const auto& [parent, children] : parents)
  {
    const std::size_t first = result.size();
    for (const NodeId child : *children)
    {
      const NodeInfo* info = getNodeInfo(child);
      // An edge is judged by its child, so the edges below an expanded subtree node are left out
      // while the edge that leads to that node stays.
      if (info != nullptr && !info->is_subtree_child)
      {
        result.push_back(ConnectionId{parent, child});
      }
    }
    std::sort(result.begin() + static_cast<std::ptrdiff_t>(first), result.end());
  }
  return result;
}

std::shared_ptr<vantu::NodeModelLibrary> BehaviorTreeInstanceGraphModel::modelLibrary() const
{
  const auto tree = _instances->findTree(_loaded_tree, false);
  return tree ? tree->models_library : nullptr;
}

vantu::NodeModel::Ptr BehaviorTreeInstanceGraphModel::nodeModel(const std::string& name) const
{
  const auto library = modelLibrary();
  if (!library)
  {
    return nullptr;
  }
  const auto it = library->find(name);
  return it == library->end() ? nullptr : it->second;
}

ModeFlags BehaviorTreeInstanceGraphModel::flags() const
{
  // Without a view controller no mode is on: nothing is locked by mode, no undo state is kept at
  // loading, and updateTree returns before writing.
  return _view_controller ? _view_controller->modeFlags() : ModeFlags(NoFlags);
}

void BehaviorTreeInstanceGraphModel::setPortLayout(BtGraphics::PortLayout layout)
{
  // Stored even without a scene, since new items and the order of siblings follow it. Node
  // positions are not turned here; only the items' shapes and the sizes taken from them change.
  _portLayout = layout;
  if (_scene == nullptr)
  {
    return;
  }
  _scene->setPortLayout(layout);
  BtGraphics::BtSceneBatchGuard batch(_scene);
  for (auto& [id, info] : _nodes_info)
  {
    if (info.item != nullptr && info.item->geometry().layout() != layout)
    {
      info.item->geometry().setLayout(layout);
      info.item->recomputeGeometry();
      info.geometry_data.size = info.item->geometry().size();
    }
  }
}

// ---- Locking ----

bool BehaviorTreeInstanceGraphModel::isNodeLocked(const NodeInfo& info) const
{
  return info.lockedSubtree() || flags().testFlag(AllLocked);
}

bool BehaviorTreeInstanceGraphModel::isEdgeLocked(NodeId outNodeId, NodeId inNodeId) const
{
  if (flags().testFlag(AllLocked))
  {
    return true;
  }
  // One locked end is enough to lock the edge, so the edge between an unlocked parent and a locked
  // subtree is locked too.
  const NodeInfo* parent = getNodeInfo(outNodeId);
  const NodeInfo* child = getNodeInfo(inNodeId);
  return (parent && parent->lockedSubtree()) || (child && child->lockedSubtree());
}

// ---- Nodes and edges ----

BtGraphics::NodeId BehaviorTreeInstanceGraphModel::addNode(const vantu::NodeInstance& instance)
{
  const NodeId id = newNodeId();
  addNodeWithID(instance, id);
  return id;
}

// Holds a node's entries for both maps, allocated before the node joins the model, so that joining
// only links them in. The lookup entry carries a null pointer until addPreparedNode stores the
// address of the info.
struct BehaviorTreeInstanceGraphModel::PreparedNode
{
  std::map<NodeId, NodeInfo>::node_type info;
  std::unordered_map<NodeId, NodeInfo*>::node_type lookup;
};

void BehaviorTreeInstanceGraphModel::addNodeWithID(const vantu::NodeInstance& source, NodeId nodeId)
{
  // A taken id or a missing model is ignored without a signal. addPreparedNode tests the same
  // again because appendTree calls it directly; testing here as well saves the copy.
  if (!_nodes_by_id.contains(nodeId) && source.model != nullptr)
  {
    addPreparedNode(prepareNode(childlessCopy(source), nodeId));
  }
}

BehaviorTreeInstanceGraphModel::PreparedNode BehaviorTreeInstanceGraphModel::prepareNode(vantu::NodeInstance::Ptr copy,
                                                                                        NodeId nodeId)
{
  std::map<NodeId, NodeInfo> info;
  info[nodeId].instance = std::move(copy);
  // Node handles can only be taken out of a container, hence the two short-lived maps.
  std::unordered_map<NodeId, NodeInfo*> lookup{{nodeId, nullptr}};
  return {info.extract(nodeId), lookup.extract(nodeId)};
}

void BehaviorTreeInstanceGraphModel::addPreparedNode(PreparedNode node)
{
  const NodeId nodeId = node.info.key();
  NodeInfo& info = node.info.mapped();
  if (_nodes_by_id.contains(nodeId) || info.instance->model == nullptr)
  {
    return;
  }
  // Only a first value: appendTree overwrites it with the file of the tree that the node came
  // from, which differs for an expanded subtree.
  info.source_path = _loaded_tree.filePath;
  info.matches_search = _search_results != nullptr && !_search_results->data.text.empty() && searchHolds(info.uid());

  const vantu::NodeModel& model = *info.instance->model;
  const bool isRoot = model.name == kRootName;
  const bool leaf = model.type == BT::NodeType::ACTION || model.type == BT::NodeType::CONDITION;
  // Actions and conditions have no output, and a subtree node has one only while expanded. The
  // added root, whose type is UNDEFINED, gets one like a control node does.
  const bool hasOutput = !leaf && (model.type != BT::NodeType::SUBTREE || info.is_expanded_subtree);

  auto* item = new BtNodeItem(nodeId);
  item->setStyle(BtGraphics::defaultNodeStyle());
  item->setHasInputPort(!isRoot);
  item->setHasOutputPort(hasOutput);
  item->geometry().setLayout(_portLayout);
  item->setRoot(isRoot);
  item->setLocked(isNodeLocked(info));
  item->setSearchMatched(info.matches_search);
  info.item = item;
  connectItemSignals(item);

  if (const auto path = info.instance->attributes.find(vantu::NodeAttribute::sub_fullpath);
      path != info.instance->attributes.end())
  {
    info.subtree_fullname = QString::fromStdString(path->second);
  }
  // Inserting the handle links the element in without moving it, so references into it stay good
  // and its address can go into the lookup map. Both maps must hold the node before nodeCreated is
  // emitted, since a handler may look it up.
  NodeInfo& stored = _nodes_info.insert(std::move(node.info)).position->second;
  node.lookup.mapped() = &stored;
  _nodes_by_id.insert(std::move(node.lookup));
  _serializer.nodeChanged(nodeId);
  // The widget comes when the node is seen; until then the node takes the room it will take.
  sizeNodeContent(nodeId, stored);
  if (_scene != nullptr)
  {
    _scene->addItem(item);
  }
  // This only files the values. The check is left to the caller, so loading a tree checks each
  // shared entry once and not once per node.
  notePortValues(nodeId, stored);
  emit nodeCreated(nodeId);
}

void BehaviorTreeInstanceGraphModel::connectItemSignals(BtNodeItem* item)
{
  connect(item, &BtNodeItem::moved, this, [this](NodeId id, QPointF newPos) {
    if (NodeInfo* node = getNodeInfo(id))
    {
      // A release away from the press that did not move the item is no move to record.
      const bool moved = node->geometry_data.pos != newPos;
      node->geometry_data.pos = newPos;
      _serializer.nodeChanged(id);
      emit nodePositionUpdated(id);
      // Only now that the position is stored may the scene's owners record the move.
      if (moved && _scene != nullptr)
      {
        emit _scene->nodeMoved(id);
      }
    }
  });
  connect(item, &BtNodeItem::contextMenuRequested, this, [this](NodeId id, QPointF scenePos) {
    if (_scene != nullptr)
    {
      emit _scene->nodeContextMenu(id, scenePos);
    }
  });
  connect(item, &BtNodeItem::selected, this, [this](NodeId id) {
    if (_scene != nullptr)
    {
      emit _scene->nodeSelected(id);
    }
  });
}

// The handlers capture the id and not the info: several are queued, and the node may be deleted
// before they run. Those that need its data look it up again and do nothing if it is gone.
void BehaviorTreeInstanceGraphModel::connectWidgetSignals(NodeId nodeId, NodeWidget* widget)
{
  connect(widget, &NodeWidget::showCompleter, this, [this, nodeId](QCompleter* completer, QRect rect) {
    const NodeInfo* node = getNodeInfo(nodeId);
    if (node == nullptr)
    {
      return;
    }
    const QPointF pos = node->geometry_data.pos;
    // The rectangle comes relative to the node, and adding the node's position turns it into scene
    // coordinates while its size stays. A left edge of 12 on a node at x = 100.6 gives 112.6,
    // rounded to 113.
    rect.moveTo(static_cast<int>(std::lround(rect.left() + pos.x())),
                static_cast<int>(std::lround(rect.top() + pos.y())));
    emit showCompleter(completer, rect);
  });
  connect(widget, &NodeWidget::highlightPortsRequested, this, &BehaviorTreeInstanceGraphModel::onHighlightPortsRequested);
  connect(widget, &NodeWidget::selectNodeRequested, this,
          [this, nodeId](bool keepCurrentSelection) { emit selectNodeRequested(nodeId, keepCurrentSelection); });
  connect(
      widget, &NodeWidget::changed, this, [this, nodeId] { onWidgetChanged(nodeId); }, Qt::QueuedConnection);
  connect(
      widget, &NodeWidget::sizeChanged, this, [this, nodeId] { onWidgetSizeChanged(nodeId); }, Qt::QueuedConnection);
  // Not queued, unlike the change signal above, so the undo state is saved before the queued
  // handler writes the edit back.
  connect(widget, &NodeWidget::undoableChange, this,
          [this, nodeId] { saveUndoState(EDIT_NODE, QVariant::fromValue(nodeId)); });
  connect(
      widget, &NodeWidget::configRequested, this,
      [this, nodeId](BtGraphics::ClickedArea section, int index) {
        const NodeInfo* node = getNodeInfo(nodeId);
        // A node inside a locked subtree can still be configured when the mode allows it for all
        // nodes.
        if (node != nullptr && (!node->lockedSubtree() || flags().testFlag(AllConfigable)))
        {
          emit nodeConfigRequested(_loaded_tree, nodeId, node->instance, section, index);
        }
      },
      Qt::QueuedConnection);
  connect(
      widget, &NodeWidget::openCorrespondingSubtree, this, [this, nodeId] { onSubtreeOpenRequest(nodeId); },
      Qt::QueuedConnection);
  connect(
      widget, &NodeWidget::expandRequested, this,
      [this, nodeId](bool expand) {
        if (expand)
        {
          onNodeExpanded(nodeId, false);
          return;
        }
        onNodeCollapsed(nodeId);
        FlagsLockHelper lock(this, true, true);
        autoArrangeTree(nodeId);
      },
      Qt::QueuedConnection);
  connect(this, &BehaviorTreeInstanceGraphModel::styleUpdated, widget, &NodeWidget::onStyleUpdated);
}

// The new values are filed before the types are checked, and both come before the write-back. No
// validity check is needed: the verdict depends on edges and node types, not on the values edited
// in a widget.
void BehaviorTreeInstanceGraphModel::onWidgetChanged(NodeId nodeId)
{
  emit nodeUpdated(nodeId);
  if (NodeInfo* node = getNodeInfo(nodeId))
  {
    notePortValues(nodeId, *node);
  }
  checkChangedPortTypes();
  updateTree();
}

void BehaviorTreeInstanceGraphModel::onWidgetSizeChanged(NodeId nodeId)
{
  if (NodeInfo* node = getNodeInfo(nodeId); node != nullptr && node->item != nullptr)
  {
    // The item must be measured anew before its size is stored, or the next arrangement would work
    // with the old size; the edges then follow the new outline.
    node->item->recomputeGeometry();
    node->geometry_data.size = node->item->geometry().size();
    node->item->moveConnections();
  }
  emit nodeUpdated(nodeId);
}

void BehaviorTreeInstanceGraphModel::setNodePosition(NodeId nodeId, QPointF position)
{
  NodeInfo* info = getNodeInfo(nodeId);
  // A move to the same place ends here, so it neither marks the node as changed nor starts a
  // delayed write-back.
  if (info == nullptr || info->geometry_data.pos == position)
  {
    return;
  }
  // Stored before the item moves: if the item reports the move back, the handler in
  // connectItemSignals finds the position unchanged and does not announce it as a move by the
  // user.
  info->geometry_data.pos = position;
  _serializer.nodeChanged(nodeId);
  if (info->item != nullptr)
  {
    info->item->setPos(position);
    // On a scene the item moves its edges itself.
    if (info->item->scene() == nullptr)
    {
      info->item->moveConnections();
    }
  }
  emit nodePositionUpdated(nodeId);
}

void BehaviorTreeInstanceGraphModel::addConnection(ConnectionId connectionId)
{
  if (!connectionPossible(connectionId))
  {
    return;
  }
  const auto [out, in] = connectionId;
  // The edge is filed at both ends, because walks go up as well as down. For edge {4, 7}, node 7
  // lists 4 as its parent and node 4 lists 7 as its child.
  _connectivity[ConnectivityKey{in, PortType::In}].insert(out);
  _connectivity[ConnectivityKey{out, PortType::Out}].insert(in);
  forgetWriteBackOrder();
  _serializer.edgesChanged();

  // These look-ups are not tested for null; they rely on connectionPossible having refused an edge
  // to an unknown node. Without a scene the edge exists in the records alone.
  BtNodeItem* outItem = getNodeInfo(out)->item;
  BtNodeItem* inItem = getNodeInfo(in)->item;
  if (_scene != nullptr && outItem != nullptr && inItem != nullptr)
  {
    auto* connection = new BtConnectionItem(connectionId, outItem, inItem);
    connection->setStyle(BtGraphics::defaultConnectionStyle());
    connection->setLocked(isEdgeLocked(out, in));
    _scene->addItem(connection);
    outItem->addConnection(connection);
    inItem->addConnection(connection);
    connect(connection, &BtConnectionItem::contextMenuRequested, this, [this](ConnectionId id, QPointF scenePos) {
      if (_scene != nullptr)
      {
        emit _scene->connectionContextMenu(id, scenePos);
      }
    });
  }
  emit connectionCreated(connectionId);
}

bool BehaviorTreeInstanceGraphModel::deleteConnection(ConnectionId connectionId)
{
  const auto [out, in] = connectionId;
  const NodeInfo* parent = getNodeInfo(out);
  if (_scene != nullptr && parent != nullptr && parent->item != nullptr)
  {
    // The parent's item knows its edges, so no walk over the whole scene is needed.
    for (BtConnectionItem* connection : parent->item->connections())
    {
      if (connection->connectionId() == connectionId)
      {
        // Both ends let go of the item before it leaves the scene, so neither keeps a pointer to
        // it once it is destroyed. The destruction is put off because the request may come from
        // one of the item's own signals.
        parent->item->removeConnection(connection);
        if (const NodeInfo* child = getNodeInfo(in); child != nullptr && child->item != nullptr)
        {
          child->item->removeConnection(connection);
        }
        connection->setSelected(false);
        if (connection->scene() != nullptr)
        {
          connection->scene()->removeItem(connection);
        }
        connection->deleteLater();
        break;
      }
    }
  }

  const auto erase = [this](NodeId node, PortType port, NodeId other) {
    const auto it = _connectivity.find(ConnectivityKey{node, port});
    if (it == _connectivity.end())
    {
      return false;
    }
    const bool erased = it->second.erase(other) > 0;
    // An emptied set must not stay behind: the validity checks take any set that is present as
    // proof of an edge.
    if (it->second.empty())
    {
      _connectivity.erase(it);
    }
    return erased;
  };
  const bool atParent = erase(out, PortType::Out, in);
  const bool atChild = erase(in, PortType::In, out);
  // Neither end knew the edge, so nothing changed and no signal is sent; callers may name an edge
  // that is already gone.
  if (!atParent && !atChild)
  {
    return false;
  }
  forgetWriteBackOrder();
  _serializer.edgesChanged();
  emit connectionDeleted(connectionId);
  return true;
}

bool BehaviorTreeInstanceGraphModel::deleteNode(NodeId nodeId)
{
  NodeInfo* info = getNodeInfo(nodeId);
  if (info == nullptr)
  {
    return false;
  }
  // Expanding brought in nodes that depend on this one, so it is collapsed first. The info is
  // fetched again afterwards, because collapsing may have replaced it.
  if (info->is_expanded_subtree && !info->is_subtree_child)
  {
    onNodeCollapsed(nodeId);
    info = getNodeInfo(nodeId);
  }
  // The ids come as a set of their own, so the records can shrink while the loop runs.
  for (const ConnectionId& connection : allConnectionIds(nodeId))
  {
    deleteConnection(connection);
  }
  if (BtNodeItem* item = info->item)
  {
    item->setSelected(false);
    if (QGraphicsScene* scene = item->scene())
    {
      // Focus may sit on a child of the item, such as its embedded widget, so descendants are
      // tested too, and the focus is dropped while the item is still on the scene.
      if (QGraphicsItem* focus = scene->focusItem(); focus != nullptr && (focus == item || item->isAncestorOf(focus)))
      {
        scene->clearFocus();
      }
      scene->removeItem(item);
    }
    discardNodeItem(*info);
  }
  // Taken now, because the info is gone after the erasures below while the signals still need the
  // uid and the type.
  const RemovedNode removed{nodeId, info->uid(), info->model() ? info->model()->type : BT::NodeType::UNDEFINED};
  _serializer.nodeChanged(nodeId);
  forgetWriteBackOrder();
  forgetPortValues(nodeId, *info);
  _widget_nodes.erase(nodeId);
  _nodes_info.erase(nodeId);
  _nodes_by_id.erase(nodeId);
  // Inside a batch the node is only noted down; runDeletionBatch does the checks and sends the
  // signals for all of them later.
  if (_removal_batch)
  {
    _removal_batch->push_back(removed);
    return true;
  }

  checkIfStateIsValid();
  checkChangedPortTypes();
  emit nodeDeleted(nodeId);
  if (removed.uid != vantu::NoUID)
  {
    emit nodeDeletedWithUID(removed.uid, removed.type);
  }
  return true;
}

int BehaviorTreeInstanceGraphModel::deleteNodes(const std::vector<NodeId>& nodeIds)
{
  int deleted = 0;
  runDeletionBatch(
      [&] {
        for (const NodeId id : nodeIds)
        {
          // An id that is listed twice or already gone makes deleteNode return false and is not
          // counted.
          deleted += deleteNode(id) ? 1 : 0;
        }
      },
      itemsOfNodes(nodeIds.size()));
  return deleted;
}

void BehaviorTreeInstanceGraphModel::runDeletionBatch(const std::function<void()>& deletions, std::size_t changes)
{
  // A batch started within another one joins it, and the checks and signals wait for the outer one
  // to end.
  if (_removal_batch)
  {
    deletions();
    return;
  }
  // Each check walks the whole graph, and so does each write-back: once per removal, deleting
  // a selection of a large tree would be quadratic.
  std::vector<RemovedNode> removed;
  {
    _removal_batch.emplace();
    // Locals are destroyed in reverse order: the scene guard first settles the scene, then this
    // hands over the list and ends the batch. It also runs if a deletion throws, so the model is
    // not left in batch mode.
    const auto end = qScopeGuard([this, &removed] { removed = *std::exchange(_removal_batch, std::nullopt); });
    BtGraphics::BtSceneBatchGuard batch(_scene, changes);
    deletions();
  }
  if (removed.empty())
  {
    return;
  }
  checkIfStateIsValid();
  checkChangedPortTypes();
  // Taken before the lock, so the write-back below goes by the state the caller had and not by
  // what holds while the signals are sent.
  const bool tree_sync = _tree_sync_enabled;
  {
    FlagsLockHelper lock(this, false, true);
    // By now all the nodes are gone from the model, so a handler can use only what the signal
    // carries and cannot look the id up.
    for (const RemovedNode& node : removed)
    {
      emit nodeDeleted(node.id);
      if (node.uid != vantu::NoUID)
      {
        emit nodeDeletedWithUID(node.uid, node.type);
      }
    }
  }
  // What the write-back connections do for a single removal, once.
  if (tree_sync)
  {
    updateTree();
    _delayed_treemove_proxy.triggerSignal();
  }
}

bool BehaviorTreeInstanceGraphModel::deleteNodeKeepConnection(NodeId nodeId)
{
  const auto* parents = neighbours(nodeId, PortType::In);
  const auto* children = neighbours(nodeId, PortType::Out);
  if (parents == nullptr || children == nullptr || parents->size() != 1 || children->empty())
  {
    return false;
  }
  const NodeId parent = *parents->begin();
  // Copied, because deleting the node erases the set that the pointer refers to.
  const std::vector<NodeId> orphans(children->begin(), children->end());
  // A parent that takes a single child could keep only one of them; the others would be left
  // hanging without a parent.
  if (orphans.size() > 1 && connectionPolicy(parent, PortType::Out) != ConnectionPolicy::Many)
  {
    return false;
  }
  // The node has to go first: its edges still occupy the single input of each child, and the
  // parent's output if that takes only one. For P above N above {A, B} with a control node P, the
  // result is P above {A, B}.
  deleteNode(nodeId);
  for (const NodeId child : orphans)
  {
    addConnection({parent, child});
  }
  return true;
}

void BehaviorTreeInstanceGraphModel::deleteNodeAndChildren(NodeId nodeId)
{
  runDeletionBatch([this, nodeId] { deleteSubtreePostOrder(nodeId); }, BtGraphics::BtSceneBatchGuard::UnknownChanges);
}

// Children go before their parent, including those of expanded subtrees. The list of children is a
// copy, so deleting them does not disturb the loop.
void BehaviorTreeInstanceGraphModel::deleteSubtreePostOrder(NodeId nodeId)
{
  if (!nodeExists(nodeId))
  {
    return;
  }
  for (const auto& [child, position] : getOrderedChildrenNodes(nodeId, false))
  {
    deleteSubtreePostOrder(child);
  }
  if (NodeInfo* info = getNodeInfo(nodeId))
  {
    // The children are already deleted, so the flag is cleared to keep deleteNode from collapsing
    // a subtree that has nothing left to collapse.
    info->is_expanded_subtree = false;
  }
  deleteNode(nodeId);
}

// ---- Loading ----

void BehaviorTreeInstanceGraphModel::deleteDetachedItems()
{
  // With a scene the items belong to it (and may be gone with it); without one, to nobody else.
  if (_scene != nullptr)
  {
    return;
  }
  for (auto& [id, info] : _nodes_info)
  {
    delete info.item;
    info.item = nullptr;
  }
}

void BehaviorTreeInstanceGraphModel::clearModel()
{
  // Items without a scene are reachable only through _nodes_info, so they are deleted before the
  // map is cleared.
  deleteDetachedItems();
  forgetWriteBackOrder();
  _nodes_info.clear();
  _nodes_by_id.clear();
  _widget_nodes.clear();
  _widget_requests.clear();
  _requested_widgets.clear();
  _port_groups.clear();
  _changed_port_groups.clear();
  _changed_ports.clear();
  _agreeing_port_groups.clear();
  _connectivity.clear();
  _undoStack.clear();
  _currentState.reset();
  _serializer.anyNodeChanged();
  _rootID = BtGraphics::InvalidNodeId;
}

vantu::Valid BehaviorTreeInstanceGraphModel::initializeTree(const TreeID& treeId)
{
  // Set before the first node is added, because addPreparedNode takes each node's source path from
  // it.
  _loaded_tree = treeId;
  _rootID = addNode(makeRootInstance());
  if (NodeInfo* root = getNodeInfo(_rootID))
  {
    root->geometry_data.pos = QPointF(0, 0);
    if (root->item != nullptr)
    {
      root->item->setPos(0, 0);
    }
  }
  // A failure does not end the load early. The root then stands alone, and since it needs a child,
  // the verdict announced below is invalid.
  const vantu::Valid appended = appendTree(_rootID, treeId, false);
  // Each step after the nodes' takes tens of milliseconds on a large tree.
  const bool large = _nodes_info.size() > kProgressDialogAbove;
  if (large)
  {
    LetTheEventLoopTurn();
  }
  // Needs every edge and size in place. The provisional positions given by appendTree supply the
  // order of siblings, which the arrangement keeps reading from where the nodes stand.
  autoArrangeNodes(_rootID);
  if (large)
  {
    LetTheEventLoopTurn();
  }
  // Every port was filed as its node came; the widgets made later show the marks found here.
  checkChangedPortTypes();
  // Announce the verdict the check found, once: a tree loaded invalid is never reported valid.
  _valid_tree_state = computeValidity();
  emit treeValidityChanged(_valid_tree_state);
  // The state to undo to. A canvas that cannot undo needs it only when it is rebuilt, and then
  // as it is by that time.
  _currentState = flags().testFlag(UndoRedo) ? std::make_shared<QJsonDocument>(saveCurrentState()) : nullptr;
  // Loading is not a step that can be undone.
  _undoStack.clear();
  if (large)
  {
    LetTheEventLoopTurn();
  }
  return appended;
}

void BehaviorTreeInstanceGraphModel::reload(bool layoutChanged)
{
  if (!nodeExists(_rootID))
  {
    return;
  }
  // A canvas without undo keeps no snapshot, so one is taken now, before anything below changes
  // the nodes.
  if (_currentState == nullptr)
  {
    _currentState = std::make_shared<QJsonDocument>(saveCurrentState());
  }
  BT::NodeStatusMap statuses;
  for (const auto& [id, info] : _nodes_info)
  {
    if (info.instance != nullptr)
    {
      // The statuses are saved because restoring the snapshot replaces the nodes. Their keys are
      // the low 16 bits of the uid, so 65541 becomes 5, and if two nodes share a key the first
      // one's status is kept.
      statuses.try_emplace(static_cast<std::uint16_t>(info.uid() & 0xFFFFu), info.instance->state);
    }
  }
  if (layoutChanged)
  {
    for (auto& [id, info] : _nodes_info)
    {
      if (!info.is_subtree_child)
      {
        continue;
      }
      // Turning the layout swaps the axes: a node at (30, 80) goes to (80, 30), so siblings that
      // followed each other from left to right now follow each other from top to bottom.
      info.geometry_data.pos = info.geometry_data.pos.transposed();
      if (info.item != nullptr)
      {
        info.item->geometry().setLayout(_portLayout);
        info.item->recomputeGeometry();
        info.geometry_data.size = info.item->geometry().size();
      }
    }
  }
  // A reload makes every node what the snapshot holds, whatever way it changed.
  _serializer.anyNodeChanged();
  loadState(_currentState);
  setNodeStatus(statuses);
}

vantu::Valid BehaviorTreeInstanceGraphModel::appendTree(NodeId rootNode, const TreeID& treeId, bool isSubTree)
{
  const auto tree = _instances->findTree(treeId, false);
  // Everything that can be refused is tested before the first node is made, so a failed call
  // leaves the graph as it was.
  if (!tree || tree->nodes.empty() || !tree->root() || !nodeExists(rootNode))
  {
    return std::unexpected(std::string("Something is wrong"));
  }
  const QPointF base = nodePosition(rootNode);

  struct Gathered
  {
    NodeId id;
    const vantu::NodeInstance* instance;
  };
  std::vector<Gathered> gathered;
  std::vector<ConnectionId> edges;
  std::unordered_set<const vantu::NodeInstance*> seen;
  // Depth first over each node's children list; an edge is recorded after the child's subtree.
  const auto gather = [&](const auto& self, const vantu::NodeInstance::Ptr& node) -> NodeId {
    const NodeId id = newNodeId();
    gathered.push_back({id, node.get()});
    // Marked before its children are visited, so a reference back to an ancestor does not recurse
    // for ever. An instance referred to twice is entered once and stays with the parent that
    // reached it first.
    seen.insert(node.get());
    for (const auto& ref : node->children)
    {
      const auto child = tree->find(ref);
      if (child && !seen.contains(child.get()))
      {
        const NodeId childId = self(self, child);
        // For a top node R with children A and C, where A has a child B, the nodes are gathered as
        // R, A, B, C and the edges as A-B, R-A, R-C.
        edges.push_back({id, childId});
      }
    }
    return id;
  };
  const NodeId top = gather(gather, tree->root());

  const std::size_t count = gathered.size();
  const bool large = count > kProgressDialogAbove;
  const std::size_t step = count > kProgressFineAbove ? count / 100 : kProgressStep;
  QProgressDialog* progress = nullptr;
  if (large && !IsHeadlessMode())
  {
    // Over the window, whose style sheet it takes.
    progress = new QProgressDialog(QCoreApplication::translate("BehaviorTreeInstanceGraphModel", "Building the Tree"),
                                   QString(), 0, static_cast<int>(count), QApplication::activeWindow());
    // Nothing below looks for a cancellation, and a build broken off midway would leave nodes
    // without edges.
    progress->setCancelButton(nullptr);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    progress->show();
  }

  const NodeWidget::SettingsBatch settings;
  std::vector<PreparedNode> prepared;
  prepared.reserve(count);
  // The plain instance pointers are read only here, before the event loop gets a turn in which the
  // project's tree could change; from then on the model works on its own copies.
  for (const Gathered& node : gathered)
  {
    prepared.push_back(prepareNode(childlessCopy(*node.instance), node.id));
  }
  {
    BtGraphics::BtSceneBatchGuard batch(_scene);
    for (std::size_t k = 1; k <= count; ++k)
    {
      const NodeId id = gathered[k - 1].id;
      addPreparedNode(std::move(prepared[k - 1]));
      if (large && k % step == 0)
      {
        if (progress != nullptr)
        {
          progress->setValue(static_cast<int>(k));
        }
        // Also without a dialog.
        LetTheEventLoopTurn();
      }
      // Looked up afresh and tested, because the node may have been refused, or removed while the
      // event loop had its turn.
      NodeInfo* info = getNodeInfo(id);
      if (info == nullptr)
      {
        continue;
      }
      info->is_subtree_child = isSubTree;
      info->source_path = treeId.filePath;
      // Provisional places on a diagonal: from (0, 0) the first node goes to (100, 150), the
      // second to (200, 300). Both coordinates grow with the gathering order, so siblings sort in
      // the order of the children list whichever way the layout runs.
      setNodePosition(id, base + QPointF(100.0 * static_cast<double>(k), 150.0 * static_cast<double>(k)));
    }
  }
  if (progress != nullptr)
  {
    progress->deleteLater();
  }

  // The edges wait until all nodes are in, since addConnection needs both ends and refuses an edge
  // otherwise.
  addConnection({rootNode, top});
  for (std::size_t k = 1; k <= edges.size(); ++k)
  {
    addConnection(edges[k - 1]);
    if (large && k % step == 0)
    {
      LetTheEventLoopTurn();
    }
  }
  if (large)
  {
    compactConnectivity();
  }
  for (const auto& [id, instance] : gathered)
  {
    if (NodeInfo* info = getNodeInfo(id); info != nullptr && info->item != nullptr)
    {
      // Worked out again, because the lock set while the node was added was found before
      // is_subtree_child had its value.
      info->item->setLocked(isNodeLocked(*info));
    }
  }
  if (NodeInfo* root = getNodeInfo(rootNode); root != nullptr && root->item != nullptr)
  {
    root->item->setLocked(isNodeLocked(*root));
  }
  return {};
}

// ---- Write-back ----

void BehaviorTreeInstanceGraphModel::setTreeSyncEnabled(bool enable)
{
  // A second call with the same value must not connect again, or each change would be written back
  // twice.
  if (enable == _tree_sync_enabled)
  {
    return;
  }
  if (enable)
  {
    using Self = BehaviorTreeInstanceGraphModel;
    auto& c = _tree_sync_connections;
    // Can write at once: deleteNode and runDeletionBatch check the validity before they emit
    // nodeDeleted, so the verdict is fresh.
    c.push_back(connect(this, &Self::nodeDeleted, this, &Self::updateTree));
    // A new edge may follow a removal that no check has looked at yet: check before writing.
    c.push_back(connect(this, &Self::connectionCreated, this, &Self::checkValidityAndUpdateTree));
    auto* proxy = &_delayed_treemove_proxy;
    c.push_back(connect(this, &Self::connectionCreated, proxy, &vantu::DelayedSignalProxy::triggerSignal));
    c.push_back(connect(this, &Self::nodeDeleted, proxy, &vantu::DelayedSignalProxy::triggerSignal));
    // Only the delayed way: deleteNode takes a node's edges away one by one, and writing after
    // each would meet a node that is half removed.
    c.push_back(connect(this, &Self::connectionDeleted, proxy, &vantu::DelayedSignalProxy::triggerSignal));
    c.push_back(connect(this, &Self::nodePositionUpdated, proxy, &vantu::DelayedSignalProxy::triggerSignal));
    // Slots run in the order in which they were connected, so the check comes before the
    // write-back that depends on its verdict. Keep these two lines in this order.
    c.push_back(connect(proxy, &vantu::DelayedSignalProxy::delayedSignal, this, &Self::checkValidity));
    c.push_back(connect(proxy, &vantu::DelayedSignalProxy::delayedSignal, this, &Self::updateTree));
  }
  else
  {
    for (const auto& connection : _tree_sync_connections)
    {
      disconnect(connection);
    }
    _tree_sync_connections.clear();
  }
  _tree_sync_enabled = enable;
}

void BehaviorTreeInstanceGraphModel::checkValidityAndUpdateTree()
{
  checkIfStateIsValid();
  updateTree();
}

void BehaviorTreeInstanceGraphModel::updateTree()
{
  // The stored verdict is used as it stands; whoever changes edges must have it checked before
  // calling this.
  if (!flags().testFlag(UndoRedo) || !_tree_sync_enabled || !_valid_tree_state)
  {
    return;
  }
  const auto* top = neighbours(_rootID, PortType::Out);
  if (top == nullptr || top->empty())
  {
    return;
  }
  // The root takes a single child, so the first entry of the set is the top node of the tree.
  if (updateTreeFromNode(_loaded_tree, *top->begin()))
  {
    emit treeUpdated(_loaded_tree);
  }
}

// When this returns false, the list may already hold copies made before the incomplete node was
// met, so its content is of use only on success.
bool BehaviorTreeInstanceGraphModel::getNodeChildren(NodeId start, std::vector<vantu::NodeInstance::Ptr>& nodes) const
{
  return copySubtree(start, getNodeInfo(start), nodes) != nullptr;
}

vantu::NodeInstance::Ptr BehaviorTreeInstanceGraphModel::copySubtree(NodeId nodeId, const NodeInfo* info,
                                                                     std::vector<vantu::NodeInstance::Ptr>& nodes) const
{
  // The check of isConnectionsValid with one look-up per node: a node reached from its parent
  // has one, and the start needs none.
  const auto* children = neighbours(nodeId, PortType::Out);
  if (info == nullptr || !hasRequiredChildren(*info, children != nullptr))
  {
    return nullptr;
  }
  auto copy = childlessCopy(*info->instance);
  nodes.push_back(copy);
  // The copy stops at a subtree node even while it is expanded, since the nodes below belong to
  // the other tree.
  if (isSubTreeNode(*info))
  {
    return copy;
  }
  // Children are copied in their order on the canvas, and this is where positions turn into the
  // order of the stored tree. One incomplete descendant makes the whole copy fail.
  for (const auto& [childId, childInfo] : sortedChildren(children))
  {
    auto child = copySubtree(childId, childInfo, nodes);
    if (!child)
    {
      return nullptr;
    }
    child->parent = vantu::NodeInstance::Ref{copy->uid, copy};
    copy->children.push_back(vantu::NodeInstance::Ref{child->uid, child});
  }
  return copy;
}

// ---- Validity ----

void BehaviorTreeInstanceGraphModel::checkValidity()
{
  checkIfStateIsValid();
  checkChangedPortTypes();
}

bool BehaviorTreeInstanceGraphModel::computeValidity() const
{
  return std::all_of(_nodes_info.begin(), _nodes_info.end(),
                     [this](const auto& entry) { return isConnectionsValid(entry.first, entry.second, _rootID); });
}

bool BehaviorTreeInstanceGraphModel::checkIfStateIsValid()
{
  const bool verdict = computeValidity();
  // Listeners hear of a change of verdict only, not of each check. The signal goes out before the
  // new verdict is stored.
  if (verdict != _valid_tree_state)
  {
    emit treeValidityChanged(verdict);
  }
  _valid_tree_state = verdict;
  return verdict;
}

bool BehaviorTreeInstanceGraphModel::isConnectionsValid(NodeId nodeId, const NodeInfo& info, NodeId rootID) const
{
  // Only the root may lack a parent, so a single node left loose on the canvas makes the whole
  // tree invalid.
  if (nodeId != rootID && neighbours(nodeId, PortType::In) == nullptr)
  {
    return false;
  }
  return hasRequiredChildren(info, neighbours(nodeId, PortType::Out) != nullptr);
}

bool BehaviorTreeInstanceGraphModel::hasRequiredChildren(const NodeInfo& info, bool hasChildren)
{
  // An action without children passes and a control node without children fails. A node without a
  // model is not known to be a leaf, so it needs a child too.
  return (info.model() != nullptr && isLeafType(info.model()->type)) || hasChildren;
}

bool BehaviorTreeInstanceGraphModel::isSubTreeNode(const NodeInfo& info)
{
  return info.model() != nullptr && info.model()->type == BT::NodeType::SUBTREE;
}

void BehaviorTreeInstanceGraphModel::checkPortTypeMismatches()
{
  for (auto& [id, info] : _nodes_info)
  {
    // Filing marks the node's ports as changed even if their values stay, so this turns the check
    // of changed ports into one that looks at all nodes.
    notePortValues(id, info);
  }
  checkChangedPortTypes();
}

void BehaviorTreeInstanceGraphModel::notePortValues(NodeId nodeId, NodeInfo& info)
{
  std::vector<std::pair<std::size_t, std::string>> filed;
  if (info.model() != nullptr)
  {
    // The two lists may differ in length, and only ports that have both a model and a value are
    // looked at.
    const std::size_t count = std::min(info.model()->ports.size(), info.instance->port_values.size());
    for (std::size_t i = 0; i < count; ++i)
    {
      const std::string& value = info.instance->port_values[i];
      // Only a value in braces names a shared entry: {goal} is filed under that whole text, while
      // goal and an empty value are not. The test for empty has to come first, since front() and
      // back() need a character.
      if (!value.empty() && value.front() == '{' && value.back() == '}')
      {
        filed.emplace_back(i, value);
      }
    }
  }
  // The node's entries are checked again even when its values stay: its ports' types may not.
  forgetPortValues(nodeId, info);
  // The old texts were marked as changed just above and the new ones are marked here. If port 0
  // goes from {a} to {b}, both groups are looked at again, as the ports left behind in {a} may now
  // agree.
  for (const auto& [port, text] : filed)
  {
    _port_groups[text].emplace(nodeId, port);
    _changed_port_groups.insert(text);
    _changed_ports.emplace(nodeId, port);
  }
  info.filed_ports = std::move(filed);
}

void BehaviorTreeInstanceGraphModel::forgetPortValues(NodeId nodeId, NodeInfo& info)
{
  for (const auto& [port, text] : info.filed_ports)
  {
    if (const auto group = _port_groups.find(text); group != _port_groups.end())
    {
      group->second.erase({nodeId, port});
      if (group->second.empty())
      {
        _port_groups.erase(group);
      }
    }
    // Marked even if the group has just vanished, so the next check also drops what it remembers
    // about that text.
    _changed_port_groups.insert(text);
    _changed_ports.emplace(nodeId, port);
  }
  info.filed_ports.clear();
}

void BehaviorTreeInstanceGraphModel::checkChangedPortTypes()
{
  // Only the entries whose ports changed, each once, and only the marks that change are set:
  // a large tree holds thousands of ports on a few entries.
  const auto groups = std::exchange(_changed_port_groups, {});
  // Taking both sets leaves the members empty, so whatever is filed from here on waits for the
  // next check.
  const auto ports = std::exchange(_changed_ports, {});
  const auto filing = [](const NodeInfo& info, std::size_t port) {
    return std::ranges::find(info.filed_ports, port, &std::pair<std::size_t, std::string>::first);
  };
  // An entry that took a port of a new kind may disagree now.
  for (const auto& [node, port] : ports)
  {
    if (const NodeInfo* info = getNodeInfo(node); info != nullptr)
    {
      if (const auto filed = filing(*info, port); filed != info->filed_ports.end())
      {
        const auto agreeing = _agreeing_port_groups.find(filed->second);
        // A group known to agree remembers the kinds of its ports. A port of a kind it already has
        // cannot upset it, so only a new kind takes the group off the list.
        if (agreeing != _agreeing_port_groups.end() && !HoldsKind(agreeing->second, info->model()->ports[port]))
        {
          _agreeing_port_groups.erase(agreeing);
        }
      }
    }
  }
  std::unordered_set<std::string> checked;
  OrderedPortModels members;
  std::vector<NodeInfo*> owners;
  std::vector<PortKind> kinds;
  for (const std::string& text : groups)
  {
    const auto group = _port_groups.find(text);
    if (group == _port_groups.end())
    {
      _agreeing_port_groups.erase(text);
      continue;
    }
    // This is what keeps edits cheap: a group of a thousand ports that still agree is passed over
    // without a look at its members.
    if (_agreeing_port_groups.contains(text))
    {
      continue;
    }
    checked.insert(text);
    members.clear();
    owners.clear();
    kinds.clear();
    for (const auto& [node, port] : group->second)
    {
      // Used without a test for null, because deleteNode takes a node's ports out of their groups
      // before it erases the node. Keep that order.
      NodeInfo* owner = getNodeInfo(node);
      owners.push_back(owner);
      const vantu::PortModel& model = owner->model()->ports[port];
      members.emplace_back(PortId{node, port}, &model);
      if (!HoldsKind(kinds, model))
      {
        kinds.push_back(KindOfPort(model));
      }
    }
    // A lone port has nothing to disagree with, so the comparison is skipped and any old mark on
    // it is cleared below.
    const PortErrorsById errors = members.size() > 1 ? ArePortConnectionsValid(members) : PortErrorsById{};
    // All members are set, not just those with an error, so that marks from an earlier check go
    // away once the ports agree.
    for (std::size_t k = 0; k < members.size(); ++k)
    {
      const auto error = errors.empty() ? errors.end() : errors.find(members[k].first);
      setPortTypeError(*owners[k], members[k].first.port_index, error == errors.end() ? QString() : error->second);
    }
    // An entry of one port is checked again at once when another joins it.
    if (members.size() > 1 && PortKindsAgree(kinds))
    {
      _agreeing_port_groups.insert_or_assign(text, kinds);
    }
    else
    {
      _agreeing_port_groups.erase(text);
    }
  }
  // Ports that left their entry or joined one that still agrees: none of them has an error.
  for (const auto& [node, port] : ports)
  {
    NodeInfo* info = getNodeInfo(node);
    if (info == nullptr)
    {
      continue;
    }
    const auto filed = filing(*info, port);
    // A port moved from {a} to {b} may still carry its error from {a}. If {b} was checked above,
    // its mark is right already; if not, it is cleared here.
    if (filed == info->filed_ports.end() || !checked.contains(filed->second))
    {
      setPortTypeError(*info, port, QString());
    }
  }
}

void BehaviorTreeInstanceGraphModel::setPortTypeError(NodeInfo& info, std::size_t port, const QString& error)
{
  auto& errors = info.port_type_errors;
  // A port beyond the end of the list counts as having no error, so clearing it does not make the
  // list grow. An error on port 3 of a list of one stretches it to four.
  if ((port < errors.size() ? errors[port] : QString()) == error)
  {
    return;
  }
  if (errors.size() <= port)
  {
    errors.resize(port + 1);
  }
  errors[port] = error;
  if (info.widget != nullptr)
  {
    info.widget->setPortTypeMismatchError(port, error);
  }
}

// ---- Arrangement ----

vantu::ShapedNode BehaviorTreeInstanceGraphModel::getShapedNode(NodeId nodeId) const
{
  const NodeInfo* info = getNodeInfo(nodeId);
  if (info == nullptr)
  {
    return vantu::ShapedNode{0, QSizeF(-1, -1), QPointF(0, 0), {}};
  }
  vantu::ShapedNode shaped{nodeId, QSizeF(info->geometry_data.size), info->geometry_data.pos, {}};
  // The children of expanded subtrees are included, since they take room on the canvas like any
  // others.
  for (const auto& [child, position] : getOrderedChildrenNodes(nodeId, false))
  {
    shaped.childrenId.push_back(child);
  }
  return shaped;
}

void BehaviorTreeInstanceGraphModel::autoArrangeNodes(NodeId rootID)
{
  std::unordered_map<unsigned int, vantu::ShapedNode> map;
  std::vector<NodeId> order;
  std::vector<NodeId> stack{rootID};
  while (!stack.empty())
  {
    const NodeId id = stack.back();
    stack.pop_back();
    if (map.contains(id))
    {
      continue;
    }
    auto shaped = getShapedNode(id);
    // Pushed in reverse, so that the first child is taken from the stack first: A, B, C go on as
    // C, B, A and come off as A, B, C. Parents thus precede their children in the resulting order.
    for (auto it = shaped.childrenId.rbegin(); it != shaped.childrenId.rend(); ++it)
    {
      stack.push_back(*it);
    }
    map.emplace(id, std::move(shaped));
    order.push_back(id);
  }
  vantu::AutomaticNodeReorder(map, rootID, _portLayout, rootID != _rootID);

  // Moves keep the item index: it files a moved item again for little, while switching it off and
  // on again around the batch rebuilds it for the whole scene.
  BtGraphics::BtSceneBatchGuard batch(_scene, 0);
  for (const NodeId id : order)
  {
    // Positions go back to the nodes only after the whole layout is worked out, because the order
    // of siblings was read from the old ones.
    setNodePosition(id, map.at(id).pos);
  }
}
