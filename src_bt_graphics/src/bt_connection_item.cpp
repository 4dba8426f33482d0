/*
 * Draws one edge of the tree, either bound to two nodes or as a draft whose loose end follows the
 * pointer. New end points arrive through updateEndpoints or setLooseEndPosition, which announce
 * the change of bounds, store the points and call updatePath. That caches a polyline, from which
 * painting, hit tests and bounds are taken, and a curve for the overview. The item joins and
 * leaves the scene's list of edges through itemChange, and a destroyed edge leaves it through the
 * destructor.
 */
#include "bt_graphics/bt_connection_item.h"

#include "bt_graphics/bt_graphics_scene.h"
#include "bt_graphics/bt_node_item.h"
#include "bt_overview_painter.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPen>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace BtGraphics
{

namespace
{

// Clicks within half this width of the line hit the edge.
constexpr double ShapeWidth = 10.0;
// Below this ratio of the minor to the major extent an edge is drawn straight.
constexpr double StraightRatio = 0.02;
// Limits for the distance from an end to its control point: the lower one keeps short edges
// visibly bent, the upper one stops long edges from bulging ever further.
constexpr double MinControlOffset = 40.0;
constexpr double MaxControlOffset = 200.0;
// Device pixels that antialiasing may colour beyond a line's edge.
constexpr double SmoothingPixels = 2.0;

} // namespace

// Without a parent item there is no scene yet, so updateEndpoints runs at once and assumes the
// vertical layout. A later call redraws the path if the scene's layout turns out to differ.
BtConnectionItem::BtConnectionItem(ConnectionId connectionId, BtNodeItem* parentNode, BtNodeItem* childNode,
                                   QGraphicsItem* parent)
  : QGraphicsObject(parent)
  , _connId(connectionId)
  , _sourceNode(parentNode)
  , _targetNode(childNode)
{
  setFlag(ItemIsMovable);
  setFlag(ItemIsFocusable);
  setFlag(ItemIsSelectable);
  // A selected edge moves with the nodes dragged along with it.
  setFlag(ItemSendsGeometryChanges);
  setAcceptHoverEvents(true);
  // Paints learn which part of the edge they show: an edge may cross the whole tree.
  setFlag(ItemUsesExtendedStyleOption);
  setZValue(-1);
  updateEndpoints();
}

// A draft knows only the pressed end; the other id stays InvalidNodeId. Pressing the Out port of
// node 7 gives {7, InvalidNodeId} and makes In the port still to be found.
BtConnectionItem::BtConnectionItem(NodeId startNode, PortType pressedPort, BtNodeItem* startItem,
                                   QGraphicsItem* parent)
  : QGraphicsObject(parent)
  , _connId(pressedPort == PortType::Out ? ConnectionId{startNode, InvalidNodeId}
                                         : ConnectionId{InvalidNodeId, startNode})
  , _sourceNode(startItem)
  , _isDraft(true)
  , _requiredPort(oppositePort(pressedPort))
{
  setFlag(ItemIsMovable);
  setFlag(ItemIsFocusable);
  setAcceptHoverEvents(true);
  setZValue(-1);
  if (startItem)
  {
    // The pressed end gets its place from the item's position; setLooseEndPosition then moves only
    // the other end.
    setPos(startItem->portScenePosition(pressedPort));
  }
  updatePath();
}

// An edge removed earlier has no scene any more and was unregistered by itemChange, so it is not
// taken off the list twice. Either node may be null, as a draft's target is.
BtConnectionItem::~BtConnectionItem()
{
  if (auto* canvas = qobject_cast<BtGraphicsScene*>(scene()))
  {
    canvas->unregisterConnection(this);
  }
  for (BtNodeItem* node : {_sourceNode.data(), _targetNode.data()})
  {
    if (node)
    {
      node->removeConnection(this);
    }
  }
}

// Must run before anything boundingRect reads is changed, because the scene's index still needs
// the old bounds to find the item. The cached bounds of the whole tree go stale at the same
// moment.
void BtConnectionItem::prepareBoundsChange()
{
  prepareGeometryChange();
  BtGraphicsScene::forgetTreeBounds(scene());
}

// The bounds depend on PointDiameter, so even a mere change of style has to announce them. The
// path itself does not depend on the style and is kept.
void BtConnectionItem::setStyle(const BtConnectionStyle& style)
{
  prepareBoundsChange();
  _style = style.sanitized();
  update();
}

// Clearing the selectable flag also deselects the edge, and contextMenuEvent takes the missing
// flag as a reason to ignore the menu.
void BtConnectionItem::setLocked(bool locked)
{
  _locked = locked;
  setFlag(ItemIsMovable, !locked);
  setFlag(ItemIsFocusable, !locked);
  setFlag(ItemIsSelectable, !locked);
}

void BtConnectionItem::setOverrideColor(const QColor& color)
{
  _hasOverrideColor = true;
  _overrideColor = color;
  update();
}

void BtConnectionItem::clearOverrideColor()
{
  _hasOverrideColor = false;
  update();
}

void BtConnectionItem::updateEndpoints()
{
  // Nodes move many times in a batch (a tree laid out, then arranged); the path is drawn once.
  if (auto* canvas = qobject_cast<BtGraphicsScene*>(scene()); canvas != nullptr && canvas->deferEndpoints(this))
  {
    return;
  }
  // Ports are given in scene coordinates, the path in the item's own. An end without a node keeps
  // its last point, which leaves a draft's loose end where the pointer put it.
  const QPointF outPoint = _sourceNode ? mapFromScene(_sourceNode->portScenePosition(PortType::Out)) : _outPoint;
  const QPointF inPoint = _targetNode ? mapFromScene(_targetNode->portScenePosition(PortType::In)) : _inPoint;
  // A node recomputed to the same ports leaves its edges as they are: the scene's index files an
  // edge again at each change of its bounds, and an edge may reach across the whole tree.
  if (_pathLayout == sceneLayout() && outPoint == _outPoint && inPoint == _inPoint)
  {
    return;
  }
  prepareBoundsChange();
  _outPoint = outPoint;
  _inPoint = inPoint;
  updatePath();
  update();
}

// The required port names the loose end: a draft pulled from an Out port looks for an In port, so
// _inPoint moves.
void BtConnectionItem::setLooseEndPosition(QPointF scenePoint)
{
  prepareBoundsChange();
  const QPointF local = mapFromScene(scenePoint);
  if (_requiredPort == PortType::In)
  {
    _inPoint = local;
  }
  else
  {
    _outPoint = local;
  }
  updatePath();
  update();
}

PortLayout BtConnectionItem::sceneLayout() const
{
  const auto* canvas = qobject_cast<const BtGraphicsScene*>(scene());
  return canvas ? canvas->portLayout() : PortLayout::Vertical;
}

// Replaces the path that boundingRect measures, so an item already in a scene needs
// prepareBoundsChange first.
void BtConnectionItem::updatePath()
{
  _pathLayout = sceneLayout();
  QPainterPath path(_outPoint);
  const double dx = std::abs(_inPoint.x() - _outPoint.x());
  const double dy = std::abs(_inPoint.y() - _outPoint.y());
  // With dx 500 the threshold is 10: a dy of 8 gives a straight line, a dy of 20 a curve.
  // Coinciding ends fail both strict comparisons and take the curve branch.
  if (StraightRatio * dx > dy || StraightRatio * dy > dx)
  {
    path.lineTo(_inPoint);
    _overviewPath = path;
  }
  else
  {
    const auto [c1, c2] = controlPoints(sceneLayout());
    // The path already starts at _outPoint, so sampling begins at the first step; the last one has
    // t = 1 and lands exactly on _inPoint. Straight pieces let partNear pick out those it needs.
    for (int i = 1; i <= CurveSegments; ++i)
    {
      path.lineTo(cubicBezier(_outPoint, c1, c2, _inPoint, static_cast<double>(i) / CurveSegments));
    }
    _overviewPath = QPainterPath(_outPoint);
    _overviewPath.cubicTo(c1, c2, _inPoint);
  }
  _cachedPath = path;
  _overviewBounds = _overviewPath.boundingRect();
}

// Control points leave each end along the layout's axis. Vertically, from y 0 to y 200, the offset
// is 200 * 0.4 = 80 and they lie at y 80 and 120. Backward, from 0 to -150, the full 150 counts
// and they lie at 150 and -300, which makes the loop.
std::pair<QPointF, QPointF> BtConnectionItem::controlPoints(PortLayout layout) const
{
  const bool horizontal = layout == PortLayout::Horizontal;
  const double d = horizontal ? _inPoint.x() - _outPoint.x() : _inPoint.y() - _outPoint.y();
  // A backward edge bulges more.
  const double factor = d > 0 ? 0.4 : 1.0;
  const double offset = std::clamp(std::abs(d) * factor, MinControlOffset, MaxControlOffset);
  if (horizontal)
  {
    return {{_outPoint.x() + offset, _outPoint.y()}, {_inPoint.x() - offset, _inPoint.y()}};
  }
  return {{_outPoint.x(), _outPoint.y() + offset}, {_inPoint.x(), _inPoint.y() - offset}};
}

QPointF BtConnectionItem::cubicBezier(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double t)
{
  const double u = 1 - t;
  return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

// Leaves one diameter to the left and top and two to the right and bottom, which covers the end
// dots of half a diameter. With a diameter of 10, a path from (0, 0) to (100, 50) gives (-10, -10)
// with size 130 by 80.
QRectF BtConnectionItem::boundingRect() const
{
  const double d = _style.PointDiameter;
  const QRectF r = _cachedPath.boundingRect();
  return {r.x() - d, r.y() - d, r.width() + 3 * d, r.height() + 3 * d};
}

// Returns the runs of segments that come near the rectangle, in item coordinates. Neighbouring
// segments stay in one subpath, so their joins look as they do in the whole path; a new subpath
// starts only after a gap.
QPainterPath BtConnectionItem::partNear(const QRectF& rect, const QTransform& toDevice) const
{
  // A draft's dashes would start anew in each piece.
  if (_isDraft)
  {
    return _cachedPath;
  }
  // Far enough that no cap, join or smoothed pixel of a piece left out reaches the rectangle.
  const double margin =
    2 * _style.LineWidth + SmoothingPixels / QStyleOptionGraphicsItem::levelOfDetailFromTransform(toDevice);
  QPainterPath part;
  bool open = false;
  for (int i = 1; i < _cachedPath.elementCount(); ++i)
  {
    const QPointF from = _cachedPath.elementAt(i - 1);
    const QPointF to = _cachedPath.elementAt(i);
    // Segments running left or up have negative sizes, hence normalized(). The margin also gives
    // exactly horizontal or vertical ones an area, without which intersects() would be false.
    const bool near = QRectF(from, to).normalized().adjusted(-margin, -margin, margin, margin).intersects(rect);
    if (near && !open)
    {
      part.moveTo(from);
    }
    if (near)
    {
      part.lineTo(to);
    }
    open = near;
  }
  return part;
}

QPainterPath BtConnectionItem::shape() const
{
  QPainterPathStroker stroker;
  stroker.setWidth(ShapeWidth);
  return stroker.createStroke(_cachedPath);
}

// Selection wins over hovering; with neither there is no halo. The width is cut to a whole number,
// so a line width of 2.5 gives a halo of 5 around a line of 2.
std::optional<QPen> BtConnectionItem::haloPen() const
{
  const bool isSelected = this->isSelected();
  if (!_hovered && !isSelected)
  {
    return std::nullopt;
  }
  QPen halo(isSelected ? _style.SelectedHaloColor : _style.HoveredColor);
  halo.setWidth(static_cast<int>(2 * _style.LineWidth));
  return halo;
}

// Order of precedence: draft, selected, override colour, normal colour. An override therefore
// stays hidden while the edge is selected.
QPen BtConnectionItem::linePen() const
{
  if (_isDraft)
  {
    QPen line(_style.ConstructionColor);
    line.setStyle(Qt::DashLine);
    line.setWidth(static_cast<int>(_style.ConstructionLineWidth));
    return line;
  }
  QPen line(isSelected() ? _style.SelectedColor : (_hasOverrideColor ? _overrideColor : _style.NormalColor));
  line.setWidth(static_cast<int>(_style.LineWidth));
  return line;
}

void BtConnectionItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
  if (!scene())
  {
    return;
  }
  if (BtOverviewPainter::paintsAlone(painter, *this))
  {
    return;
  }
  // exposedRect is narrower than the bounds only because of ItemUsesExtendedStyleOption. When all
  // of the edge is exposed, the cached path is used without searching it.
  const QPainterPath drawn = option->exposedRect.contains(boundingRect())
                                 ? _cachedPath
                                 : partNear(option->exposedRect, painter->worldTransform());
  painter->setBrush(Qt::NoBrush);
  // The halo goes first, so that the narrower line on top leaves it showing on both sides.
  if (const std::optional<QPen> halo = haloPen())
  {
    painter->setPen(*halo);
    painter->drawPath(drawn);
  }
  painter->setPen(linePen());
  painter->drawPath(drawn);

  painter->setPen(_style.ConstructionColor);
  painter->setBrush(_style.ConstructionColor);
  const double radius = 0.5 * _style.PointDiameter;
  painter->drawEllipse(_outPoint, radius, radius);
  painter->drawEllipse(_inPoint, radius, radius);
}

QVariant BtConnectionItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
  switch (change)
  {
  case ItemPositionHasChanged:
    BtGraphicsScene::forgetTreeBounds(scene());
    break;
  // At this point scene() is still the old scene, the one whose list holds the edge; the new scene
  // is known to it only at ItemSceneHasChanged.
  case ItemSceneChange:
    if (auto* old = qobject_cast<BtGraphicsScene*>(scene()))
    {
      old->unregisterConnection(this);
    }
    break;
  case ItemSceneHasChanged:
    // The value is null when the item was merely removed, and then nothing is registered.
    if (auto* now = qobject_cast<BtGraphicsScene*>(value.value<QGraphicsScene*>()))
    {
      now->registerConnection(this);
    }
    break;
  default:
    break;
  }
  return QGraphicsObject::itemChange(change, value);
}

void BtConnectionItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
  QGraphicsObject::mousePressEvent(event);
}

void BtConnectionItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
  // Real edges follow their nodes and cannot be dragged.
  if (!_isDraft)
  {
    return;
  }
  prepareBoundsChange();
  if (_requiredPort != PortType::None)
  {
    setLooseEndPosition(event->scenePos());
  }
  update();
  event->accept();
}

void BtConnectionItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
  QGraphicsObject::mouseReleaseEvent(event);
  // startDraft gave the draft the mouse explicitly, and such a grab lasts until it is given back.
  ungrabMouse();
  event->accept();
  if (_isDraft)
  {
    if (auto* canvas = qobject_cast<BtGraphicsScene*>(scene()))
    {
      // Comes last because it takes this draft out of the scene. The object itself survives the
      // call, as its deletion is left to deleteLater.
      canvas->finishDraftConnection(event->scenePos());
    }
  }
}

void BtConnectionItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
  _hovered = true;
  update();
  event->accept();
}

void BtConnectionItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
  _hovered = false;
  update();
  event->accept();
}

void BtConnectionItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
  // Locked edges and drafts have no menu; ignoring the event lets an item below receive it.
  if (!(flags() & ItemIsSelectable) || _connId.outNodeId == InvalidNodeId || _connId.inNodeId == InvalidNodeId)
  {
    event->ignore();
    return;
  }
  emit contextMenuRequested(_connId, event->scenePos());
}

} // namespace BtGraphics
