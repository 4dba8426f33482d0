#include "bt_graphics/bt_node_item.h"

#include "bt_graphics/bt_connection_item.h"
#include "bt_graphics/bt_graphics_scene.h"
#include "bt_overview_painter.h"
#include "bt_widget_proxy.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QStyleOptionGraphicsItem>
#include <QWidget>

namespace BtGraphics
{

namespace
{

constexpr double CornerRadius = 3.0;
constexpr double SearchMarkerSize = 18.0;
// Hovered nodes are raised to z 1; items between 0 and this bound count as raised by hovering.
constexpr double RaisedZLimit = 20.0;

BtGraphicsScene* canvasScene(QGraphicsScene* scene)
{
  return qobject_cast<BtGraphicsScene*>(scene);
}

} // namespace

BtNodeItem::BtNodeItem(NodeId nodeId, QGraphicsItem* parent)
  : QGraphicsObject(parent)
  , _nodeId(nodeId)
{
  setFlag(ItemDoesntPropagateOpacityToChildren);
  setFlag(ItemSendsScenePositionChanges);
  setFlag(ItemIsMovable);
  setFlag(ItemIsSelectable);
  setFlag(ItemIsFocusable);
  setCacheMode(DeviceCoordinateCache);
  setAcceptHoverEvents(true);
  setZValue(0);
}

BtNodeItem::~BtNodeItem()
{
  if (QGraphicsScene* current = scene())
  {
    if (BtGraphicsScene* canvas = canvasScene(current))
    {
      canvas->unregisterNode(this);
    }
    // Deleted inside the scene, the proxy would first become a top-level item, and the scene
    // re-sorts all of those each time: clearing a large canvas would be quadratic.
    if (_proxyWidget)
    {
      current->removeItem(_proxyWidget);
    }
  }
  delete _proxyWidget;
}

void BtNodeItem::setStyle(const BtNodeStyle& style)
{
  const BtNodeStyle next = style.sanitized();
  // The bounds depend on these numbers; the scene must hear of a change before it happens.
  if (next.ConnectionPointDiameter != _style.ConnectionPointDiameter ||
      next.HoveredPenWidth != _style.HoveredPenWidth || next.PenWidth != _style.PenWidth)
  {
    prepareBoundsChange();
  }
  _style = next;
  update();
}

void BtNodeItem::prepareBoundsChange()
{
  prepareGeometryChange();
  BtGraphicsScene::forgetTreeBounds(scene());
}

void BtNodeItem::setLocked(bool locked)
{
  _locked = locked;
  if (!_root)
  {
    setFlag(ItemIsMovable, !locked);
    setFlag(ItemIsSelectable, !locked);
    setFlag(ItemIsFocusable, !locked);
  }
  for (BtConnectionItem* connection : connections())
  {
    connection->setLocked(locked);
  }
  update();
}

void BtNodeItem::setRoot(bool root)
{
  _root = root;
  if (root)
  {
    setFlag(ItemIsMovable, false);
    setFlag(ItemIsSelectable, false);
    setFlag(ItemIsFocusable, true);
  }
}

void BtNodeItem::setSearchMatched(bool matched)
{
  _searchMatched = matched;
  update();
}

void BtNodeItem::recomputeGeometry()
{
  prepareBoundsChange();
  if (QWidget* widget = embeddedWidget())
  {
    _geometry.recompute(_hasInputPort, _hasOutputPort, _caption, widget);
  }
  else
  {
    _geometry.recompute(_hasInputPort, _hasOutputPort, _caption, _contentSize);
  }
  if (_proxyWidget)
  {
    _proxyWidget->setPos(_geometry.widgetPosition());
  }
  moveConnections();
}

void BtNodeItem::setEmbeddedWidget(QWidget* widget)
{
  if (!widget)
  {
    return;
  }
  delete _proxyWidget;
  auto* proxy = new BtWidgetProxy(this);
  _proxyWidget = proxy;
  _awaitsContent = false;
  updateCacheMode();
  // Embedded, the widget gets a window of its own that is never shown. Given no icon, that window
  // takes the application's, which a window system such as X is then sent in every size: most of
  // the cost of embedding a widget there.
  QPixmap pixel(1, 1);
  pixel.fill(Qt::transparent);
  widget->setWindowIcon(QIcon(pixel));
  proxy->setWidget(widget);
  proxy->setPreferredWidth(5);
  widget->resize(widget->sizeHint());
  recomputeGeometry();
  if (widget->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag)
  {
    proxy->setMinimumHeight(_geometry.size().height() - _geometry.captionRect().height());
  }
  proxy->setPos(_geometry.widgetPosition());
  proxy->setOpacity(1.0);
  proxy->setFlag(ItemIgnoresParentOpacity);
  updateProxyContents();
  // Shown, the widget repaints its children a turn later, and that repaint then only marks the
  // proxy for the scene's next pass over all of its items. Taken now, this turn's pass takes it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
  QCoreApplication::sendPostedEvents(widget, QEvent::UpdateRequest);
}

QWidget* BtNodeItem::embeddedWidget() const
{
  return _proxyWidget ? _proxyWidget->widget() : nullptr;
}

void BtNodeItem::setContentSize(QSize size)
{
  _contentSize = size;
  if (!_proxyWidget && !_awaitsContent)
  {
    _awaitsContent = true;
    updateCacheMode();
  }
}

void BtNodeItem::removeEmbeddedWidget()
{
  if (!_proxyWidget)
  {
    return;
  }
  if (const QWidget* widget = _proxyWidget->widget())
  {
    _contentSize = widget->size();
  }
  // Taken out of the scene first, for the reason the destructor gives.
  if (QGraphicsScene* current = scene())
  {
    current->removeItem(_proxyWidget);
  }
  delete _proxyWidget;
  _awaitsContent = true;
  updateCacheMode();
  recomputeGeometry();
  update();
}

QPointF BtNodeItem::portScenePosition(PortType port) const
{
  return mapToScene(_geometry.portPosition(port));
}

bool BtNodeItem::checkPortHit(PortType port, QPointF scenePoint) const
{
  return _geometry.checkPortHit(port, mapFromScene(scenePoint));
}

void BtNodeItem::setStatusBorderColor(const QColor& color, double widthFactor)
{
  // A factor that is not positive would give a negative or vanishing pen: keep the plain width.
  const double width = (widthFactor > 0 ? widthFactor : 1.0) * _style.PenWidth;
  // Only the border's width moves the bounds. Each announced change re-indexes the item in the
  // scene, and a monitor recolours thousands of borders with every status map.
  if (!_boundsHoldStatusBorder || width != _statusPenWidth)
  {
    prepareBoundsChange();
  }
  _hasStatusBorder = true;
  _boundsHoldStatusBorder = true;
  _statusBorderColor = color;
  _statusPenWidth = width;
  update();
}

void BtNodeItem::clearStatusBorder()
{
  prepareBoundsChange();
  _hasStatusBorder = false;
  _boundsHoldStatusBorder = false;
  update();
}

void BtNodeItem::hideStatusBorder()
{
  _hasStatusBorder = false;
  update();
}

void BtNodeItem::addConnection(BtConnectionItem* connection)
{
  purgeDeadConnections();
  _connections.append(connection);
}

void BtNodeItem::removeConnection(BtConnectionItem* connection)
{
  _connections.removeIf([connection](const QPointer<BtConnectionItem>& c) { return !c || c == connection; });
}

void BtNodeItem::purgeDeadConnections()
{
  _connections.removeIf([](const QPointer<BtConnectionItem>& c) { return c.isNull(); });
}

BtConnectionItem* BtNodeItem::findConnection(PortType port) const
{
  for (const QPointer<BtConnectionItem>& connection : _connections)
  {
    if (!connection)
    {
      continue;
    }
    const ConnectionId id = connection->connectionId();
    if ((port == PortType::In && id.inNodeId == _nodeId) || (port == PortType::Out && id.outNodeId == _nodeId))
    {
      return connection;
    }
  }
  return nullptr;
}

QList<BtConnectionItem*> BtNodeItem::connections() const
{
  QList<BtConnectionItem*> alive;
  alive.reserve(_connections.size());
  for (const QPointer<BtConnectionItem>& connection : _connections)
  {
    if (connection)
    {
      alive.append(connection);
    }
  }
  return alive;
}

void BtNodeItem::moveConnections()
{
  for (BtConnectionItem* connection : connections())
  {
    connection->updateEndpoints();
  }
}

double BtNodeItem::borderMarginPen() const
{
  return _boundsHoldStatusBorder ? _statusPenWidth * _style.HoveredPenWidth / _style.PenWidth : _style.HoveredPenWidth;
}

QRectF BtNodeItem::boundingRect() const
{
  const int margin = static_cast<int>(1.2 * _style.ConnectionPointDiameter + borderMarginPen());
  const QSize size = _geometry.size();
  if (_geometry.layout() == PortLayout::Horizontal)
  {
    return {-static_cast<double>(margin), 0, size.width() + 2.0 * margin, static_cast<double>(size.height())};
  }
  return {0, -static_cast<double>(margin), static_cast<double>(size.width()), size.height() + 2.0 * margin};
}

QColor BtNodeItem::borderColor() const
{
  if (isSelected())
  {
    return _style.SelectedBoundaryColor;
  }
  return _hasStatusBorder ? _statusBorderColor : _style.NormalBoundaryColor;
}

QPen BtNodeItem::borderPen() const
{
  double width = _hovered ? _style.HoveredPenWidth : _style.PenWidth;
  if (_hasStatusBorder)
  {
    width = _hovered ? _statusPenWidth * _style.HoveredPenWidth / _style.PenWidth : _statusPenWidth;
  }
  return QPen(borderColor(), width, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin);
}

void BtNodeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
  if (BtOverviewPainter::paintsAlone(painter, *this))
  {
    return;
  }
  if (!option->exposedRect.contains(boundingRect()))
  {
    painter->setClipRect(option->exposedRect);
  }
  paintFull(painter);
  // Only a view asks: a picture of the scene is no sight of the node.
  if (_awaitsContent && widget != nullptr)
  {
    if (BtGraphicsScene* canvas = canvasScene(scene()))
    {
      canvas->requestContent(_nodeId);
    }
  }
}

