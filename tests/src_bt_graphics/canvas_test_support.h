#pragma once

#include "bt_graphics/bt_connection_item.h"
#include "bt_graphics/bt_node_item.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>

// Sends a mouse event straight to a scene, as a view would after mapping the pointer.
inline bool sendSceneMouse(QGraphicsScene& scene, QEvent::Type type, QPointF scenePos,
                           Qt::MouseButton button = Qt::LeftButton, Qt::MouseButtons buttons = Qt::LeftButton,
                           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
  QGraphicsSceneMouseEvent event(type);
  event.setScenePos(scenePos);
  event.setScreenPos(scenePos.toPoint());
  event.setButton(button);
  event.setButtons(buttons);
  event.setModifiers(modifiers);
  event.setAccepted(false);
  QApplication::sendEvent(&scene, &event);
  return event.isAccepted();
}

inline void pressAt(QGraphicsScene& scene, QPointF p)
{
  sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, p);
}

inline void moveTo(QGraphicsScene& scene, QPointF p, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
  sendSceneMouse(scene, QEvent::GraphicsSceneMouseMove, p, Qt::NoButton, Qt::LeftButton, modifiers);
}

inline void releaseAt(QGraphicsScene& scene, QPointF p)
{
  sendSceneMouse(scene, QEvent::GraphicsSceneMouseRelease, p, Qt::LeftButton, Qt::NoButton);
}

// A node item with both ports and a fixed size at a scene position.
inline BtGraphics::BtNodeItem* addNode(QGraphicsScene& scene, BtGraphics::NodeId id, QPointF pos,
                                       QSize size = {100, 40}, bool input = true, bool output = true)
{
  auto* node = new BtGraphics::BtNodeItem(id);
  node->setHasInputPort(input);
  node->setHasOutputPort(output);
  node->recomputeGeometry();
  node->geometry().setSize(size);
  node->setPos(pos);
  scene.addItem(node);
  return node;
}

// An edge between two node items, known to both ends.
inline BtGraphics::BtConnectionItem* addEdge(QGraphicsScene& scene, BtGraphics::BtNodeItem* parent,
                                             BtGraphics::BtNodeItem* child)
{
  auto* edge = new BtGraphics::BtConnectionItem({parent->nodeId(), child->nodeId()}, parent, child);
  scene.addItem(edge);
  parent->addConnection(edge);
  child->addConnection(edge);
  return edge;
}

// Renders a scene region without antialiasing so that pixels can be checked exactly.
inline QImage renderScene(QGraphicsScene& scene, QRectF sceneRect, QColor background = Qt::black)
{
  QImage image(sceneRect.size().toSize(), QImage::Format_ARGB32);
  image.fill(background);
  QPainter painter(&image);
  scene.render(&painter, QRectF(QPointF(0, 0), sceneRect.size()), sceneRect);
  return image;
}
