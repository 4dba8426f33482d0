#pragma once

#include <QCompleter>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QUndoStack>

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <bt_graphics/bt_types.h>
#include <vantu2/core.h>

#include "definitions.h"
#include "utils/automatic_node_reorder.h"
#include "utils/delayed_signal_proxy.h"

class NodeWidget;
class ProjectData;
class ViewController;

#include <bt_graphics/bt_graphics_scene.h>

namespace BtGraphics
{
class BtNodeItem;
}  // namespace BtGraphics

// The editable graph of one behaviour tree on one canvas: a copy of every node with its
// embedded widget and canvas item, and the parent-to-child edges. Edits are written back into
// the tree held by the project store. GUI thread only.
class BehaviorTreeInstanceGraphModel : public QObject
{
  Q_OBJECT

public:
  using NodeId = BtGraphics::NodeId;
  using ConnectionId = BtGraphics::ConnectionId;
  using PortType = BtGraphics::PortType;

  struct NodeGeometryData
  {
    // As the item's geometry last computed it; (-1, -1) before it is measured.
    QSize size{-1, -1};
    // Top-left corner in scene coordinates.
    QPointF pos;
  };

  struct NodeInfo
  {
    // The model's own copy, never shared with the stored tree; the widget edits it in place.
    vantu::NodeInstance::Ptr instance;
    NodeGeometryData geometry_data;
    // Owned by the item's proxy.
    NodeWidget* widget = nullptr;
    // Owned by the scene once added; null after the node was deleted.
    BtGraphics::BtNodeItem* item = nullptr;
    QString source_path;
    QString subtree_fullname;
    bool is_subtree_child = false;
    bool is_expanded_subtree = false;
    bool matches_search = false;
    QString subtree_source_path;

    vantu::NodeModel::Ptr model() const { return instance ? instance->model : nullptr; }
    vantu::UID uid() const { return instance ? instance->uid : vantu::NoUID; }
    bool lockedSubtree() const { return is_subtree_child || is_expanded_subtree; }
  };

  struct ConnectivityKey
  {
    const NodeId nodeId;
    const PortType port_type;

    friend bool operator==(const ConnectivityKey&, const ConnectivityKey&) = default;
  };

  struct ConnectivityKeyHash
  {
    std::size_t operator()(const ConnectivityKey& key) const noexcept
    {
      return std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(key.nodeId) << 2) |
                                        static_cast<std::uint64_t>(key.port_type));
    }
  };

  using ConnectionIdSet = std::unordered_set<ConnectionId>;
  using OrderedChildren = std::vector<std::pair<NodeId, QPointF>>;

  BehaviorTreeInstanceGraphModel(ProjectData* instances, ViewController* viewController);
  ~BehaviorTreeInstanceGraphModel() override;

  // One process-wide counter for every canvas, from 0.
  static NodeId newNodeId();

  // Queries
  const NodeInfo* getNodeInfo(NodeId nodeId) const;
  NodeInfo* getNodeInfo(NodeId nodeId);
  bool nodeExists(NodeId nodeId) const;
  QPointF nodePosition(NodeId nodeId) const;
  QSizeF nodeSize(NodeId nodeId) const;
  std::unordered_set<NodeId> allNodeIds() const;
  ConnectionIdSet connections(NodeId nodeId, PortType portType) const;
  ConnectionIdSet allConnectionIds(NodeId nodeId) const;
  bool connectionExists(ConnectionId connectionId) const;
  BtGraphics::ConnectionPolicy connectionPolicy(NodeId nodeId, PortType portType) const;
  bool connectionPossible(ConnectionId connectionId) const;
  vantu::Expected<NodeId> nodeIdWithUID(unsigned uid) const;
  // Children with their positions, in sibling order (along y, or x in the vertical layout).
  OrderedChildren getOrderedChildrenNodes(NodeId nodeId, bool ignoreSubTreeChildren) const;
  NodeId getRootNodeId() const { return _rootID; }
  std::vector<NodeId> thisTreeNodeIds() const;
  std::set<ConnectionId> ConnectionIdsOrdered() const;
  const TreeID& loadedTree() const { return _loaded_tree; }
  std::shared_ptr<vantu::NodeModelLibrary> modelLibrary() const;
  vantu::NodeModel::Ptr nodeModel(const std::string& name) const;
  ModeFlags flags() const;
  BtGraphics::BtGraphicsScene* scene() const { return _scene; }
  void setScene(BtGraphics::BtGraphicsScene* scene) { _scene = scene; }
  BtGraphics::PortLayout portLayout() const { return _portLayout; }
  // Re-lays every item in the new layout; positions stay.
  void setPortLayout(BtGraphics::PortLayout layout);
  QUndoStack* undoStack() { return &_undoStack; }
  void setUndoStackEnabled(bool enable) { _undo_stack_enabled = enable; }
  bool undoStackEnabled() const { return _undo_stack_enabled; }

  // Nodes and edges; refused operations change nothing and emit nothing.
  NodeId addNode(const vantu::NodeInstance& instance);
  void addNodeWithID(const vantu::NodeInstance& source, NodeId nodeId);
  void setNodePosition(NodeId nodeId, QPointF position);
  void addConnection(ConnectionId connectionId);
  bool deleteConnection(ConnectionId connectionId);
  bool deleteNode(NodeId nodeId);
  // Hangs the children under the node's parent; refuses when that parent could not take them all.
  bool deleteNodeKeepConnection(NodeId nodeId);
  void deleteNodeAndChildren(NodeId nodeId);

  // Loading and write-back
  // Drops every record and edge; items and widgets belong to the scene, which is cleared first.
  void clearModel();
  // Makes the "Root" node and lays the tree under it; an error when the tree is missing or empty.
  vantu::Valid initializeTree(const TreeID& treeId);
  // Lays a copy of a stored tree under an existing node; an error, changing nothing, when the
  // tree is missing or empty.
  vantu::Valid appendTree(NodeId rootNode, const TreeID& treeId, bool isSubTree);
  void setTreeSyncEnabled(bool enable);
  bool treeSyncEnabled() const { return _tree_sync_enabled; }
  // True when the stored tree's hash changed.
  bool updateTreeFromNode(const TreeID& treeId, NodeId nodeId);
  // Fresh copies of the graph below `start`, in pre-order; false when it is not a valid tree.
  bool getNodeChildren(NodeId start, std::vector<vantu::NodeInstance::Ptr>& nodes) const;
  bool checkIfStateIsValid();
  bool isConnectionsValid(NodeId nodeId, const NodeInfo& info, NodeId rootID) const;
  void checkPortTypeMismatches();
  bool isTreeStateValid() const { return _valid_tree_state; }

  // Arrangement
  vantu::ShapedNode getShapedNode(NodeId nodeId) const;
  void autoArrangeNodes(NodeId rootID);