void BtNodeItem::setZoomedOut(bool zoomedOut)
{
  _zoomedOut = zoomedOut;
  updateCacheMode();
  updateProxyContents();
}

void BtNodeItem::updateCacheMode()
{
  // A node waiting for its widget must be drawn, not taken from a cache, each time it comes into
  // sight, so that it asks for the widget then.
  const CacheMode mode = _zoomedOut || _awaitsContent ? NoCache : DeviceCoordinateCache;
  if (cacheMode() != mode)
  {
    setCacheMode(mode);
  }
}

void BtNodeItem::updateProxyContents()
{
  // The proxy draws nothing at such scales, yet the scene would prepare each one for drawing.
  if (_proxyWidget)
  {
    _proxyWidget->setFlag(ItemHasNoContents, _zoomedOut);
  }
}

QBrush BtNodeItem::bodyBrush() const
{
  if (_style.GradientColor0 == _style.GradientColor1 && _style.GradientColor0 == _style.GradientColor2 &&
      _style.GradientColor0 == _style.GradientColor3)
  {
    return _style.GradientColor0;
  }
  QLinearGradient gradient(QPointF(0, 0), QPointF(2, _geometry.size().height()));
  gradient.setColorAt(0.0, _style.GradientColor0);
  gradient.setColorAt(0.1, _style.GradientColor1);
  gradient.setColorAt(0.9, _style.GradientColor2);
  gradient.setColorAt(1.0, _style.GradientColor3);
  return gradient;
}

