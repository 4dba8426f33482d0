/*
 * Draws small node trees and checks single pixels or pixel counts by colour. Three sources of
 * pixels are used: a grab of a view's viewport, the scene rendered straight into an image, and the
 * contents of the window on screen, which can reveal a missing repaint. Nodes carry a widget of
 * one flat colour, so that colour tells whether the widget was drawn or the plain box that
 * replaces it at small scales. Tests with a view wait until its window is exposed before they read
 * anything.
 */
#include "bt_graphics/bt_connection_item.h"
#include "bt_graphics/bt_graphics_scene.h"
#include "bt_graphics/bt_graphics_view.h"
#include "bt_graphics/bt_node_item.h"
#include "bt_graphics/bt_node_style.h"
#include "canvas_test_support.h"

#include <QDir>
#include <QFrame>
#include <QTest>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

using namespace BtGraphics;

namespace
{

// A widget of one colour all over.
QFrame* filledFrame(QSize size, QColor colour)
{
  auto* frame = new QFrame;
  frame->setFixedSize(size);
  frame->setAutoFillBackground(true);
  QPalette palette = frame->palette();
  palette.setColor(QPalette::Window, colour);
  frame->setPalette(palette);
  return frame;
}

// The node takes its size from the 80 x 30 widget plus 4 units on each side, which gives 88 x 38.
// The tests rely on this when they probe (44, 19), the centre, and (44, 0), the middle of the top
// border.
BtNodeItem* addWidgetNode(BtGraphicsScene& scene, NodeId id, QPointF pos, bool input, bool output)
{
  QFrame* frame = filledFrame(QSize(80, 30), QColor(30, 60, 200));

  auto* node = new BtNodeItem(id);
  node->setStyle(defaultNodeStyle());
  node->setHasInputPort(input);
  node->setHasOutputPort(output);
  node->setEmbeddedWidget(frame);
  node->setPos(pos);
  scene.addItem(node);
  return node;
}

// Shows the view at a scale below the readable one, centred on a scene point.
bool showZoomedOut(BtGraphicsView& view, QPointF centre)
{
  view.resize(640, 400);
  view.show();
  // Returned instead of asserted, since the fatal gtest macros need a function returning void;
  // callers wrap the call in ASSERT_TRUE.
  if (!QTest::qWaitForWindowExposed(&view))
  {
    return false;
  }
  view.setupScale(0.3);
  view.centerOn(centre);
  return true;
}

} // namespace

TEST(CanvasRender, ThreeNodesTwoEdgesToPng)
{
  BtGraphicsScene scene;
  BtNodeItem* root = addWidgetNode(scene, 0, {0, 0}, false, true);
  BtNodeItem* left = addWidgetNode(scene, 1, {-150, 160}, true, false);
  BtNodeItem* right = addWidgetNode(scene, 2, {150, 160}, true, false);
  BtConnectionItem* toLeft = addEdge(scene, root, left);
  BtConnectionItem* toRight = addEdge(scene, root, right);

  BtGraphicsView view(&scene);
  view.resize(640, 400);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  const QImage image = view.viewport()->grab().toImage();

  const QString dir = QStringLiteral(VANTU_TEST_OUTPUT_DIR) + "/render";
  ASSERT_TRUE(QDir().mkpath(dir));
  ASSERT_TRUE(image.save(dir + "/three_nodes.png"));

  const auto pixel = [&](QPointF scenePoint) { return image.pixelColor(view.mapFromScene(scenePoint)); };

  // Each node: 88 x 38 with its blue widget at (4, 4).
  ASSERT_EQ(root->geometry().size(), QSize(88, 38));
  for (const BtNodeItem* node : {root, left, right})
  {
    EXPECT_EQ(pixel(node->pos() + QPointF(44, 19)), QColor(30, 60, 200)) << node->nodeId();
    // The line may land one pixel above or below the exact edge, so the brightest of three rows
    // counts. Probing at x = 20 keeps clear of the corner.
    int border = 0;
    for (const double dy : {-1.0, 0.0, 1.0})
    {
      border = std::max(border, pixel(node->pos() + QPointF(20, dy)).lightness());
    }
    EXPECT_GT(border, 150) << "white border of node " << node->nodeId();
  }
  EXPECT_EQ(pixel(root->portScenePosition(PortType::Out) + QPointF(0, 3)), QColor(169, 169, 169));

  // The middle of each curve is drawn in the edge colour.
  for (const BtConnectionItem* edge : {toLeft, toRight})
  {
    // The control points and both ends are in the edge's own coordinates, hence mapToScene below.
    // The parameter 0.5 is the middle of the curve, and the tolerance of 30 per channel leaves
    // room for blending with the background.
    const auto [c1, c2] = edge->controlPoints(PortLayout::Vertical);
    const QPointF middle = BtConnectionItem::cubicBezier(edge->outPoint(), c1, c2, edge->inPoint(), 0.5);
    const QColor line = pixel(edge->mapToScene(middle));
    EXPECT_NEAR(line.red(), 0, 30);
    EXPECT_NEAR(line.green(), 139, 30);
    EXPECT_NEAR(line.blue(), 139, 30);
  }

  // Background between the grid lines, and a coarse grid line away from the items.
  EXPECT_EQ(pixel({-247, 247}), QColor(53, 53, 53));
  const QColor coarse = pixel({-150, 247});
  EXPECT_LT(coarse.red(), 53);
}

