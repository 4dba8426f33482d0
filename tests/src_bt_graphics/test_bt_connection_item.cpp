/*
 * Checks how an edge is laid, hit, styled and painted, working on items built by hand in a bare
 * scene. The geometry tests pull the loose end of a draft to chosen points, while the tests of
 * partial painting share one long hovered edge between hidden nodes. Most painting is judged by
 * the pixels of an image. The one test with a shown view repeats each paint on a device that keeps
 * the bounds of strokes in the line's colour, so a small repaint can be judged by what was drawn
 * and not only by what became visible.
 */
#include "bt_graphics/bt_connection_item.h"
#include "bt_graphics/bt_graphics_scene.h"
#include "bt_graphics/bt_graphics_view.h"
#include "bt_graphics/bt_node_item.h"
#include "canvas_test_support.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

using namespace BtGraphics;

namespace
{

// A draft without a start item sits at the origin with both ends at (0, 0); moving its loose
// end gives an edge from (0, 0) to any point.
BtConnectionItem* edgeTo(BtGraphicsScene& scene, QPointF in)
{
  auto* draft = new BtConnectionItem(1, PortType::Out, nullptr);
  // The scene owns the draft from here on, so callers use the returned pointer only while the
  // scene lives and never delete it. Joining the scene comes before the move, so the scene's port
  // layout can be known when the loose end is placed.
  scene.addItem(draft);
  draft->setLooseEndPosition(in);
  return draft;
}

// A hovered edge, halo and all, from (50, 40) to (850, 600) between hidden nodes.
template <typename Edge = BtConnectionItem>
Edge* addLongEdge(BtGraphicsScene& scene)
{
  // The ports sit in the middle of a node's lower and upper sides: 0 + 100 / 2 = 50 and 40 give
  // the start, 800 + 50 = 850 and 600 the end.
  BtNodeItem* parent = addNode(scene, 1, {0, 0}, {100, 40}, false, true);
  BtNodeItem* child = addNode(scene, 2, {800, 600}, {100, 40}, true, false);
  // Hidden nodes still give the edge its end points but paint nothing, so what a test finds in its
  // image comes from the edge alone.
  parent->hide();
  child->hide();
  auto* edge = new Edge(ConnectionId{1, 2}, parent, child);
  scene.addItem(edge);
  parent->addConnection(edge);
  child->addConnection(edge);
  // The event goes straight to the item, so neither a view nor a mouse position is needed. No
  // leave event follows, and the halo therefore stays on for the paints of the test.
  QGraphicsSceneHoverEvent hover(QEvent::GraphicsSceneHoverEnter);
  scene.sendEvent(edge, &hover);
  return edge;
}

// The longest of the straight segments an edge is drawn with.
double longestSegment(const BtConnectionItem& edge)
{
  double longest = 0;
  // Element 0 is the point the path starts from, so the first segment runs from element 0 to
  // element 1. A path with fewer than two elements gives 0.
  for (int i = 1; i < edge.path().elementCount(); ++i)
  {
    longest = std::max(longest, QLineF(edge.path().elementAt(i - 1), edge.path().elementAt(i)).length());
  }
  return longest;
}

// A device that draws nothing but keeps, in its own coordinates, the bounds of each outline stroked
// on it in a given colour.
class StrokeRecorder : public QPaintDevice
{
public:
  // The engine keeps a reference to the stroke list, which is declared before it and so is built
  // first and destroyed last.
  explicit StrokeRecorder(QColor color) : _engine(color, strokes) {}

  // Filled during a paint and never emptied here: a test clears it just before the repaint it
  // wants to look at.
  std::vector<QRectF> strokes;

  QPaintEngine* paintEngine() const override { return &_engine; }

protected:
  int metric(PaintDeviceMetric metric) const override
  {
    switch (metric)
    {
    case PdmWidth:
    case PdmHeight:
    case PdmWidthMM:
    case PdmHeightMM:
      return 1000;
    case PdmDepth:
      return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
      return 96;
    default:
      return 1;
    }
  }

private:
  class Engine : public QPaintEngine
  {
  public:
    // Claiming all features keeps QPainter from emulating any of them, so outlines arrive in the
    // item's coordinates and the engine has to apply the transform itself.
    Engine(QColor color, std::vector<QRectF>& strokes) : QPaintEngine(AllFeatures), _color(color), _strokes(strokes) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}