void BtNodeItem::paintSearchMarker(QPainter* painter) const
{
  painter->save();
  painter->setPen(QPen(_style.WarningColor, borderPen().widthF()));
  painter->setBrush(_style.WarningColor);
  const QPointF corner[] = {{0, 0}, {0, SearchMarkerSize}, {SearchMarkerSize, 0}};
  painter->drawPolygon(corner, 3);
  painter->restore();
}

void BtNodeItem::paintFull(QPainter* painter)
{
  const QSize size = _geometry.size();
  const QRectF body(0, 0, size.width(), size.height());

  painter->setBrush(bodyBrush());
  QPen pen = borderPen();
  painter->setPen(pen);
  painter->drawRoundedRect(body, CornerRadius, CornerRadius);

  if (_style.DashedBoundaryColor.alpha() != 0)
  {
    painter->save();
    const double width = 2 * _style.PenWidth;
    QPen dashed = pen;
    dashed.setWidthF(width);
    dashed.setColor(_style.DashedBoundaryColor);
    dashed.setStyle(Qt::DashLine);
    dashed.setCapStyle(Qt::FlatCap);
    dashed.setDashPattern({4, 3});
    painter->setPen(dashed);
    const double inset = 1.5 * width;
    painter->drawRoundedRect(body.adjusted(inset, inset, -inset, -inset), CornerRadius, CornerRadius);
    painter->restore();
  }

  if (_searchMatched)
  {
    paintSearchMarker(painter);
  }

  painter->setPen(Qt::NoPen);
  painter->setBrush(_style.ConnectionPointColor);
  const double radius = 0.6 * _style.ConnectionPointDiameter;
  if (_hasOutputPort)
  {
    painter->drawEllipse(_geometry.portPosition(PortType::Out), radius, radius);
  }
  if (_hasInputPort)
  {
    painter->drawEllipse(_geometry.portPosition(PortType::In), radius, radius);
  }

  if (!_caption.isEmpty())
  {
    QFont font = painter->font();
    font.setWeight(QFont::Bold);
    painter->setFont(font);
    painter->setPen(_style.FontColor);
    painter->drawText(_geometry.captionPosition(), _caption);
    font.setWeight(QFont::Normal);
    painter->setFont(font);
  }
}

