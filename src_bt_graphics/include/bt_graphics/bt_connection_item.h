#pragma once

#include "bt_graphics/bt_connection_style.h"
#include "bt_graphics/bt_types.h"

#include <QColor>
#include <QGraphicsObject>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QTransform>

#include <cstddef>
#include <optional>
#include <utility>

namespace BtGraphics
{

class BtNodeItem;

// One parent-child edge from the parent's Out port to the child's In port, or the draft that
// follows the pointer while the user draws a new edge.
class BtConnectionItem : public QGraphicsObject
{
  Q_OBJECT

public:
  enum
  {
    Type = UserType + 2
  };

  // Segments of a curved edge.
  static constexpr int CurveSegments = 30;
  // On an overview, an edge whose on-screen width and height add up to less than this is drawn
  // straight.
  static constexpr double StraightOverviewPixels = 12.0;

  // A real edge between two node items.
  BtConnectionItem(ConnectionId connectionId, BtNodeItem* parentNode, BtNodeItem* childNode,
                   QGraphicsItem* parent = nullptr);
  // A draft starting at the given port of startItem; its loose end seeks the opposite port.
  BtConnectionItem(NodeId startNode, PortType pressedPort, BtNodeItem* startItem, QGraphicsItem* parent = nullptr);
  ~BtConnectionItem() override;

  [[nodiscard]] ConnectionId connectionId() const { return _connId; }
  [[nodiscard]] bool isDraft() const { return _isDraft; }
  [[nodiscard]] BtNodeItem* sourceNode() const { return _sourceNode; }
  [[nodiscard]] BtNodeItem* targetNode() const { return _targetNode; }

  void setStyle(const BtConnectionStyle& style);
  [[nodiscard]] const BtConnectionStyle& style() const { return _style; }
  void setLocked(bool locked);
  [[nodiscard]] bool isLocked() const { return _locked; }
  [[nodiscard]] bool isHovered() const { return _hovered; }
  void setOverrideColor(const QColor& color);
  void clearOverrideColor();

  [[nodiscard]] QPointF outPoint() const { return _outPoint; }
  [[nodiscard]] QPointF inPoint() const { return _inPoint; }
  [[nodiscard]] const QPainterPath& path() const { return _cachedPath; }
  // The same edge as one true curve, which the painter flattens to as few segments as the scale
  // needs: drawn instead on overviews, where each segment of path() costs as much as a pixel.
  [[nodiscard]] const QPainterPath& overviewPath() const { return _overviewPath; }
  [[nodiscard]] const QRectF& overviewBoundingRect() const { return _overviewBounds; }
  // The halo around a hovered or selected edge, drawn below its line.
  [[nodiscard]] std::optional<QPen> haloPen() const;
  [[nodiscard]] QPen linePen() const;

  void updateEndpoints();
  void setLooseEndPosition(QPointF scenePoint);
  void updatePath();
  [[nodiscard]] std::pair<QPointF, QPointF> controlPoints(PortLayout layout) const;
  [[nodiscard]] static QPointF cubicBezier(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double t);

  [[nodiscard]] int type() const override { return Type; }
  [[nodiscard]] QRectF boundingRect() const override;
  [[nodiscard]] QPainterPath shape() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
  void contextMenuRequested(BtGraphics::ConnectionId connectionId, QPointF scenePos);

protected:
  QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
  void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
  void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
  friend class BtGraphicsScene;

  [[nodiscard]] PortLayout sceneLayout() const;
  // The pieces of path() that can show in a rectangle of item coordinates, for a painter with
  // that transform to the device: drawing only those looks the same there as drawing all.
  [[nodiscard]] QPainterPath partNear(const QRectF& rect, const QTransform& toDevice) const;
  // prepareGeometryChange, which also tells the scene that its tree bounds are out of date.
  void prepareBoundsChange();

  ConnectionId _connId;
  QPointer<BtNodeItem> _sourceNode;
  QPointer<BtNodeItem> _targetNode;
  QPointF _outPoint;
  QPointF _inPoint;
  bool _isDraft = false;
  // Its scene updates the end points when its batch of changes ends.
  bool _endpointsDeferred = false;
  bool _hovered = false;
  bool _locked = false;
  PortType _requiredPort = PortType::None;
  BtConnectionStyle _style;
  bool _hasOverrideColor = false;
  QColor _overrideColor;
  QPainterPath _cachedPath;
  // The port layout the path was drawn for; none before it is drawn.
  std::optional<PortLayout> _pathLayout;
  QPainterPath _overviewPath;
  // Kept apart from the path: an overview reads it for thousands of edges.
  QRectF _overviewBounds;
  // Where its canvas scene lists it.
  std::size_t _sceneIndex = 0;
};

} // namespace BtGraphics