public slots:
  void updateTree();
  void checkValidity();

signals:
  void nodeDeleted(BtGraphics::NodeId nodeId);
  void connectionCreated(BtGraphics::ConnectionId connectionId);
  void connectionDeleted(BtGraphics::ConnectionId connectionId);
  void nodePositionUpdated(BtGraphics::NodeId nodeId);
  void treeValidityChanged(bool valid);
  void treeUpdated(TreeID treeId);
  void nodeModelNeeded(vantu::NodeModel model);
  void openSubtree(TreeID treeId);
  void reorderNeeded();
  void selectNodeRequested(BtGraphics::NodeId nodeId, bool keepCurrentSelection);
  void showCompleter(QCompleter* completer, QRect rect);
  void nodeDeletedWithUID(vantu::UID uid, BT::NodeType nodeType);
  void nodeConfigRequested(TreeID treeId, BtGraphics::NodeId nodeId, vantu::NodeInstance::Ptr instance,
                           BtGraphics::ClickedArea section, int index);
  void nodeCreated(BtGraphics::NodeId nodeId);
  void nodeUpdated(BtGraphics::NodeId nodeId);
  void styleUpdated();

private:
  using Connectivity = std::unordered_map<ConnectivityKey, std::unordered_set<NodeId>, ConnectivityKeyHash>;

  bool isNodeLocked(const NodeInfo& info) const;
  bool isEdgeLocked(NodeId outNodeId, NodeId inNodeId) const;
  const std::unordered_set<NodeId>* neighbours(NodeId nodeId, PortType portType) const;
  void connectNodeSignals(NodeId nodeId, const NodeInfo& info);
  void onWidgetSizeChanged(NodeId nodeId);
  void checkValidityAndUpdateTree();
  bool computeValidity() const;
  struct ChildRecord
  {
    NodeId id;
    const NodeInfo* info;
  };
  // The walks look every record up once.
  std::vector<ChildRecord> orderedChildren(NodeId nodeId, const NodeInfo* info, bool ignoreSubTreeChildren) const;
  vantu::NodeInstance::Ptr copySubtree(NodeId nodeId, const NodeInfo* info, NodeId start,
                                       std::vector<vantu::NodeInstance::Ptr>& nodes) const;
  void deleteSubtreePostOrder(NodeId nodeId);
  void deleteDetachedItems();

  ProjectData* _instances;
  ViewController* _view_controller;
  vantu::DelayedSignalProxy _delayed_treemove_proxy;
  // Not owned; guarded because the canvas may delete its scene before its model.
  QPointer<BtGraphics::BtGraphicsScene> _scene;
  BtGraphics::PortLayout _portLayout = BtGraphics::PortLayout::Horizontal;
  TreeID _loaded_tree;
  std::map<NodeId, NodeInfo> _nodes_info;
  Connectivity _connectivity;
  NodeId _rootID = 0;
  bool _undo_stack_enabled = false;
  bool _tree_sync_enabled = false;
  bool _valid_tree_state = false;
  QUndoStack _undoStack;
  std::vector<QMetaObject::Connection> _tree_sync_connections;
};