QVariant BtNodeItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
  switch (change)
  {
  case ItemScenePositionHasChanged:
    if (scene())
    {
      BtGraphicsScene::forgetTreeBounds(scene());
      moveConnections();
    }
    break;
  case ItemSceneChange:
    if (BtGraphicsScene* old = canvasScene(scene()))
    {
      old->unregisterNode(this);
    }
    break;
  case ItemSceneHasChanged:
    if (BtGraphicsScene* now = canvasScene(value.value<QGraphicsScene*>()))
    {
      now->registerNode(this);
    }
    break;
  default:
    break;
  }
  return QGraphicsObject::itemChange(change, value);
}

void BtNodeItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
  if (_locked)
  {
    // Left to the view, which pans the canvas instead.
    event->ignore();
    return;
  }
  for (const PortType port : {PortType::In, PortType::Out})
  {
    if (_geometry.checkPortHit(port, event->pos()))
    {
      if (BtGraphicsScene* scene = canvasScene(this->scene()))
      {
        scene->handlePortPress(this, port);
        return;
      }
    }
  }
  if (event->buttons() == event->button())
  {
    _pressPos = event->scenePos();
  }
  QGraphicsObject::mousePressEvent(event);
  if (isSelected())
  {
    emit selected(_nodeId);
  }
}

void BtNodeItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
  if (_locked)
  {
    return;
  }
  if (!isSelected())
  {
    if (!(event->modifiers() & Qt::ControlModifier) && scene())
    {
      scene()->clearSelection();
    }
    setSelected(true);
    emit selected(_nodeId);
  }
  QGraphicsObject::mouseMoveEvent(event);
  event->accept();
  if (QGraphicsScene* scene = this->scene())
  {
    scene->setSceneRect(scene->sceneRect().united(mapToScene(boundingRect()).boundingRect()));
  }
}

void BtNodeItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
  if (_locked)
  {
    return;
  }
  // QPointF compares fuzzily.
  if (event->scenePos() != _pressPos)
  {
    emit moved(_nodeId, scenePos());
    if (event->buttons() == Qt::NoButton)
    {
      _pressPos = event->scenePos();
    }
  }
  QGraphicsObject::mouseReleaseEvent(event);
  moveConnections();
  if (isSelected())
  {
    emit selected(_nodeId);
  }
  emit clicked(_nodeId);
}

void BtNodeItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
  for (QGraphicsItem* other : collidingItems(Qt::IntersectsItemShape))
  {
    if (other->zValue() > 0 && other->zValue() < RaisedZLimit)
    {
      other->setZValue(0);
    }
  }
  setZValue(1);
  _hovered = true;
  update();
  emit hovered(_nodeId, event->screenPos());
  event->accept();
}

void BtNodeItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
  setZValue(0);
  _hovered = false;
  update();
  emit hoverLeft(_nodeId);
  event->accept();
}

void BtNodeItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
  event->accept();
}

void BtNodeItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
  // A double click is a press: a locked node ignores it like any other.
  if (_locked)
  {
    event->ignore();
    return;
  }
  QGraphicsObject::mouseDoubleClickEvent(event);
  emit doubleClicked(_nodeId);
}

void BtNodeItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
  if (_locked || _root)
  {
    event->ignore();
    return;
  }
  emit contextMenuRequested(_nodeId, event->scenePos());
}

} // namespace BtGraphics
