#include "bt_graphics/bt_connection_item.h"
#include "bt_graphics/bt_graphics_scene.h"
#include "bt_graphics/bt_node_item.h"
#include "canvas_test_support.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace BtGraphics;

namespace
{

// A draft without a start item sits at the origin with both ends at (0, 0); moving its loose
// end gives an edge from (0, 0) to any point.
BtConnectionItem* edgeTo(BtGraphicsScene& scene, QPointF in)
{
  auto* draft = new BtConnectionItem(1, PortType::Out, nullptr);
  scene.addItem(draft);
  draft->setLooseEndPosition(in);
  return draft;
}

} // namespace

TEST(ConnectionPath, StraightWhenAlmostAlignedElseThirtySegments)
{
  BtGraphicsScene scene;
  struct Case
  {
    QPointF in;
    int elements;
  };
  const Case cases[] = {
    {{0, 100}, 2},
    {{1.9, 100}, 2},
    {{100, 1.9}, 2},
    {{30, 100}, 31},
    {{2.1, 100}, 31},
    {{-50, -50}, 31},
  };
  for (const Case& c : cases)
  {
    const BtConnectionItem* edge = edgeTo(scene, c.in);
    EXPECT_EQ(edge->path().elementCount(), c.elements) << c.in.x() << "," << c.in.y();
    EXPECT_EQ(edge->path().currentPosition(), c.in);
  }
}

TEST(ConnectionPath, ControlPointsFollowTheLayoutAndClamp)
{
  BtGraphicsScene scene;
  const BtConnectionItem* edge = edgeTo(scene, {30, 100});
  auto [c1, c2] = edge->controlPoints(PortLayout::Vertical);
  EXPECT_EQ(c1, QPointF(0, 40));
  EXPECT_EQ(c2, QPointF(30, 60));

  struct Case
  {
    PortLayout layout;
    QPointF in;
    double offset;
  };
  const Case cases[] = {
    {PortLayout::Vertical, {30, -100}, 100},
    {PortLayout::Vertical, {30, -1000}, 200},
    {PortLayout::Vertical, {30, 10}, 40},
    {PortLayout::Vertical, {30, 300}, 120},
    {PortLayout::Vertical, {30, 1000}, 200},
    {PortLayout::Horizontal, {300, 30}, 120},
    {PortLayout::Horizontal, {-100, 30}, 100},
  };
  for (const Case& c : cases)
  {
    const BtConnectionItem* e = edgeTo(scene, c.in);
    const auto [p1, p2] = e->controlPoints(c.layout);
    if (c.layout == PortLayout::Vertical)
    {
      EXPECT_EQ(p1, QPointF(0, c.offset)) << c.in.y();
      EXPECT_EQ(p2, QPointF(c.in.x(), c.in.y() - c.offset)) << c.in.y();
    }
    else
    {
      EXPECT_EQ(p1, QPointF(c.offset, 0)) << c.in.x();
      EXPECT_EQ(p2, QPointF(c.in.x() - c.offset, c.in.y())) << c.in.x();
    }
  }
}

TEST(ConnectionPath, CurveUsesTheScenesLayout)
{
  BtGraphicsScene scene;
  scene.setPortLayout(PortLayout::Horizontal);
  const BtConnectionItem* edge = edgeTo(scene, {300, 60});
  const auto [c1, c2] = edge->controlPoints(PortLayout::Horizontal);
  const QPointF middle = BtConnectionItem::cubicBezier({0, 0}, c1, c2, {300, 60}, 0.5);
  EXPECT_EQ(QPointF(edge->path().elementAt(15)), middle);
  EXPECT_EQ(BtConnectionItem::cubicBezier({0, 0}, {1, 2}, {3, 4}, {5, 6}, 0), QPointF(0, 0));
  EXPECT_EQ(BtConnectionItem::cubicBezier({0, 0}, {1, 2}, {3, 4}, {5, 6}, 1), QPointF(5, 6));
  EXPECT_EQ(BtConnectionItem::cubicBezier({0, 0}, {0, 40}, {30, 60}, {30, 100}, 0.5), QPointF(15, 50));
}

TEST(ConnectionItem, RealEdgeAndDraftSetUp)
{
  BtGraphicsScene scene;
  BtNodeItem* parent = addNode(scene, 1, {0, 0});
  BtNodeItem* child = addNode(scene, 2, {0, 200});
  BtConnectionItem edge({1, 2}, parent, child);
  EXPECT_EQ(edge.type(), 65538);
  EXPECT_FALSE(edge.isDraft());
  EXPECT_EQ(edge.zValue(), -1);
  EXPECT_TRUE(edge.flags() & QGraphicsItem::ItemIsSelectable);
  EXPECT_EQ(edge.outPoint(), QPointF(50, 40));
  EXPECT_EQ(edge.inPoint(), QPointF(50, 200));
  EXPECT_EQ(edge.sourceNode(), parent);
  // Bounds: the path's rectangle moved up-left by the dot diameter and grown by three of them.
  EXPECT_EQ(edge.boundingRect(), QRectF(40, 30, 30, 190));
  EXPECT_TRUE(edge.shape().contains(QPointF(54.9, 100)));
  EXPECT_FALSE(edge.shape().contains(QPointF(55.1, 100)));

  BtConnectionItem fromIn(2, PortType::In, child);
  EXPECT_TRUE(fromIn.isDraft());
  EXPECT_EQ(fromIn.connectionId(), (ConnectionId{InvalidNodeId, 2}));
  EXPECT_EQ(fromIn.pos(), QPointF(50, 200));
  EXPECT_FALSE(fromIn.flags() & QGraphicsItem::ItemIsSelectable);
  fromIn.setLooseEndPosition({80, 120});
  EXPECT_EQ(fromIn.outPoint(), QPointF(30, -80)) << "the loose end seeks an Out port";
  EXPECT_EQ(fromIn.inPoint(), QPointF(0, 0));
}

