#pragma once

#include "bt_graphics/bt_types.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

namespace BtGraphics
{

class BtConnectionItem;
class BtNodeItem;

// Holds the node and connection items of one tree. Runs the drawing of new connections and
// reports every request of the user as a signal carrying canvas ids.
class BtGraphicsScene : public QGraphicsScene
{
  Q_OBJECT

public:
  // The mime format of node models dragged from the palette; the data is the model name.
  static constexpr const char* ModelNameMimeType = "ModelNameID";

  explicit BtGraphicsScene(QObject* parent = nullptr);
  ~BtGraphicsScene() override;

  void handlePortPress(BtNodeItem* nodeItem, PortType portType);
  void finishDraftConnection(QPointF scenePoint);
  void resetDraftConnection();
  [[nodiscard]] BtConnectionItem* draftConnection() const;

  // Removes and deletes every item, the draft included.
  void clearScene();

  // Changes no item: the owner re-lays and recomputes them.
  void setPortLayout(PortLayout layout) { _portLayout = layout; }
  [[nodiscard]] PortLayout portLayout() const { return _portLayout; }

  // Told by the view whether it shows the scene below a readable size (see BtNodeItem).
  void setZoomedOut(bool zoomedOut);
  [[nodiscard]] bool isZoomedOut() const { return _zoomedOut; }

  [[nodiscard]] BtNodeItem* nodeAtPosition(QPointF scenePoint) const;
  [[nodiscard]] BtNodeItem* nodeItem(NodeId nodeId) const;
  void setNodeSelected(NodeId nodeId, bool selected);
  void selectNode(NodeId nodeId, bool keepCurrentSelection);
  [[nodiscard]] std::vector<BtNodeItem*> selectedNodes() const;
  [[nodiscard]] std::vector<NodeId> selectedNodeIds() const;
  [[nodiscard]] std::vector<BtConnectionItem*> selectedConnections() const;

  // The bounds of the nodes and their edges: itemsBoundingRect of a tree, without sorting every
  // item first as itemsBoundingRect does. Measured once and kept until a node or edge is added,
  // removed, moved or changes its bounds.
  [[nodiscard]] QRectF treeBoundingRect() const;

  // Each node and each edge but the draft, in no particular order.
  void visitTree(const std::function<void(const BtNodeItem&)>& onNode,
                 const std::function<void(const BtConnectionItem&)>& onEdge) const;

  // Adds a widget shown over the tree, such as a prompt. Below a readable scale a view draws only
  // the nodes, the edges and these.
  QGraphicsProxyWidget* addOverlayWidget(QWidget* widget);
  // Draws those shown, with the painter in scene coordinates.
  void paintOverlays(QPainter* painter);

  // What the shown views show at a readable scale, in scene coordinates.
  [[nodiscard]] std::vector<QRectF> readableViewRects() const;

signals:
  void connectionAttempted(BtGraphics::NodeId outNodeId, BtGraphics::NodeId inNodeId);
  void nodeDropRequested(const QString& modelName, QPointF scenePos);
  void nodeInsertRequested(QPointF scenePos, BtGraphics::NodeId outNodeId);
  void disconnectRequested(BtGraphics::NodeId nodeId, BtGraphics::PortType portType);
  void nodeContextMenu(BtGraphics::NodeId nodeId, QPointF scenePos);
  void connectionContextMenu(BtGraphics::ConnectionId connectionId, QPointF scenePos);
  void nodeSelected(BtGraphics::NodeId nodeId);
  void nodeMoved(BtGraphics::NodeId nodeId);
  void selectionRemoved();
  void connectionAdded();
  void connectionRemoved();
  // Nodes drawn in a view at a readable scale while they wait for their widget (see
  // BtNodeItem::setContentSize), gathered over one event-loop turn, each once.
  void contentRequested(const std::vector<BtGraphics::NodeId>& nodeIds);

protected:
  void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
  void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
  void dragLeaveEvent(QGraphicsSceneDragDropEvent* event) override;
  void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
  friend class BtConnectionItem;
  friend class BtNodeItem;
  friend class BtSceneBatchGuard;

  void startDraft(BtNodeItem* fromItem);
  // Node items register themselves while they are on this scene, so lookups by id never
  // walk all items.
  void registerNode(BtNodeItem* item);
  void unregisterNode(BtNodeItem* item);
  void registerConnection(BtConnectionItem* item);
  void unregisterConnection(BtConnectionItem* item);
  // Called by the items before their bounds change.
  static void forgetTreeBounds(QGraphicsScene* scene);
  void requestContent(NodeId nodeId);
  void emitContentRequests();
  // Switches the item index; a new index is told the scene's rectangle.
  void switchItemIndex(ItemIndexMethod method);
  // While a batch runs: keeps the connection for updateDeferredEndpoints and returns true.
  bool deferEndpoints(BtConnectionItem* connection);
  void updateDeferredEndpoints();

  QPointer<BtConnectionItem> _draftConnection;
  PortLayout _portLayout = PortLayout::Vertical;
  int _batchGuardDepth = 0;
  bool _indexSwitchedOff = false;
  ItemIndexMethod _savedIndexMethod = BspTreeIndex;
  // The rectangle last announced with sceneRectChanged.
  QRectF _announcedRect;
  QMultiHash<NodeId, BtNodeItem*> _nodesById;
  // In a flat list, which the overview walks much faster than the edges of each node.
  std::vector<BtConnectionItem*> _connectionItems;
  bool _zoomedOut = false;
  mutable std::optional<QRectF> _treeBounds;
  std::vector<QPointer<BtConnectionItem>> _deferredEndpoints;
  std::vector<QPointer<QGraphicsProxyWidget>> _overlays;
  std::vector<NodeId> _contentRequests;
  std::unordered_set<NodeId> _requestedContent;
};

} // namespace BtGraphics
