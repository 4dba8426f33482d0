/*
 * Keeps the nodes and edges of the canvas findable and turns gestures on them into signals,
 * leaving changes of the tree to the receivers. The register and unregister methods maintain the
 * node table and the edge list and drop the cached tree bounds, which are measured again on
 * demand. Port gestures and content requests are announced on a later turn of the event loop,
 * since receivers may delete the very items that caused them. During a batch, edges are collected
 * and their end points updated once at its end.
 */
#include "bt_graphics/bt_graphics_scene.h"

#include "bt_graphics/bt_connection_item.h"
#include "bt_graphics/bt_node_item.h"
#include "bt_overview_painter.h"

#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsView>
#include <QMimeData>
#include <QStyleOptionGraphicsItem>

#include <utility>

namespace BtGraphics
{

BtGraphicsScene::BtGraphicsScene(QObject* parent)
  : QGraphicsScene(parent)
{
  // Remembers the rectangle last announced, which switchItemIndex repeats to a new index.
  connect(this, &QGraphicsScene::sceneRectChanged, this, [this](const QRectF& rect) { _announcedRect = rect; });
}

BtGraphicsScene::~BtGraphicsScene()
{
  // Delete the items while this is still a canvas scene, so that they unregister cleanly.
  clearScene();
}

// An Out port starts a new edge, an In port picks up the edge that enters it. An In port without
// an edge does nothing.
void BtGraphicsScene::handlePortPress(BtNodeItem* nodeItem, PortType portType)
{
  if (!nodeItem)
  {
    return;
  }
  if (portType == PortType::Out)
  {
    startDraft(nodeItem);
    return;
  }
  if (portType != PortType::In)
  {
    return;
  }
  BtConnectionItem* entering = nodeItem->findConnection(PortType::In);
  if (!entering)
  {
    return;
  }
  // The user picks up the lower end of the edge: the owner removes it on a later turn, and the
  // draft lets the user drop it on another node.
  const NodeId child = nodeItem->nodeId();
  // Only the id is captured, because the node item may be gone when the call runs.
  QMetaObject::invokeMethod(
    this, [this, child] { emit disconnectRequested(child, PortType::In); }, Qt::QueuedConnection);
  if (BtNodeItem* parent = entering->sourceNode())
  {
    startDraft(parent);
  }
}

// Dropping the previous draft first keeps at most one alive. The item must be in the scene before
// grabMouse, which then sends it the moves and the release.
void BtGraphicsScene::startDraft(BtNodeItem* fromItem)
{
  resetDraftConnection();
  auto* draft = new BtConnectionItem(fromItem->nodeId(), PortType::Out, fromItem);
  addItem(draft);
  draft->grabMouse();
  _draftConnection = draft;
}

// A release on an In port asks for a connection; a release elsewhere, even on the body of a node,
// asks for a new node there. From node 3 to the In port of node 8 this emits
// connectionAttempted(3, 8), over bare canvas nodeInsertRequested with the point and 3.
void BtGraphicsScene::finishDraftConnection(QPointF scenePoint)
{
  if (!_draftConnection)
  {
    return;
  }
  // Read before the reset below, which clears the pointer.
  const NodeId from = _draftConnection->connectionId().outNodeId;
  BtNodeItem* target = nodeAtPosition(scenePoint);
  // Remove the draft before anyone hears of the gesture: receivers may rebuild the scene.
  resetDraftConnection();
  if (target && target->checkPortHit(PortType::In, scenePoint))
  {
    const NodeId to = target->nodeId();
    QMetaObject::invokeMethod(
      this, [this, from, to] { emit connectionAttempted(from, to); }, Qt::QueuedConnection);
    return;
  }
  if (from != InvalidNodeId)
  {
    QMetaObject::invokeMethod(
      this, [this, scenePoint, from] { emit nodeInsertRequested(scenePoint, from); }, Qt::QueuedConnection);
  }
}

BtConnectionItem* BtGraphicsScene::draftConnection() const
{
  return _draftConnection;
}

// Often runs inside the draft's own release handler, so the item leaves the scene at once but is
// deleted only later.
void BtGraphicsScene::resetDraftConnection()
{
  if (!_draftConnection)
  {
    return;
  }
  BtConnectionItem* draft = _draftConnection;
  _draftConnection = nullptr;
  removeItem(draft);
  draft->deleteLater();
}

void BtGraphicsScene::clearScene()
{
  // clear() deletes the draft along with all other items, so the pointer must not outlive it.
  _draftConnection = nullptr;
  clearSelection();
  clear();
}

// Looks from the top down and passes over other kinds of items, so a node is found even where an
// edge or overlay covers it.
BtNodeItem* BtGraphicsScene::nodeAtPosition(QPointF scenePoint) const
{
  for (QGraphicsItem* item : items(scenePoint, Qt::IntersectsItemShape, Qt::DescendingOrder))
  {
    if (item->type() == BtNodeItem::Type)
    {
      return static_cast<BtNodeItem*>(item);
    }
  }
  return nullptr;
}

BtNodeItem* BtGraphicsScene::nodeItem(NodeId nodeId) const
{
  const auto first = _nodesById.constFind(nodeId);
  if (first == _nodesById.cend())
  {
    return nullptr;
  }
  // The table may hold one id several times. The common single entry is answered from it directly;
  // only duplicates pay for a walk over all items in stacking order.
  if (_nodesById.count(nodeId) == 1)
  {
    return first.value();
  }
  // Several items share the id: the topmost one counts.
  for (QGraphicsItem* item : items(Qt::DescendingOrder))
  {
    if (item->type() == BtNodeItem::Type && static_cast<BtNodeItem*>(item)->nodeId() == nodeId)
    {
      return static_cast<BtNodeItem*>(item);
    }
  }
  return nullptr;
}

void BtGraphicsScene::setNodeSelected(NodeId nodeId, bool selected)
{
  if (BtNodeItem* item = nodeItem(nodeId))
  {
    item->setSelected(selected);
  }
}

void BtGraphicsScene::selectNode(NodeId nodeId, bool keepCurrentSelection)
{
  BtNodeItem* item = nodeItem(nodeId);
  if (!item)
  {
    return;
  }
  // Leaves a selection alone that is already as asked, which spares listeners a clearing followed
  // by the same selection. If node 4 is selected along with others and they are not to be kept,
  // the code goes on to clear them.
  if (item->isSelected() && (keepCurrentSelection || selectedItems().size() == 1))
  {
    return;
  }
  if (!keepCurrentSelection)
  {
    clearSelection();
  }
  item->setSelected(true);
}

// The order is that of selectedItems(), which Qt leaves unspecified.
std::vector<BtNodeItem*> BtGraphicsScene::selectedNodes() const
{
  std::vector<BtNodeItem*> nodes;
  for (QGraphicsItem* item : selectedItems())
  {
    if (item->type() == BtNodeItem::Type)
    {
      nodes.push_back(static_cast<BtNodeItem*>(item));
    }
  }
  return nodes;
}

std::vector<NodeId> BtGraphicsScene::selectedNodeIds() const
{
  std::vector<NodeId> ids;
  for (const BtNodeItem* item : selectedNodes())
  {
    ids.push_back(item->nodeId());
  }
  return ids;
}

std::vector<BtConnectionItem*> BtGraphicsScene::selectedConnections() const
{
  std::vector<BtConnectionItem*> connections;
  for (QGraphicsItem* item : selectedItems())
  {
    if (item->type() == BtConnectionItem::Type)
    {
      connections.push_back(static_cast<BtConnectionItem*>(item));
    }
  }
  return connections;
}

// The view calls this at every paint, so an unchanged state must cost nothing. Nodes added later
// receive the state in registerNode.
void BtGraphicsScene::setZoomedOut(bool zoomedOut)
{
  if (zoomedOut == _zoomedOut)
  {
    return;
  }
  _zoomedOut = zoomedOut;
  for (BtNodeItem* item : std::as_const(_nodesById))
  {
    item->setZoomedOut(zoomedOut);
  }
}

// An empty optional means not measured yet, while an empty tree is cached as a null rectangle.
// Drafts and overlays do not count.
QRectF BtGraphicsScene::treeBoundingRect() const
{
  if (!_treeBounds)
  {
    QRectF bounds;
    visitTree([&bounds](const BtNodeItem& node) { bounds |= node.sceneBoundingRect(); },
              [&bounds](const BtConnectionItem& connection) { bounds |= connection.sceneBoundingRect(); });
    _treeBounds = bounds;
  }
  return *_treeBounds;
}

// Visits nodes first, then edges without the draft. The containers are walked directly, so
// callbacks must not add or remove items.
void BtGraphicsScene::visitTree(const std::function<void(const BtNodeItem&)>& onNode,
                                const std::function<void(const BtConnectionItem&)>& onEdge) const
{
  for (const BtNodeItem* node : _nodesById)
  {
    onNode(*node);
  }
  for (const BtConnectionItem* connection : _connectionItems)
  {
    if (!connection->isDraft())
    {
      onEdge(*connection);
    }
  }
}

// Overlays deleted meanwhile leave null pointers behind; they are swept out here so that the list
// does not keep growing.
QGraphicsProxyWidget* BtGraphicsScene::addOverlayWidget(QWidget* widget)
{
  std::erase_if(_overlays, [](const QPointer<QGraphicsProxyWidget>& overlay) { return overlay.isNull(); });
  QGraphicsProxyWidget* proxy = addWidget(widget);
  _overlays.emplace_back(proxy);
  return proxy;
}

// For a view that draws the tree itself and so bypasses Qt's painting of items. Hidden overlays
// and those moved to another scene are skipped.
void BtGraphicsScene::paintOverlays(QPainter* painter)
{
  std::vector<QGraphicsItem*> shown;
  for (const QPointer<QGraphicsProxyWidget>& overlay : _overlays)
  {
    if (overlay && overlay->isVisible() && overlay->scene() == this)
    {
      shown.push_back(overlay);
    }
  }
  if (!shown.empty())
  {
    // The scene works out the options itself.
    std::vector<QStyleOptionGraphicsItem> options(shown.size());
    drawItems(painter, static_cast<int>(shown.size()), shown.data(), options.data(), nullptr);
  }
}

// Accepts any scene, also null or a plain one, and only discards the measure, so calling it for
// each of many moves is cheap.
void BtGraphicsScene::forgetTreeBounds(QGraphicsScene* scene)
{
  if (auto* canvas = qobject_cast<BtGraphicsScene*>(scene))
  {
    canvas->_treeBounds.reset();
  }
}

std::vector<QRectF> BtGraphicsScene::readableViewRects() const
{
  std::vector<QRectF> rects;
  for (const QGraphicsView* view : views())
  {
    // A view inside a window shows only what its parents leave uncovered.
    const QRect shown = view->viewport()->visibleRegion().boundingRect();
    // Views that show nothing or only the overview contribute no rectangle.
    if (!shown.isEmpty() && !BtOverviewPainter::applies(view->transform()))
    {
      rects.push_back(view->mapToScene(shown).boundingRect());
    }
  }
  return rects;
}

// Gathers requests into one signal: ids 5, 9 and 5 again lead to a single queued call and one
// contentRequested with 5 and 9.
void BtGraphicsScene::requestContent(NodeId nodeId)
{
  if (!_requestedContent.insert(nodeId).second)
  {
    return;
  }
  // Tested before the id is added: only the first request of a batch finds the list empty and
  // queues the call.
  if (_contentRequests.empty())
  {
    // Asked from inside a paint: the owner makes the widgets after it, on a later turn.
    QMetaObject::invokeMethod(this, &BtGraphicsScene::emitContentRequests, Qt::QueuedConnection);
  }
  _contentRequests.push_back(nodeId);
}

void BtGraphicsScene::emitContentRequests()
{
  // Both containers are emptied before the signal, so a request made by a receiver opens a new
  // batch and queues its own call.
  const std::vector<NodeId> requests = std::exchange(_contentRequests, {});
  _requestedContent.clear();
  if (!requests.empty())
  {
    emit contentRequested(requests);
  }
}

void BtGraphicsScene::switchItemIndex(ItemIndexMethod method)
{
  setItemIndexMethod(method);
  // A new index learns the scene's rectangle only when it changes. Without it, the tree index
  // files every item in one cell and each lookup, such as the items a paint draws, walks them all.
  if (method == BspTreeIndex)
  {
    emit sceneRectChanged(_announcedRect);
  }
}

// True tells the caller to leave the path alone for now. The flag keeps an edge from being listed
// twice, however often its two nodes move in the batch.
bool BtGraphicsScene::deferEndpoints(BtConnectionItem* connection)
{
  if (_batchGuardDepth == 0)
  {
    return false;
  }
  if (!connection->_endpointsDeferred)
  {
    connection->_endpointsDeferred = true;
    _deferredEndpoints.emplace_back(connection);
  }
  return true;
}

// Needs the guard depth back at zero, or updateEndpoints would only defer again. Edges deleted in
// the meantime are null here, and those that left the scene are merely unmarked.
void BtGraphicsScene::updateDeferredEndpoints()
{
  for (const QPointer<BtConnectionItem>& connection : std::exchange(_deferredEndpoints, {}))
  {
    if (connection)
    {
      connection->_endpointsDeferred = false;
      if (connection->scene() == this)
      {
        connection->updateEndpoints();
      }
    }
  }
}

// The node is filed under its current id, and unregisterNode looks under the id it has then, so
// the id must not change in between.
void BtGraphicsScene::registerNode(BtNodeItem* item)
{
  _treeBounds.reset();
  _nodesById.insert(item->nodeId(), item);
  item->setZoomedOut(_zoomedOut);
}

void BtGraphicsScene::unregisterNode(BtNodeItem* item)
{
  _treeBounds.reset();
  _nodesById.remove(item->nodeId(), item);
}

void BtGraphicsScene::registerConnection(BtConnectionItem* item)
{
  _treeBounds.reset();
  // The edge remembers its place in the list, which lets unregisterConnection find it without a
  // search.
  item->_sceneIndex = _connectionItems.size();
  _connectionItems.push_back(item);
}

// Fills the gap with the last edge instead of shifting the rest: removing b from [a, b, c, d]
// gives [a, d, c], with d now at index 1. The last edge simply replaces itself. The item must be
// registered, and the order of the list is not kept.
void BtGraphicsScene::unregisterConnection(BtConnectionItem* item)
{
  _treeBounds.reset();
  BtConnectionItem* last = _connectionItems.back();
  _connectionItems[item->_sceneIndex] = last;
  last->_sceneIndex = item->_sceneIndex;
  _connectionItems.pop_back();
}

namespace
{

bool carriesModelName(const QGraphicsSceneDragDropEvent* event)
{
  return event->mimeData() && event->mimeData()->hasFormat(BtGraphicsScene::ModelNameMimeType);
}

} // namespace

void BtGraphicsScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
  if (carriesModelName(event))
  {
    event->acceptProposedAction();
    event->accept();
  }
  else
  {
    event->ignore();
  }
}

// Repeats the test at each move; the base class would instead look for an item under the pointer
// that takes drops.
void BtGraphicsScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
  dragEnterEvent(event);
}

void BtGraphicsScene::dragLeaveEvent(QGraphicsSceneDragDropEvent* event)
{
  event->accept();
}

void BtGraphicsScene::dropEvent(QGraphicsSceneDragDropEvent* event)
{
  if (!carriesModelName(event))
  {
    event->ignore();
    return;
  }
  const QString name = QString::fromUtf8(event->mimeData()->data(ModelNameMimeType));
  // Sent directly, not queued, and the name is passed on unchecked; adding a node is up to the
  // receiver.
  emit nodeDropRequested(name, event->scenePos());
  event->acceptProposedAction();
  event->accept();
}

} // namespace BtGraphics