    // QPainter hands over changed state before it draws with it. Pen, brush and transform are read
    // afresh each time, whatever the change was.
    void updateState(const QPaintEngineState& state) override
    {
      _transform = state.transform();
      // The pen colour leaves out the halo, which has a colour of its own, and the demand for no
      // brush leaves out filled shapes such as the end dots.
      _stroking = state.pen().color() == _color && state.brush().style() == Qt::NoBrush;
    }

    void drawPath(const QPainterPath& path) override
    {
      if (_stroking)
      {
        // Mapping comes before measuring, so the bounds are in the device's coordinates even if
        // the transform turns the outline. The width of the pen is not part of them.
        _strokes.push_back(_transform.map(path).boundingRect());
      }
    }

    // Polylines and polygons reach the engine here and not through drawPath, so both ways are
    // recorded, whichever the edge draws with.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override
    {
      if (_stroking)
      {
        _strokes.push_back(_transform.map(QPolygonF(QList<QPointF>(points, points + count))).boundingRect());
      }
    }

  private:
    QColor _color;
    std::vector<QRectF>& _strokes;
    QTransform _transform;
    bool _stroking = false;
  };

  // Mutable because paintEngine() is const yet must hand out an engine that can be changed.
  mutable Engine _engine;
};

// An edge whose every paint is also made on a stroke recorder, with the same transform and options.
class RecordedEdge : public BtConnectionItem
{
public:
  using BtConnectionItem::BtConnectionItem;

  // Runs once the base class is built, so linePen() can be called. The edge is neither hovered nor
  // selected yet; hovering adds a halo but keeps this line colour, so the recorder still knows the
  // line later.
  StrokeRecorder recorder{linePen().color()};

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
  {
    BtConnectionItem::paint(painter, option, widget);
    QPainter recording(&recorder);
    // Only the transform is carried over, not the clip. A segment drawn outside the exposed area
    // is therefore recorded too, although the view would never show it.
    recording.setWorldTransform(painter->worldTransform());
    BtConnectionItem::paint(&recording, option, widget);
  }
};

} // namespace

TEST(ConnectionPath, StraightWhenAlmostAlignedElseThirtySegments)
{
  BtGraphicsScene scene;
  struct Case
  {
    QPointF in;
    int elements;
  };
  // Being within 1.9 on either axis gives a straight line of 2 elements, a start and an end. From
  // 2.1 on it is a curve of 31: the start and 30 segments.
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
    // Exact comparison: the last segment must end on the loose end itself, with no rounding left
    // from the curve.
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
  // Downwards, the expected offsets are 0.4 of the distance, kept between 40 and 200: 10 gives 40,
  // 300 gives 120 and 1000 gives 200. Upwards they are larger, 100 for a distance of 100, and
  // again stop at 200. Horizontal layout follows the same numbers along x.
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
      // The second control point lies before the end by the same offset. For (30, 300) it is (30,
      // 300 - 120), or (30, 180), so the curve enters the lower port from above.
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
  // Element 15 of a curve with 30 segments is the point at t = 15 / 30 = 0.5.
  EXPECT_EQ(QPointF(edge->path().elementAt(15)), middle);
  EXPECT_EQ(BtConnectionItem::cubicBezier({0, 0}, {1, 2}, {3, 4}, {5, 6}, 0), QPointF(0, 0));
  EXPECT_EQ(BtConnectionItem::cubicBezier({0, 0}, {1, 2}, {3, 4}, {5, 6}, 1), QPointF(5, 6));
  // At t = 0.5 the weights are 1, 3, 3 and 1 eighths: x = (0 + 0 + 90 + 30) / 8 = 15 and y = (0 +
  // 120 + 180 + 100) / 8 = 50.
  EXPECT_EQ(BtConnectionItem::cubicBezier({0, 0}, {0, 40}, {30, 60}, {30, 100}, 0.5), QPointF(15, 50));
}

