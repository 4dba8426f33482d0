#pragma once

#include "bt_graphics/bt_node_geometry.h"
#include "bt_graphics/bt_node_style.h"
#include "bt_graphics/bt_types.h"

#include <QColor>
#include <QGraphicsObject>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QString>

class QGraphicsProxyWidget;

namespace BtGraphics
{

class BtConnectionItem;

// One node on the canvas: a rounded box with an In and an Out port dot and the node's embedded
// widget in a proxy. Reports user actions only through its signals.
class BtNodeItem : public QGraphicsObject
{
  Q_OBJECT

public:
  enum
  {
    Type = UserType + 1
  };

  explicit BtNodeItem(NodeId nodeId, QGraphicsItem* parent = nullptr);
  ~BtNodeItem() override;

  [[nodiscard]] NodeId nodeId() const { return _nodeId; }

  // Takes effect at the next recomputeGeometry().
  void setCaption(const QString& caption) { _caption = caption; }

  void setStyle(const BtNodeStyle& style);
  [[nodiscard]] const BtNodeStyle& style() const { return _style; }

  void setHasInputPort(bool has) { _hasInputPort = has; }
  void setHasOutputPort(bool has) { _hasOutputPort = has; }
  [[nodiscard]] bool hasInputPort() const { return _hasInputPort; }
  [[nodiscard]] bool hasOutputPort() const { return _hasOutputPort; }

  void setLocked(bool locked);
  [[nodiscard]] bool isLocked() const { return _locked; }
  void setRoot(bool root);
  [[nodiscard]] bool isRoot() const { return _root; }
  void setSearchMatched(bool matched);
  [[nodiscard]] bool isSearchMatched() const { return _searchMatched; }
  [[nodiscard]] bool isHovered() const { return _hovered; }

  [[nodiscard]] BtNodeGeometry& geometry() { return _geometry; }
  [[nodiscard]] const BtNodeGeometry& geometry() const { return _geometry; }
  void recomputeGeometry();

  // The proxy takes ownership of the widget; a previous widget is deleted with its proxy.
  void setEmbeddedWidget(QWidget* widget);
  [[nodiscard]] QWidget* embeddedWidget() const;
  // For a node whose widget is made only once it is seen: the room the widget will take. Until a
  // widget is embedded, the item asks its scene for one each time it is drawn at a readable
  // scale (BtGraphicsScene::contentRequested). Takes effect at the next recomputeGeometry().
  void setContentSize(QSize size);
  // Deletes the embedded widget with its proxy; the item keeps the widget's room and asks for a
  // widget again when it is next drawn readably.
  void removeEmbeddedWidget();
  [[nodiscard]] bool awaitsContent() const { return _awaitsContent; }

  [[nodiscard]] QPointF portScenePosition(PortType port) const;
  [[nodiscard]] bool checkPortHit(PortType port, QPointF scenePoint) const;

  void setStatusBorderColor(const QColor& color, double widthFactor);
  void clearStatusBorder();
  // Hides the status border but keeps the room it takes in the bounds: statuses come and go with
  // every poll of a monitor, and each change of the bounds re-indexes the item.
  void hideStatusBorder();
  [[nodiscard]] bool hasStatusBorder() const { return _hasStatusBorder; }
  [[nodiscard]] QColor statusBorderColor() const { return _statusBorderColor; }
  [[nodiscard]] double statusPenWidth() const { return _statusPenWidth; }

  // Connections are not owned; the list forgets an edge as soon as it is deleted.
  void addConnection(BtConnectionItem* connection);
  void removeConnection(BtConnectionItem* connection);
  [[nodiscard]] BtConnectionItem* findConnection(PortType port) const;
  [[nodiscard]] QList<BtConnectionItem*> connections() const;
  void moveConnections();

  // Draws the whole node without clipping (also used for exports).
  void paintFull(QPainter* painter);
  // The border as drawn now: the selection's colour first, then the status's.
  [[nodiscard]] QColor borderColor() const;
  // The corner triangle of a search match, in item coordinates.
  void paintSearchMarker(QPainter* painter) const;

  // Set by the scene while its view is zoomed out below a readable size: the item then paints
  // directly, which is cheaper than going through its device cache for such small drawings, and
  // its embedded widget, too small to read, is not drawn.
  void setZoomedOut(bool zoomedOut);

  [[nodiscard]] int type() const override { return Type; }
  [[nodiscard]] QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
  void moved(BtGraphics::NodeId nodeId, QPointF scenePos);
  void clicked(BtGraphics::NodeId nodeId);
  void doubleClicked(BtGraphics::NodeId nodeId);
  void selected(BtGraphics::NodeId nodeId);
  void hovered(BtGraphics::NodeId nodeId, QPoint screenPos);
  void hoverLeft(BtGraphics::NodeId nodeId);
  void contextMenuRequested(BtGraphics::NodeId nodeId, QPointF scenePos);

protected:
  QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
  void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
  void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
  void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
  // prepareGeometryChange, which also tells the scene that its tree bounds are out of date.
  void prepareBoundsChange();
  [[nodiscard]] QPen borderPen() const;
  [[nodiscard]] QBrush bodyBrush() const;
  [[nodiscard]] double borderMarginPen() const;
  void updateProxyContents();
  void updateCacheMode();
  void purgeDeadConnections();

  const NodeId _nodeId;
  QString _caption;
  BtNodeGeometry _geometry{PortLayout::Vertical};
  BtNodeStyle _style;
  QPointer<QGraphicsProxyWidget> _proxyWidget;
  QList<QPointer<BtConnectionItem>> _connections;
  bool _hasInputPort = false;
  bool _hasOutputPort = false;
  bool _hovered = false;
  bool _locked = false;
  bool _root = false;
  bool _searchMatched = false;
  bool _zoomedOut = false;
  bool _awaitsContent = false;
  QSize _contentSize{0, 0};
  QPointF _pressPos;
  bool _hasStatusBorder = false;
  // The bounds hold a status border, shown or hidden.
  bool _boundsHoldStatusBorder = false;
  QColor _statusBorderColor;
  double _statusPenWidth = 1.0;
};

} // namespace BtGraphics