TEST(ConnectionItem, ContextMenuOnlyForSelectableEdgesWithBothIds)
{
  BtGraphicsScene scene;
  BtNodeItem* parent = addNode(scene, 1, {0, 0});
  BtNodeItem* child = addNode(scene, 2, {0, 200});
  auto* edge = new BtConnectionItem({1, 2}, parent, child);
  BtNodeItem* other = addNode(scene, 3, {300, 200});
  auto* halfKnown = new BtConnectionItem({InvalidNodeId, 3}, nullptr, other);
  halfKnown->setLooseEndPosition({350, 0});
  auto* draft = new BtConnectionItem(1, PortType::Out, parent);
  draft->setPos(600, 0);
  draft->setLooseEndPosition({600, 200});
  for (BtConnectionItem* item : {edge, halfKnown, draft})
  {
    scene.addItem(item);
  }
  QSignalSpy edgeMenu(edge, &BtConnectionItem::contextMenuRequested);
  QSignalSpy halfMenu(halfKnown, &BtConnectionItem::contextMenuRequested);
  QSignalSpy draftMenu(draft, &BtConnectionItem::contextMenuRequested);

  const auto rightClick = [&scene](QPointF p) {
    QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
    event.setScenePos(p);
    QApplication::sendEvent(&scene, &event);
  };
  rightClick({52, 120});
  ASSERT_EQ(edgeMenu.count(), 1);
  EXPECT_EQ(edgeMenu.at(0).at(0).value<ConnectionId>(), (ConnectionId{1, 2}));
  EXPECT_EQ(edgeMenu.at(0).at(1).toPointF(), QPointF(52, 120));

  edge->setLocked(true);
  rightClick({52, 120});
  EXPECT_EQ(edgeMenu.count(), 1);

  halfKnown->setLocked(false);
  rightClick({351, 100});
  rightClick({600, 100});
  EXPECT_EQ(halfMenu.count(), 0);
  EXPECT_EQ(draftMenu.count(), 0);
}

TEST(ConnectionItem, HoveredEdgeDrawsHaloUnderLineAndEndDots)
{
  BtGraphicsScene scene;
  BtNodeItem* parent = addNode(scene, 1, {0, 0}, {100, 40}, false, true);
  BtNodeItem* child = addNode(scene, 2, {0, 200}, {100, 40}, true, false);
  parent->hide();
  child->hide();
  auto* edge = new BtConnectionItem({1, 2}, parent, child);
  scene.addItem(edge);
  QGraphicsSceneHoverEvent hover(QEvent::GraphicsSceneHoverEnter);
  scene.sendEvent(edge, &hover);
  ASSERT_TRUE(edge->isHovered());

  // The straight edge runs down x = 50 from y = 40 to y = 200; the image starts at (0, 0).
  const QImage image = renderScene(scene, QRectF(0, 0, 100, 250));
  const QColor cyan(0, 139, 139);
  const QColor lightCyan(224, 255, 255);
  const QColor grey(128, 128, 128);
  EXPECT_EQ(image.pixelColor(50, 120), cyan);
  EXPECT_EQ(image.pixelColor(47, 120), lightCyan) << "halo 6 wide";
  EXPECT_EQ(image.pixelColor(52, 120), lightCyan);
  EXPECT_EQ(image.pixelColor(54, 120), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(50, 44), grey) << "end dot of radius 5";
  EXPECT_EQ(image.pixelColor(46, 41), grey);
  EXPECT_EQ(image.pixelColor(50, 196), grey);

  edge->setOverrideColor(Qt::red);
  edge->setSelected(true);
  QImage selected = renderScene(scene, QRectF(0, 0, 100, 250));
  EXPECT_EQ(selected.pixelColor(50, 120), QColor(100, 100, 100)) << "selection beats the override";
  EXPECT_EQ(selected.pixelColor(47, 120), QColor(255, 165, 0));
  edge->setSelected(false);
  selected = renderScene(scene, QRectF(0, 0, 100, 250));
  EXPECT_EQ(selected.pixelColor(50, 120), QColor(Qt::red));
  edge->clearOverrideColor();
  selected = renderScene(scene, QRectF(0, 0, 100, 250));
  EXPECT_EQ(selected.pixelColor(50, 120), cyan);
}

TEST(ConnectionItem, BrokenStyleNumbersFallBack)
{
  BtConnectionItem draft(1, PortType::Out, nullptr);
  BtConnectionStyle style;
  style.PointDiameter = 0;
  style.LineWidth = -1;
  draft.setStyle(style);
  EXPECT_DOUBLE_EQ(draft.style().PointDiameter, 10.0);
  EXPECT_DOUBLE_EQ(draft.style().LineWidth, 3.0);
}