TEST(ConnectionItem, RealEdgeAndDraftSetUp)
{
  BtGraphicsScene scene;
  BtNodeItem* parent = addNode(scene, 1, {0, 0});
  BtNodeItem* child = addNode(scene, 2, {0, 200});
  BtConnectionItem edge({1, 2}, parent, child);
  // QGraphicsItem::UserType, 65536, plus 2. Code that casts items by their type depends on this
  // number staying distinct.
  EXPECT_EQ(edge.type(), 65538);
  EXPECT_FALSE(edge.isDraft());
  EXPECT_EQ(edge.zValue(), -1);
  EXPECT_TRUE(edge.flags() & QGraphicsItem::ItemIsSelectable);
  EXPECT_EQ(edge.outPoint(), QPointF(50, 40));
  EXPECT_EQ(edge.inPoint(), QPointF(50, 200));
  EXPECT_EQ(edge.sourceNode(), parent);
  // Bounds: the path's rectangle moved up-left by the dot diameter and grown by three of them.
  EXPECT_EQ(edge.boundingRect(), QRectF(40, 30, 30, 190));
  // The clickable shape reaches 5 to each side of the line at x = 50, more than the drawn line
  // needs, so a thin edge is easier to hit.
  EXPECT_TRUE(edge.shape().contains(QPointF(54.9, 100)));
  EXPECT_FALSE(edge.shape().contains(QPointF(55.1, 100)));

  BtConnectionItem fromIn(2, PortType::In, child);
  EXPECT_TRUE(fromIn.isDraft());
  EXPECT_EQ(fromIn.connectionId(), (ConnectionId{InvalidNodeId, 2}));
  EXPECT_EQ(fromIn.pos(), QPointF(50, 200));
  EXPECT_FALSE(fromIn.flags() & QGraphicsItem::ItemIsSelectable);
  fromIn.setLooseEndPosition({80, 120});
  // Both ends are in the draft's own coordinates, whose origin is its fixed port at (50, 200):
  // (80, 120) - (50, 200) = (30, -80).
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
  // The three edges run straight down at x = 50, 350 and 600, too far apart for one click to reach
  // two of them.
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
  // Lies 2 beside the line, inside the clickable shape but off the line's centre.
  rightClick({52, 120});
  ASSERT_EQ(edgeMenu.count(), 1);
  EXPECT_EQ(edgeMenu.at(0).at(0).value<ConnectionId>(), (ConnectionId{1, 2}));
  EXPECT_EQ(edgeMenu.at(0).at(1).toPointF(), QPointF(52, 120));

  edge->setLocked(true);
  rightClick({52, 120});
  EXPECT_EQ(edgeMenu.count(), 1);

  // Unlocked explicitly, so that no lock can be the reason why the menu stays away; the missing
  // parent id has to be.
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
  // The line is 3 wide, from 48.5 to 51.5, and the halo 6 wide, from 47 to 53. Column 50 is thus
  // line, columns 47 and 52 are halo only, and column 54 is background.
  EXPECT_EQ(image.pixelColor(50, 120), cyan);
  EXPECT_EQ(image.pixelColor(47, 120), lightCyan) << "halo 6 wide";
  EXPECT_EQ(image.pixelColor(52, 120), lightCyan);
  EXPECT_EQ(image.pixelColor(54, 120), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(50, 44), grey) << "end dot of radius 5";
  EXPECT_EQ(image.pixelColor(46, 41), grey);
  EXPECT_EQ(image.pixelColor(50, 196), grey);

  edge->setOverrideColor(Qt::red);
  // The edge is still hovered here, so the orange halo expected below also shows that selection
  // goes before hovering.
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

// An edge may reach across the whole tree, and a paint may show a small piece of it: that paint
// draws only what lies near the piece, and draws the piece as a paint of the whole edge does.
TEST(ConnectionItem, APaintOfPartOfALongEdgeDrawsThatPartAsTheWholeEdgeDoes)
{
  BtGraphicsScene scene;
  BtConnectionItem* edge = addLongEdge(scene);
  ASSERT_EQ(edge->path().elementCount(), BtConnectionItem::CurveSegments + 1);
  const QRectF bounds = edge->boundingRect();
  const double longest = longestSegment(*edge);

  for (const double scale : {0.5, 2.0})
  {
    // Qt applies the left factor first: the bounds move to the origin, then they are scaled. Their
    // 830 by 590 become an image of 415 by 295 at scale 0.5.
    const QTransform toImage =
      QTransform::fromTranslate(-bounds.left(), -bounds.top()) * QTransform::fromScale(scale, scale);
    const auto paint = [&](const QRectF& exposed) {
      QImage image(toImage.mapRect(bounds).toAlignedRect().size(), QImage::Format_ARGB32);
      image.fill(Qt::black);
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setTransform(toImage);
      QStyleOptionGraphicsItem option;
      // The exposed rectangle is the only thing that differs between the two paints. No clip is
      // set, so whatever is drawn beyond it stays visible in the image.
      option.exposedRect = exposed;
      edge->paint(&painter, &option, nullptr);
      return image;
    };
    const QImage whole = paint(bounds);
    for (const double along : {0.15, 0.6})
    {
      const QPointF on = edge->path().pointAtPercent(along);
      const QRectF exposed(on - QPointF(40, 10), QSizeF(50, 30));
      const QImage part = paint(exposed);
      const QRect shown = toImage.mapRect(exposed).toAlignedRect();
      // Beyond the segments that pass near the rectangle, and away from the end dots.
      const int reach = static_cast<int>(std::ceil((longest + 20) * scale));
      const QRect near = shown.adjusted(-reach, -reach, reach, reach);
      const auto byADot = [&](QPoint pixel) {
        return std::ranges::any_of(std::array{edge->outPoint(), edge->inPoint()}, [&](QPointF dot) {
          const QPointF apart = toImage.map(dot) - pixel;
          return std::hypot(apart.x(), apart.y()) < 10 * scale;
        });
      };
      int differing = 0;
      int drawnFar = 0;
      int wholeFar = 0;
      for (int y = 0; y < whole.height(); ++y)
      {
        for (int x = 0; x < whole.width(); ++x)
        {
          const QPoint pixel(x, y);
          if (shown.contains(pixel))
          {
            // Inside the piece every pixel must be equal, smoothed borders included. The ring
            // between the piece and its reach is not judged, since segments may rightly end there.
            differing += part.pixel(pixel) != whole.pixel(pixel) ? 1 : 0;
          }
          else if (!near.contains(pixel) && !byADot(pixel))
          {
            drawnFar += part.pixel(pixel) != qRgb(0, 0, 0) ? 1 : 0;
            wholeFar += whole.pixel(pixel) != qRgb(0, 0, 0) ? 1 : 0;
          }
        }
      }
      EXPECT_EQ(differing, 0) << "scale " << scale << ", along " << along;
      EXPECT_EQ(drawnFar, 0) << "scale " << scale << ", along " << along;
      // Without this, an edge lying wholly near the piece would pass the check above without
      // proving anything.
      EXPECT_GT(wholeFar, 0) << "the edge reaches far beyond the piece";
    }
  }
}

// A view repainting a small part of itself strokes only the segments of a long edge near that part.
TEST(ConnectionItem, AViewRepaintingPartOfALongEdgeStrokesOnlyThatPart)
{
  BtGraphicsScene scene;
  auto* edge = addLongEdge<RecordedEdge>(scene);
  BtGraphicsView view(&scene);
  view.resize(1000, 700);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // At scale 1 a scene unit is a pixel, so the segment length measured in the scene can be
  // compared with viewport coordinates below.
  view.setupScale(1.0);
  view.centerOn(edge->path().pointAtPercent(0.5));
  // Paints still waiting from showing, scaling and centring happen now, before the list is
  // cleared, and do not mix with the repaint under test.
  QCoreApplication::processEvents();
  const QRect part(view.mapFromScene(edge->path().pointAtPercent(0.5)) - QPoint(20, 20), QSize(40, 40));

  edge->recorder.strokes.clear();
  // repaint() paints before it returns, unlike update(), so the strokes can be read on the next
  // line.
  view.viewport()->repaint(part);
  ASSERT_FALSE(edge->recorder.strokes.empty());
  const double reach = longestSegment(*edge) + 20;
  for (const QRectF& stroke : edge->recorder.strokes)
  {
    EXPECT_TRUE(QRectF(part).adjusted(-reach, -reach, reach, reach).contains(stroke))
      << stroke.x() << "," << stroke.y() << " " << stroke.width() << "x" << stroke.height();
  }
}

TEST(ConnectionItem, BrokenStyleNumbersFallBack)
{
  BtConnectionItem draft(1, PortType::Out, nullptr);
  BtConnectionStyle style;
  style.PointDiameter = 0;
  style.LineWidth = -1;
  draft.setStyle(style);
  // Each number falls back separately, a zero diameter to 10 and a negative width to 3, and the
  // style read back holds the values in use, not those passed in.
  EXPECT_DOUBLE_EQ(draft.style().PointDiameter, 10.0);
  EXPECT_DOUBLE_EQ(draft.style().LineWidth, 3.0);
}
