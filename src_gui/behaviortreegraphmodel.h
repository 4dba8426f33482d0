#pragma once

#include <QCompleter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QUndoStack>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <bt_graphics/bt_types.h>
#include <vantu2/core.h>

#include "definitions.h"
#include "graph_model_serializer.h"
#include "utils/automatic_node_reorder.h"
#include "utils/delayed_signal_proxy.h"
#include "utils/port_type_checks.h"

class NodeWidget;
class ProjectData;
class ViewController;

#include <bt_graphics/bt_graphics_scene.h>

namespace BtGraphics
{
class BtNodeItem;
}  // namespace BtGraphics

namespace vantu
{
class BatchedDeletion;
}  // namespace vantu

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
    static inline const vantu::NodeModel::Ptr kNoModel{};

    // The model's own copy, never shared with the stored tree; the widget edits it in place.
    vantu::NodeInstance::Ptr instance;
    NodeGeometryData geometry_data;
    // Owned by the item's proxy; null while the node has none: a node's widget is made when the
    // node is seen (or asked for, nodeWidget()) and may go again once it is far out of sight.
    NodeWidget* widget = nullptr;
    // Owned by the scene once added; null after the node was deleted.
    BtGraphics::BtNodeItem* item = nullptr;
    QString source_path;
    QString subtree_fullname;
    bool is_subtree_child = false;
    bool is_expanded_subtree = false;
    bool matches_search = false;
    QString subtree_source_path;
    // What the widget shows besides the instance, kept for the widgets made later.
    QString decoration_icon;
    QString decoration_tooltip;
    // By port index: the type mismatch with the other ports on the port's blackboard entry;
    // empty when there is none (the vector may be shorter than the ports).
    std::vector<QString> port_type_errors;
    // The blackboard entries under which the port type check files the node's ports, by port index.
    std::vector<std::pair<std::size_t, std::string>> filed_ports;

    // A reference: the walks over every node ask for it several times per node.
    const vantu::NodeModel::Ptr& model() const { return instance ? instance->model : kNoModel; }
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
  // The same nodes with their records, in id order.
  std::vector<std::pair<NodeId, const NodeInfo*>> thisTreeNodes() const;
  std::set<ConnectionId> ConnectionIdsOrdered() const;
  // The same edges, sorted.
  std::vector<ConnectionId> sortedConnectionIds() const;
  const TreeID& loadedTree() const { return _loaded_tree; }
  std::shared_ptr<vantu::NodeModelLibrary> modelLibrary() const;
  vantu::NodeModel::Ptr nodeModel(const std::string& name) const;
  ModeFlags flags() const;
  BtGraphics::BtGraphicsScene* scene() const { return _scene; }
  // Also listens to the scene for nodes that come into sight.
  void setScene(BtGraphics::BtGraphicsScene* scene);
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
  // About how many canvas items that many nodes take: each its item, its widget's proxy and the
  // edge from its parent (see BtSceneBatchGuard).
  static constexpr std::size_t itemsOfNodes(std::size_t nodes) { return 3 * nodes; }
  // Removes several nodes with one validity and port check and one write-back for all of them;
  // the signals of each removal follow the checks. Returns how many of them were known.
  int deleteNodes(const std::vector<NodeId>& nodeIds);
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
  // Rebuilds the canvas from the current snapshot, keeping the nodes' statuses; after a layout
  // switch the nodes of expanded sub-trees are transposed first.
  void reload(bool layoutChanged);
  void setTreeSyncEnabled(bool enable);
  bool treeSyncEnabled() const { return _tree_sync_enabled; }
  // True when the stored tree's hash changed.
  bool updateTreeFromNode(const TreeID& treeId, NodeId nodeId);
  // Fresh copies of the graph below `start`, in pre-order; false when it is not a valid tree.
  bool getNodeChildren(NodeId start, std::vector<vantu::NodeInstance::Ptr>& nodes) const;
  bool checkIfStateIsValid();
  bool isConnectionsValid(NodeId nodeId, const NodeInfo& info, NodeId rootID) const;
  // Every port of every node; the edits check only the ports they change (notePortValues).
  void checkPortTypeMismatches();
  bool isTreeStateValid() const { return _valid_tree_state; }

  // Arrangement
  vantu::ShapedNode getShapedNode(NodeId nodeId) const;
  void autoArrangeNodes(NodeId rootID);
  // Arranges the whole tree that holds the node and records one arrangement step.
  void autoArrangeTree(NodeId nodeId);

  // Node widgets
  // The node's widget, made now when the node has none; null for an unknown node.
  NodeWidget* nodeWidget(NodeId nodeId);
  // Makes the widget of every node, as a picture of the whole tree shows them.
  void makeAllNodeWidgets();
  // Releases the widgets far out of sight once there are many (selected and focused nodes keep
  // theirs).
  void releaseUnseenWidgets();
  // How many nodes have their widget.
  std::size_t nodeWidgetCount() const { return _widget_nodes.size(); }
  const std::unordered_set<NodeId>& widgetNodes() const { return _widget_nodes; }
  // Puts a node widget's state ("internal-data") into the node, as the node's widget loads it.
  void setNodeState(NodeId nodeId, const QJsonObject& state);

  // Look, statuses, decorations and search marks
  // Recomputes the node's look from the theme, the flags, its state and the mode's hook.
  void updateNodeStyle(NodeId nodeId);
  // Every edge takes the theme's connection style.
  void updateConnectionStyles();
  // Keyed by the low 16 bits of the uids; only nodes whose state changes are restyled.
  void setNodeStatus(const BT::NodeStatusMap& statuses);
  // An empty icon path removes the decoration; a change rearranges the tree a turn later.
  void setNodeDecoration(NodeId nodeId, const QString& iconPath, const QString& tooltip);
  void setNodeDecorationUID(unsigned uid, const QString& iconPath, const QString& tooltip);
  // Takes effect at the next updateSearch(); may be null.
  void setSearchResults(SearchResults::Ptr results);
  void updateSearch();
  void clearPortsHighlight();

  // Editing commands
  // A new unconnected node of a model of the loaded tree's library; InvalidNodeId for an unknown name.
  NodeId addNode(const QString& modelName);
  // A new node at a position, under a parent when one is given (and the rules accept it).
  void dropNode(const QString& modelName, QPointF pos, NodeId outNodeId);
  // A new node between a parent and its child; an unknown model leaves the edge as it is.
  void insertNodeInConnection(ConnectionId connectionId, const QString& modelName);
  // The node becomes a fresh node of another model of the same type, keeping its id, place and
  // edges; false, changing nothing, for an unknown node or model or another type.
  bool replaceNodeModel(NodeId nodeId, const std::string& modelName);
  // Every node of that model takes the changed model; not an undo step of its own.
  void editNodesWithModel(const QString& modelName, vantu::NodeModel::Ptr newModel);
  bool hasNodesWithModel(const QString& modelName) const;
  // The node's instance was changed from outside: refresh its widget and record the edit.
  void onNodeInstanceUpdated(NodeId nodeId);
  // Instances were changed from outside and nothing is recorded for it: the next undo step
  // compares every node.
  void onInstancesChangedOutside() { _serializer.anyNodeChanged(); }

  // Sub-trees
  // The stored tree a sub-tree node refers to; unless `silent`, the user picks one of several.
  // Empty when none is found or chosen.
  TreeID selectCorrespondingSubTree(NodeInfo& info, bool silent);
  // Brings every expansion of that tree up to date, in place when its shape is unchanged.
  void onSubTreeUpdated(const TreeID& treeId);
  bool subtreeNodeAffectedByTree(const NodeInfo& info, const TreeID& treeId) const;
  bool treeExistsInFile(const TreeID& treeId, const QString& filePath) const;
  // Refreshes the port values of an expansion that has the tree's shape; false otherwise.
  bool tryIncrementalSubtreeSync(NodeId nodeId, const TreeID& treeId);
  bool hasSubTreeExpanded(const TreeID& treeId) const;
  // Model names of the sub-tree nodes of the tree itself, not of those inside expansions.
  std::unordered_set<std::string> getSubtreeReferences() const;
  // Needs a model of the new name in the library; otherwise the nodes stay as they are.
  void renameSubtreeNodes(const std::string& oldName, const std::string& newName);
  // Replaces a node and everything below it by one node of a sub-tree model of the library.
  void replaceNodeWithSubtree(NodeId nodeId, const QString& subtreeName);
  // Throws std::logic_error for an empty id.
  void modifyTreeId(const TreeID& newId);

  // Graph JSON, paste and undo, handed on to the serializer
  QJsonObject saveNode(NodeId nodeId) const;
  void loadNode(const QJsonObject& nodeJson);
  QJsonObject saveConnection(const ConnectionId& connId) const;
  void loadConnection(const QJsonObject& connJson);
  QJsonObject saveNodesAndConnections(const std::vector<NodeId>& nodes, const std::set<ConnectionId>& connections,
                                      bool keepRootSelection) const;
  void loadNodesAndConnections(const QJsonObject& json);
  QJsonDocument saveCurrentState() const;
  void loadState(const std::shared_ptr<QJsonDocument>& json);
  void makeNewNodeIdsInScene(QJsonObject& sceneJson, const QSizeF& offset);
  vantu::Valid pasteNodes(QJsonObject& json, QSizeF offset);
  vantu::Valid pasteNodes(QJsonObject& json, QPointF position);
  void saveUndoState(UndoType type, QVariant data);
  // The snapshot of the state shown: the before-state of the next undo step.
  const std::shared_ptr<QJsonDocument>& currentState() const { return _currentState; }
  void setCurrentState(std::shared_ptr<QJsonDocument> state) { _currentState = std::move(state); }