TEST(CanvasRender, OverviewLeavesOutWidgetsDotsAndPortsButKeepsBoxesAndEdges)
{
  BtGraphicsScene scene;
  BtNodeItem* root = addWidgetNode(scene, 0, {0, 0}, false, true);
  BtNodeItem* child = addWidgetNode(scene, 1, {0, 160}, true, false);
  addEdge(scene, root, child);
  child->setSearchMatched(true);
  const QRectF source(-50, -50, 200, 300);

  // Paints the scene without a view, at a size that follows the scale: the 200 x 300 source gives
  // 60 x 90 pixels at 0.3. The items learn the scale from the painter here.
  const auto render = [&](double scale) {
    QImage image((source.size() * scale).toSize(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    scene.render(&painter, QRectF(QPointF(0, 0), source.size() * scale), source);
    // Releases the image before it is returned; the painter itself lives until the lambda ends.
    painter.end();
    return image;
  };
  const auto count = [](const QImage& image, const auto& match) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
    {
      for (int x = 0; x < image.width(); ++x)
      {
        n += match(image.pixelColor(x, y)) ? 1 : 0;
      }
    }
    return n;
  };
  const auto isWidget = [](QColor c) { return c == QColor(30, 60, 200); };
  const auto isDot = [](QColor c) { return c == QColor(169, 169, 169) || c == QColor(128, 128, 128); };
  const auto isBody = [](QColor c) { return c == QColor(80, 80, 80); };
  const auto isMarker = [](QColor c) { return c == QColor(128, 128, 0); };
  const auto isEdge = [](QColor c) { return c.green() > 100 && c.red() < 60 && c.blue() > 100 && c != QColor(30, 60, 200); };

  // The full-size picture shows first that the colour tests find something; without that, the zero
  // counts of the overview would prove nothing.
  const QImage full = render(1.0);
  EXPECT_GT(count(full, isWidget), 1000);
  EXPECT_GT(count(full, isDot), 20);
  EXPECT_GT(count(full, isEdge), 50);

  const QImage overview = render(0.3);
  EXPECT_EQ(count(overview, isWidget), 0);
  EXPECT_EQ(count(overview, isDot), 0);
  EXPECT_GT(count(overview, isBody), 100) << "the boxes stay";
  EXPECT_GT(count(overview, isMarker), 3) << "search matches stay visible";
  EXPECT_GT(count(overview, isEdge), 10) << "the edges stay";
}

// A zoomed-out view draws each node as a box of whole pixels, its border colour (normal, selected,
// status) around the body colour, where its item is, and the edges between them.
TEST(CanvasRender, ZoomedOutViewDrawsEachBoxInItsBorderColourWhereItsItemIs)
{
  BtGraphicsScene scene;
  const BtNodeStyle style = defaultNodeStyle();
  std::vector<BtNodeItem*> nodes;
  for (int i = 0; i < 6; ++i)
  {
    // Nodes alternate between y = 0 and y = 300 in steps of 200, and each later one is linked to
    // the first. Together they span 1088 x 338 units, about 326 x 101 pixels at scale 0.3, so they
    // fit in the view around (550, 170).
    nodes.push_back(addWidgetNode(scene, static_cast<NodeId>(i), {i * 200.0, (i % 2) * 300.0}, i > 0, true));
    if (i > 0)
    {
      addEdge(scene, nodes.front(), nodes.back());
    }
  }
  nodes[2]->setSelected(true);
  nodes[4]->setStatusBorderColor(QColor(255, 0, 0), 2.0);

  BtGraphicsView view(&scene);
  ASSERT_TRUE(showZoomedOut(view, {550, 170}));
  const QImage image = view.viewport()->grab().toImage();

  // Collects a square of pixels, 3 x 3 for radius 1, because rounding to whole pixels can move the
  // border by one.
  const auto colours = [&](QPoint centre, int radius) {
    std::vector<QColor> found;
    for (int dy = -radius; dy <= radius; ++dy)
    {
      for (int dx = -radius; dx <= radius; ++dx)
      {
        found.push_back(image.pixelColor(centre + QPoint(dx, dy)));
      }
    }
    return found;
  };
  const auto has = [](const std::vector<QColor>& found, QColor colour) { return std::ranges::count(found, colour) > 0; };
  for (const BtNodeItem* node : nodes)
  {
    SCOPED_TRACE(node->nodeId());
    const QPointF top = node->pos() + QPointF(44, 0);
    // The centre shows the body colour and not the widget's blue, as the widget is not drawn at
    // this scale.
    EXPECT_EQ(image.pixelColor(view.mapFromScene(node->pos() + QPointF(44, 19))), style.GradientColor1);
    QColor border = style.NormalBoundaryColor;
    if (node == nodes[2])
    {
      border = style.SelectedBoundaryColor;
    }
    else if (node == nodes[4])
    {
      border = QColor(255, 0, 0);
    }
    EXPECT_TRUE(has(colours(view.mapFromScene(top), 1), border));
  }
  int edgePixels = 0;
  for (int y = 0; y < image.height(); ++y)
  {
    for (int x = 0; x < image.width(); ++x)
    {
      const QColor c = image.pixelColor(x, y);
      edgePixels += c.green() > 100 && c.red() < 60 && c.blue() > 100 ? 1 : 0;
    }
  }
  EXPECT_GT(edgePixels, 100) << "the edges";
}

namespace
{

// What the window shows now: the backing store, not a fresh rendering, so that a part the view
// failed to repaint still shows its old pixels.
QImage shownPixels(const BtGraphicsView& view)
{
  // The grab counts from the window's corner, so the viewport's offset in the window is needed to
  // cut out the right part.
  const QPoint origin = view.viewport()->mapTo(view.window(), QPoint(0, 0));
  return view.screen()
    ->grabWindow(view.window()->winId(), origin.x(), origin.y(), view.viewport()->width(),
                 view.viewport()->height())
    .toImage();
}

} // namespace

// Zoomed out, the view draws the tree in one batch from the items as they are at each paint: what
// changes on an item shows at once where the item was and where it is, including an item the view
// never drew at a readable scale; a straight edge along an axis, an overlay and a rubber band show.
TEST(CanvasRender, AZoomedOutViewRepaintsEachChangeWhereItHappens)
{
  BtGraphicsScene scene;
  const BtNodeStyle style = defaultNodeStyle();
  std::vector<BtNodeItem*> nodes;
  for (int i = 0; i < 4; ++i)
  {
    nodes.push_back(addWidgetNode(scene, static_cast<NodeId>(i), {i * 250.0, 0}, i > 0, true));
  }
  BtGraphicsView view(&scene);
  ASSERT_TRUE(showZoomedOut(view, {400, 300}));
  // Lets the first paint finish, so the node added next is one the view has not drawn before.
  QTest::qWait(20);
  BtNodeItem* late = addWidgetNode(scene, 9, {100, 400}, true, false);

  const auto body = [&](const BtNodeItem* node) { return view.mapFromScene(node->pos() + QPointF(44, 19)); };
  const auto top = [&](const BtNodeItem* node) { return view.mapFromScene(node->pos() + QPointF(44, 0)); };
  const auto hasNear = [](const QImage& image, QPoint centre, QColor colour) {
    for (int dy = -1; dy <= 1; ++dy)
    {
      if (image.pixelColor(centre + QPoint(0, dy)) == colour)
      {
        return true;
      }
    }
    return false;
  };
  // What a paint of the whole view now gives, pixel for pixel.
  const auto shownAsDrawn = [&view](const char* step) {
    // Gives the event loop time to deliver the repaints that the view asked for.
    QTest::qWait(20);
    const QImage shown = shownPixels(view);
    // QImage comparison also looks at the pixel format, so both sides must share one.
    const QImage drawn = view.viewport()->grab().toImage().convertToFormat(shown.format());
    EXPECT_EQ(shown, drawn) << step;
    return shown;
  };
  QImage shown = shownAsDrawn("a node added");
  EXPECT_EQ(shown.pixelColor(body(late)), style.GradientColor1);

  nodes[1]->setSelected(true);
  nodes[2]->setStatusBorderColor(QColor(255, 0, 0), 2.0);
  late->setSelected(true);
  shown = shownAsDrawn("selected and with a status");
  EXPECT_TRUE(hasNear(shown, top(nodes[1]), style.SelectedBoundaryColor));
  EXPECT_TRUE(hasNear(shown, top(nodes[2]), QColor(255, 0, 0)));
  EXPECT_TRUE(hasNear(shown, top(late), style.SelectedBoundaryColor));

  const QPoint before = body(nodes[3]);
  nodes[3]->setPos(nodes[3]->pos() + QPointF(0, 300));
  shown = shownAsDrawn("a node moved");
  EXPECT_NE(shown.pixelColor(before), style.GradientColor1);
  EXPECT_EQ(shown.pixelColor(body(nodes[3])), style.GradientColor1);

  // A child right below its parent: the edge has no width.
  BtConnectionItem* edge = addEdge(scene, nodes[0], addWidgetNode(scene, 8, {0, 200}, true, false));
  // Qt's QRectF treats a rectangle without width as empty, and intersects() is false for it, so an
  // edge tested by such plain bounds would vanish here. The assertion makes sure the case really
  // is the straight one.
  ASSERT_EQ(edge->outPoint().x(), edge->inPoint().x());
  const QPoint middle = view.mapFromScene(edge->mapToScene((edge->outPoint() + edge->inPoint()) / 2));
  // The position has to be taken while the item exists. Below, removeItem() gives ownership back
  // to the caller, hence the delete.
  const QPoint gone = body(late);
  scene.removeItem(late);
  delete late;
  shown = shownAsDrawn("a node and its edge added and a node removed");
  const QColor line = shown.pixelColor(middle);
  EXPECT_TRUE(line.green() > 100 && line.red() < 60 && line.blue() > 100) << "the edge";
  EXPECT_NE(shown.pixelColor(gone), style.GradientColor1);

  scene.addOverlayWidget(filledFrame(QSize(300, 200), QColor(200, 30, 160)))->setPos(0, 500);
  shown = shownAsDrawn("an overlay shown");
  EXPECT_EQ(shown.pixelColor(view.mapFromScene(QPointF(150, 600))), QColor(200, 30, 160));

  // The point (70, 60) is the centre of the rectangle dragged from (20, 20) to (120, 100), so the
  // rubber band covers it.
  const QColor background = shown.pixelColor(70, 60);
  QTest::keyPress(&view, Qt::Key_Shift);
  const QPoint from(20, 20);
  const QPoint to(120, 100);
  QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, from);
  // QTest::mouseMove has no arguments for buttons or modifiers, so the move is built by hand with
  // the left button and Shift held.
  QMouseEvent drag(QEvent::MouseMove, to, view.viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                   Qt::ShiftModifier);
  QApplication::sendEvent(view.viewport(), &drag);
  QTest::qWait(20);
  EXPECT_NE(shownPixels(view).pixelColor(QPoint(70, 60)), background) << "the rubber band";
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, to);
  QTest::keyRelease(&view, Qt::Key_Shift);
}
