/*
 * Drives the canvas view the way a user would and checks how it zooms, pans, selects its drag
 * mode, paints its background and decides which nodes can be read. Each test starts from a fresh
 * scene and view; mouse and wheel input is sent as events to the viewport, and the outcome is read
 * from the view's scale and rectangles, from signal spies or from a grabbed image. Showing the
 * view moves and may rescale it, so tests that need mapped positions or pixels first show it, wait
 * for exposure and only then take coordinates. The default view style is shared by the process, so
 * a test that changes it has to put it back.
 */
#include "bt_graphics/bt_graphics_scene.h"
#include "bt_graphics/bt_graphics_view.h"
#include "bt_graphics/bt_node_item.h"
#include "bt_graphics/bt_view_style.h"
#include "canvas_test_support.h"

#include <QGraphicsProxyWidget>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace BtGraphics;

namespace
{

// The event goes to the viewport, not to the view, because a scroll area takes its mouse input
// there and pos is in viewport coordinates. buttons is the state after the event, so a release of
// the left button passes NoButton, while a move passes NoButton as its button and the held one in
// buttons.
void sendMouse(BtGraphicsView& view, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
  QMouseEvent event(type, pos, view.viewport()->mapToGlobal(pos), button, buttons, modifiers);
  QApplication::sendEvent(view.viewport(), &event);
}

// Returns whether the event was accepted on its way, which is how a test tells a wheel turn that
// zoomed from one the view left alone.
bool sendWheel(BtGraphicsView& view, QPoint angleDelta)
{
  const QPointF centre(view.viewport()->rect().center());
  QWheelEvent event(centre, view.viewport()->mapToGlobal(centre), QPoint(), angleDelta, Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  // Qt events start out accepted. With the flag cleared first, a true result means that it was set
  // during delivery.
  event.setAccepted(false);
  QApplication::sendEvent(view.viewport(), &event);
  return event.isAccepted();
}

struct ViewFixture : ::testing::Test
{
  ViewFixture()
  {
    // The fixed size puts the middle of the viewport at about (200, 150), which the panning test
    // uses as its starting point.
    view.resize(400, 300);
  }

  // The order of these members matters: the view is built on the scene and destroyed before it,
  // and the spy connects last, so it counts no signal from the construction of the view.
  BtGraphicsScene scene;
  BtGraphicsView view{&scene};
  QSignalSpy scaleChanged{&view, &BtGraphicsView::scaleChanged};
};

} // namespace

TEST_F(ViewFixture, ConstructionSettings)
{
  EXPECT_EQ(view.scene(), &scene);
  EXPECT_EQ(view.dragMode(), QGraphicsView::ScrollHandDrag);
  EXPECT_TRUE(view.renderHints() & QPainter::Antialiasing);
  EXPECT_EQ(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(view.transformationAnchor(), QGraphicsView::AnchorUnderMouse);
  EXPECT_EQ(view.cacheMode(), QGraphicsView::CacheBackground);
  EXPECT_EQ(view.viewportUpdateMode(), QGraphicsView::BoundingRectViewportUpdate);
  EXPECT_EQ(view.backgroundBrush().color(), QColor(53, 53, 53));
  // The rectangle is symmetric about the origin: 2 x 32767 = 65534 units each way.
  EXPECT_EQ(view.sceneRect(), QRectF(-32767, -32767, 65534, 65534));
  double minimum = 0;
  double maximum = 0;
  view.getScaleRange(minimum, maximum);
  EXPECT_DOUBLE_EQ(minimum, 0.3);
  EXPECT_DOUBLE_EQ(maximum, 2.0);
  EXPECT_DOUBLE_EQ(view.getScale(), 1.0);
  // A view may also exist without a scene, so construction must not depend on one.
  BtGraphicsView bare;
  EXPECT_EQ(bare.scene(), nullptr);
}

// One step multiplies or divides the scale by 1.2 and the result is clamped to the default range
// of 0.3 to 2.0. The signal reports the clamped value, and only when the scale really changes.
TEST_F(ViewFixture, StepsStopAtTheLimits)
{
  view.setupScale(1.9);
  ASSERT_EQ(scaleChanged.count(), 1);
  // 1.9 x 1.2 would be 2.28, so this step is cut to 2.0 but still counts as a change.
  view.scaleUp();
  ASSERT_EQ(scaleChanged.count(), 2);
  EXPECT_DOUBLE_EQ(scaleChanged.at(1).at(0).toDouble(), 2.0);
  EXPECT_DOUBLE_EQ(view.getScale(), 2.0);
  view.scaleUp();
  EXPECT_EQ(scaleChanged.count(), 2) << "at the limit nothing changes";

  view.setupScale(1.0);
  view.scaleDown();
  EXPECT_DOUBLE_EQ(view.getScale(), 1.0 / 1.2);
  EXPECT_DOUBLE_EQ(scaleChanged.last().at(0).toDouble(), 1.0 / 1.2);
  view.setupScale(0.35);
  // 0.35 / 1.2 is about 0.292, below the minimum, so the step ends at 0.3.
  view.scaleDown();
  EXPECT_DOUBLE_EQ(view.getScale(), 0.3);
  // The earlier calls have already emitted an unchecked number of signals, so only the difference
  // from here on counts. Neither a step at the limit nor setting the present scale again may emit.
  const auto before = scaleChanged.count();
  view.scaleDown();
  view.setupScale(0.3);
  EXPECT_EQ(scaleChanged.count(), before);

  // Values outside the range are clamped, not rejected: the scale changes even though 50 and 0.01
  // cannot be reached.
  view.setupScale(50);
  EXPECT_DOUBLE_EQ(view.getScale(), 2.0);
  view.setupScale(0.01);
  EXPECT_DOUBLE_EQ(view.getScale(), 0.3);
}

TEST_F(ViewFixture, ScaleRangeSwapsClampsAndReapplies)
{
  view.setupScale(0.3);
  // Limits given the wrong way round are swapped, so this becomes 0.5 to 2.0, and the scale of 0.3
  // set before now lies outside it.
  view.setScaleRange(2.0, 0.5);
  double minimum = 0;
  double maximum = 0;
  view.getScaleRange(minimum, maximum);
  EXPECT_DOUBLE_EQ(minimum, 0.5);
  EXPECT_DOUBLE_EQ(maximum, 2.0);
  EXPECT_DOUBLE_EQ(view.getScale(), 0.5) << "the current scale is brought into the range";

  // A negative minimum is raised to 0, while the scale of 0.5 already fits the new range.
  view.setScaleRange(-1, 1);
  view.getScaleRange(minimum, maximum);
  EXPECT_DOUBLE_EQ(minimum, 0.0);
  EXPECT_DOUBLE_EQ(maximum, 1.0);
  // Ten steps divide by 1.2 to the tenth, about 6.19, so 0.5 ends near 0.081, well under the old
  // minimum.
  for (int i = 0; i < 10; ++i)
  {
    view.scaleDown();
  }
  EXPECT_LT(view.getScale(), 0.1) << "0 means no lower limit";
  // With no lower limit the range no longer keeps out negative scales, yet the scale must stay
  // above 0: a scale of 0 has no inverse, and mapping from the viewport to the scene needs one.
  view.setupScale(-2);
  EXPECT_GT(view.getScale(), 0.0);
}

// Only the sign of the vertical delta is exercised here: 120 up gives 1.2 and 120 down divides
// back to 1.0. A purely horizontal turn stays unaccepted and leaves the scale as it was.
TEST_F(ViewFixture, WheelZoomsByOneStepAndIgnoresSidewaysScrolling)
{
  EXPECT_TRUE(sendWheel(view, {0, 120}));
  EXPECT_DOUBLE_EQ(view.getScale(), 1.2);
  EXPECT_TRUE(sendWheel(view, {0, -120}));
  EXPECT_DOUBLE_EQ(view.getScale(), 1.0);
  EXPECT_FALSE(sendWheel(view, {120, 0}));
  EXPECT_DOUBLE_EQ(view.getScale(), 1.0);
}

TEST_F(ViewFixture, ShiftSwitchesToRubberBand)
{
  // Key events go to the view itself, unlike the mouse events, which go to the viewport.
  QTest::keyPress(&view, Qt::Key_Shift);
  EXPECT_EQ(view.dragMode(), QGraphicsView::RubberBandDrag);
  QTest::keyRelease(&view, Qt::Key_Shift);
  EXPECT_EQ(view.dragMode(), QGraphicsView::ScrollHandDrag);
}

TEST_F(ViewFixture, VoidPressOnlyOnEmptyCanvas)
{
  addNode(scene, 1, {0, 0});
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QSignalSpy voidPressed(&view, &BtGraphicsView::voidPressed);
  // Mapped only after the view is shown, since showing it moves the visible part. The node covers
  // (0, 0) to (100, 40), so y = 20 hits it and y = 150 lies far below it.
  const QPoint onNode = view.mapFromScene(QPointF(30, 20));
  const QPoint empty = view.mapFromScene(QPointF(30, 150));
  sendMouse(view, QEvent::MouseButtonPress, onNode, Qt::LeftButton, Qt::LeftButton);
  sendMouse(view, QEvent::MouseButtonRelease, onNode, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(voidPressed.count(), 0);
  sendMouse(view, QEvent::MouseButtonPress, empty, Qt::LeftButton, Qt::LeftButton);
  sendMouse(view, QEvent::MouseButtonRelease, empty, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(voidPressed.count(), 1);
}

TEST_F(ViewFixture, HandPanningMovesPastTheEdgeButRubberBandNever)
{
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // A scene rectangle smaller than the viewport leaves the scroll bars nothing to scroll.
  view.setSceneRect(0, 0, 100, 100);
  const QPoint start(200, 150);
  const QPoint left(150, 150);

  // Shift comes only as a modifier of the mouse events here, with no key press before it. The same
  // 50 pixel drag must then leave the scene rectangle where it is.
  sendMouse(view, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  sendMouse(view, QEvent::MouseMove, left, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
  sendMouse(view, QEvent::MouseButtonRelease, left, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
  EXPECT_EQ(view.sceneRect(), QRectF(0, 0, 100, 100));

  // The press grabs scene point (50, 50) at the centre; the pointer ends 50 pixels to the left,
  // so the rectangle moves 50 units right instead of the view stopping at the edge.
  sendMouse(view, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  sendMouse(view, QEvent::MouseMove, left, Qt::NoButton, Qt::LeftButton);
  sendMouse(view, QEvent::MouseButtonRelease, left, Qt::LeftButton, Qt::NoButton);
  // The positions pass through whole pixels, hence the tolerance of one unit. The drag is purely
  // horizontal, so y must not change at all.
  EXPECT_NEAR(view.sceneRect().x(), 50.0, 1.0);
  EXPECT_DOUBLE_EQ(view.sceneRect().y(), 0.0);
  EXPECT_DOUBLE_EQ(view.sceneRect().width(), 100.0);
}

TEST_F(ViewFixture, ShowingCentresOnTheItemsAndFitsLargeScenes)
{
  // A node of 100 x 40 at (1000, 1000) has its middle at (1050, 1020), which is where the view
  // must centre. It fits at full size, so the scale stays 1.0.
  addNode(scene, 1, {1000, 1000});
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  const QPointF centre = view.mapToScene(view.viewport()->rect().center());
  EXPECT_NEAR(centre.x(), 1050, 1.5);
  EXPECT_NEAR(centre.y(), 1020, 1.5);
  EXPECT_DOUBLE_EQ(view.getScale(), 1.0);

  addNode(scene, 2, {3000, 1000});
  view.centerScene();
  // The items now span 1000 to 3100, so 2100 units have to fit into about 400 pixels, a scale near
  // 0.19. Fitting may therefore go below the 0.3 at which setupScale stops.
  EXPECT_LT(view.getScale(), 0.2);
  EXPECT_TRUE(view.mapToScene(view.viewport()->rect()).boundingRect().contains(scene.itemsBoundingRect()));
  // For the item index, which cuts a long, thin rectangle into slivers.
  EXPECT_TRUE(scene.sceneRect().contains(scene.itemsBoundingRect()));
  EXPECT_DOUBLE_EQ(scene.sceneRect().width(), scene.sceneRect().height());
}

TEST_F(ViewFixture, BackgroundFollowsTheProcessWideStyle)
{
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  defaultViewStyle().BackgroundColor = QColor(10, 20, 30);
  // The view caches its background, so without this the grab could still show the old colour.
  view.resetCachedContent();
  const QImage image = view.viewport()->grab().toImage();
  // Put back before the checks, as the style belongs to the whole process. The brush must keep the
  // new colour all the same, which shows that the view took it over while painting.
  defaultViewStyle() = BtViewStyle{};
  EXPECT_EQ(view.backgroundBrush().color(), QColor(10, 20, 30));
  const QPoint between = view.mapFromScene(QPointF(7, 7));
  EXPECT_EQ(image.pixelColor(between), QColor(10, 20, 30));
}

TEST_F(ViewFixture, FineGridIsLeftOutWhenTooDense)
{
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // Only the fine grid (60, 60, 60) is lighter than the background (53, 53, 53).
  const auto finePixels = [this] {
    const QImage image = view.viewport()->grab().toImage();
    int count = 0;
    for (int x = 0; x < image.width(); ++x)
    {
      count += image.pixelColor(x, image.height() / 2 + 3).red() > 53 ? 1 : 0;
    }
    return count;
  };
  EXPECT_GT(finePixels(), 10);
  view.setupScale(0.3);
  // Drops the cached background so that the next grab draws the grid for the new scale.
  view.resetCachedContent();
  EXPECT_EQ(finePixels(), 0);
}

// Below a readable size the nodes also leave their widgets undrawn.
TEST_F(ViewFixture, ZoomingOutBelowReadableSizeDropsTheNodeCaches)
{
  // Qt does not paint an item that carries ItemHasNoContents, so the flag on the proxy tells
  // whether the widget is drawn.
  const auto skipsWidget = [](const BtNodeItem* item) {
    return bool(item->embeddedWidget()->graphicsProxyWidget()->flags() & QGraphicsItem::ItemHasNoContents);
  };
  BtNodeItem* node = addNode(scene, 1, {0, 0});
  node->setEmbeddedWidget(new QWidget);
  EXPECT_FALSE(scene.isZoomedOut());
  EXPECT_EQ(node->cacheMode(), QGraphicsItem::DeviceCoordinateCache);
  EXPECT_FALSE(skipsWidget(node));

  view.setupScale(0.3);
  EXPECT_TRUE(scene.isZoomedOut());
  EXPECT_EQ(node->cacheMode(), QGraphicsItem::NoCache);
  EXPECT_TRUE(skipsWidget(node));
  // Added while the scene is already zoomed out, so this node sees no change of scale and has to
  // take the present state when it joins.
  BtNodeItem* later = addNode(scene, 2, {300, 0});
  later->setEmbeddedWidget(new QWidget);
  EXPECT_EQ(later->cacheMode(), QGraphicsItem::NoCache) << "items added meanwhile follow";
  EXPECT_TRUE(skipsWidget(later));

  // Two steps give 0.3 x 1.2 x 1.2 = 0.432, which is readable again, and the two steps down
  // further on return to 0.3. Both nodes must switch back, whichever state they were created in.
  view.scaleUp();
  view.scaleUp();
  EXPECT_FALSE(scene.isZoomedOut());
  EXPECT_EQ(node->cacheMode(), QGraphicsItem::DeviceCoordinateCache);
  EXPECT_EQ(later->cacheMode(), QGraphicsItem::DeviceCoordinateCache);
  EXPECT_FALSE(skipsWidget(node));
  EXPECT_FALSE(skipsWidget(later));
  view.scaleDown();
  view.scaleDown();
  EXPECT_TRUE(scene.isZoomedOut());
}

// A node that knows the size of its content but has no widget yet is waiting. Painting it in a
// view at a readable scale makes the scene emit contentRequested with its id, and the test then
// takes away one condition after another.
TEST_F(ViewFixture, NodesWaitingForTheirWidgetAskWhenAViewDrawsThemReadably)
{
  QSignalSpy requested(&scene, &BtGraphicsScene::contentRequested);
  // Setting a content size without a widget is what makes the node wait. The geometry then
  // reserves 80 + 8 by 30 + 8 units, so its size is already 88 x 38.
  const auto waiting = [this](NodeId id, QPointF pos) {
    BtNodeItem* node = addNode(scene, id, pos);
    node->setContentSize({80, 30});
    node->recomputeGeometry();
    return node;
  };
  BtNodeItem* seen = waiting(1, {0, 0});
  // Two counterexamples: node 2 waits but lies far out of sight, and node 3 is in sight but has no
  // content size, so it waits for nothing.
  waiting(2, {5000, 0});
  addNode(scene, 3, {150, 0});
  EXPECT_EQ(seen->geometry().size(), QSize(88, 38)) << "the room of the widget to come";

  // Forgets earlier requests, repaints, lets the event loop run and joins the ids of all batches.
  // A node requested twice would appear twice in the result, so comparing with a single id also
  // checks for repeats.
  const auto askedFor = [&] {
    requested.clear();
    view.viewport()->repaint();
    // The paint itself may wait for a turn, and the requests come a turn after it.
    for (int turn = 0; turn < 3; ++turn)
    {
      QCoreApplication::processEvents();
    }
    std::vector<NodeId> ids;
    for (const QList<QVariant>& args : requested)
    {
      const auto batch = args.at(0).value<std::vector<NodeId>>();
      ids.insert(ids.end(), batch.begin(), batch.end());
    }
    return ids;
  };
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // Showing the view has fitted the whole scene of about 5100 units, which makes the nodes tiny.
  // Scale and centre must be set again after each show.
  view.setupScale(1.0);
  view.centerOn(seen);
  EXPECT_EQ(askedFor(), std::vector<NodeId>{1}) << "only the waiting node in sight, once for the turn";
  EXPECT_EQ(scene.readableViewRects().size(), 1u);

  view.setupScale(MinimumDetailScale / 2);
  view.centerOn(seen);
  EXPECT_TRUE(askedFor().empty()) << "too small to read";
  EXPECT_TRUE(scene.readableViewRects().empty());
  view.setupScale(1.0);
  view.centerOn(seen);
  view.hide();
  EXPECT_TRUE(askedFor().empty()) << "no view shows it";
  // Draws the scene without a view. The spy was last cleared inside askedFor, so anything counted
  // here would come from the hidden view or from this picture.
  renderScene(scene, scene.itemsBoundingRect());
  QCoreApplication::processEvents();
  EXPECT_TRUE(requested.isEmpty()) << "nor does a picture";
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  view.setupScale(1.0);
  view.centerOn(seen);

  auto* widget = new QWidget;
  widget->setFixedSize(50, 20);
  seen->setEmbeddedWidget(widget);
  EXPECT_FALSE(seen->awaitsContent());
  EXPECT_TRUE(askedFor().empty()) << "a node with its widget asks nothing";

  // Without its widget the node waits again and is requested once more. Its room now comes from
  // the removed widget, 50 + 8 by 20 + 8, and no longer from the content size of 80 x 30.
  seen->removeEmbeddedWidget();
  EXPECT_TRUE(seen->childItems().isEmpty());
  EXPECT_EQ(seen->geometry().size(), QSize(58, 28)) << "the node keeps the room its widget took";
  EXPECT_EQ(askedFor(), std::vector<NodeId>{1});
}