public slots:
  void updateTree();
  void checkValidity();
  // Highlights the ports that reference `text`, but only when more than one does.
  void onHighlightPortsRequested(QString text);
  void onSubtreeOpenRequest(BtGraphics::NodeId nodeId);
  void onNodeExpanded(BtGraphics::NodeId nodeId, bool silent = false);
  void onNodeCollapsed(BtGraphics::NodeId nodeId);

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

  // A node's records, made apart from its widget and item: a large tree makes all of them first,
  // so that they lie together in memory rather than between the widgets' allocations; every
  // write-back walks them all.
  struct PreparedNode;
  // `copy`: a copy without children.
  static PreparedNode prepareNode(vantu::NodeInstance::Ptr copy, NodeId nodeId);
  void addPreparedNode(PreparedNode node);
  bool isNodeLocked(const NodeInfo& info) const;
  bool isEdgeLocked(NodeId outNodeId, NodeId inNodeId) const;
  const std::unordered_set<NodeId>* neighbours(NodeId nodeId, PortType portType) const;
  // Moves the edge records together in memory (same contents and order).
  void compactConnectivity();
  void connectItemSignals(BtGraphics::BtNodeItem* item);
  void connectWidgetSignals(NodeId nodeId, NodeWidget* widget);
  void onWidgetSizeChanged(NodeId nodeId);
  void onWidgetChanged(NodeId nodeId);
  // Widgets: made in batches as nodes come into sight, released when far out of it.
  void onContentRequested(const std::vector<NodeId>& nodeIds);
  void makeRequestedWidgets();
  NodeWidget* makeNodeWidget(NodeId nodeId, NodeInfo& info);
  void releaseNodeWidget(NodeId nodeId, NodeInfo& info);
  // Deletes the item of a node that is gone, already out of the scene, with its widget.
  void discardNodeItem(NodeInfo& info);
  bool inSight(const NodeInfo& info, const std::vector<QRectF>& sight, double margin) const;
  // The room the node's widget takes, measured on a widget made for it when no widget of the
  // same look was measured before.
  void sizeNodeContent(NodeId nodeId, NodeInfo& info);
  // The node's instance changed: its widget shows it, or the node takes the new room and the
  // model reacts as to a widget's change.
  void refreshNodeContent(NodeId nodeId, NodeInfo& info);
  // Port type check: a node's ports filed by blackboard entry, the entries whose ports changed
  // checked once.
  void notePortValues(NodeId nodeId, NodeInfo& info);
  void forgetPortValues(NodeId nodeId, NodeInfo& info);
  void checkChangedPortTypes();
  void setPortTypeError(NodeInfo& info, std::size_t port, const QString& error);
  void checkValidityAndUpdateTree();
  bool computeValidity() const;
  struct ChildRecord
  {
    NodeId id;
    const NodeInfo* info;
  };
  // The walks look every record up once.
  std::vector<ChildRecord> orderedChildren(NodeId nodeId, const NodeInfo* info, bool ignoreSubTreeChildren) const;
  std::vector<ChildRecord> sortedChildren(const std::unordered_set<NodeId>* children) const;
  // Appends the children in sibling order to `out`.
  void appendSortedChildren(const std::unordered_set<NodeId>* children, std::vector<ChildRecord>& out) const;
  // `hasChildren`: whether the node has an {id, Out} entry.
  static bool hasRequiredChildren(const NodeInfo& info, bool hasChildren);
  static bool isSubTreeNode(const NodeInfo& info);
  vantu::NodeInstance::Ptr copySubtree(NodeId nodeId, const NodeInfo* info,
                                       std::vector<vantu::NodeInstance::Ptr>& nodes) const;
  // The graph below the write-back's start in the order copySubtree walks it, kept between
  // write-backs: most find the graph as it was, and a flat list compares with the stored nodes
  // without a look-up per node and with the next nodes fetched ahead. Dropped whenever an edge or
  // a node goes or an edge comes; moves and model changes are checked on every use.
  struct WriteBackOrder
  {
    struct Entry
    {
      const NodeInfo* info;
      // Positions in the list: the parent's, the previous sibling's (the node's own for a first
      // child), and one past the node's subtree.
      std::uint32_t parent;
      std::uint32_t previous;
      std::uint32_t end;
      std::uint32_t children;
      // The node's place among its parent's children.
      std::uint32_t sibling;
      // Whether the node has an {id, Out} entry, and whether its children were walked (not a sub-tree).
      bool has_children;
      bool walks_children;
    };
    NodeId start = BtGraphics::InvalidNodeId;
    std::vector<Entry> entries;
    // Per entry: the node's own content hash, then the recursive one.
    std::vector<std::size_t> hashes;
  };
  enum class StoredMatch
  {
    Same,
    Different,
    // Siblings were moved out of the order, or a node's model changed to or from a sub-tree.
    StaleOrder
  };
  bool buildWriteBackOrder(NodeId start);
  // `entry`: the node's entry with its parent and siblings set.
  bool appendToWriteBackOrder(NodeId nodeId, WriteBackOrder::Entry entry, std::vector<ChildRecord>& pending);
  // Whether the stored nodes are what copySubtree would make of the graph, with the recursive
  // GetHash of the stored root when they are. `checkOrder`: the order may be older than the graph.
  StoredMatch compareWithStored(const std::vector<vantu::NodeInstance::Ptr>& stored, bool checkOrder,
                                std::size_t& rootHash);
  void forgetWriteBackOrder();
  void deleteSubtreePostOrder(NodeId nodeId);
  // Runs `deletions` as one batch of removals (see deleteNodes); a batch inside a batch joins it.
  // `changes`: about how many items go (see BtSceneBatchGuard).
  void runDeletionBatch(const std::function<void()>& deletions, std::size_t changes);
  void deleteDetachedItems();
  bool isRootNode(NodeId nodeId) const;
  bool searchHolds(vantu::UID uid) const;
  void showExpanded(NodeInfo& info, bool expanded);
  bool layInSubtree(NodeId nodeId, const TreeID& treeId);
  void removeSubtreeChildren(NodeId nodeId);

  ProjectData* _instances;
  ViewController* _view_controller;
  vantu::DelayedSignalProxy _delayed_treemove_proxy;
  // Not owned; guarded because the canvas may delete its scene before its model.
  QPointer<BtGraphics::BtGraphicsScene> _scene;
  BtGraphics::PortLayout _portLayout = BtGraphics::PortLayout::Horizontal;
  TreeID _loaded_tree;
  SearchResults::Ptr _search_results;
  bool _search_updated = true;
  std::map<NodeId, NodeInfo> _nodes_info;
  // The records by id for look-ups: on a large tree an ordered look-up misses the cache at
  // every level, and the write-back and the status rounds look up every node.
  std::unordered_map<NodeId, NodeInfo*> _nodes_by_id;
  Connectivity _connectivity;
  NodeId _rootID = BtGraphics::InvalidNodeId;
  bool _undo_stack_enabled = false;
  bool _tree_sync_enabled = false;
  bool _valid_tree_state = false;
  bool _subtree_update_in_progress = false;
  QUndoStack _undoStack;
  std::shared_ptr<QJsonDocument> _currentState;
  GraphModelSerializer _serializer{*this};
  std::vector<QMetaObject::Connection> _tree_sync_connections;
  // The nodes removed by the running batch of removals, with what their signals carry; none
  // outside a batch.
  struct RemovedNode
  {
    NodeId id;
    vantu::UID uid;
    BT::NodeType type;
  };
  std::optional<std::vector<RemovedNode>> _removal_batch;
  WriteBackOrder _write_back_order;
  // The nodes that have their widget, and those waiting for one, in the order they were seen.
  std::unordered_set<NodeId> _widget_nodes;
  std::deque<NodeId> _widget_requests;
  std::unordered_set<NodeId> _requested_widgets;
  bool _widget_batch_scheduled = false;
  // The items of deleted nodes that still hold their widgets, out of the scene and silenced: a
  // widget takes about as long to destroy as to make.
  std::unique_ptr<vantu::BatchedDeletion> _dying_items;
  // The blackboard reference whose ports are highlighted; empty for none.
  QString _highlighted_ports;
  // The ports whose values name a blackboard entry, by the value's text, in node and port order;
  // and the entries whose ports changed since the last check.
  std::unordered_map<std::string, std::set<std::pair<NodeId, std::size_t>>> _port_groups;
  std::unordered_set<std::string> _changed_port_groups;
  std::set<std::pair<NodeId, std::size_t>> _changed_ports;
  // The kinds of the ports of each entry whose ports agreed at its last check: while only ports
  // of those kinds come and go, the entry still agrees and none of its ports needs a look.
  std::unordered_map<std::string, std::vector<PortKind>> _agreeing_port_groups;
};
