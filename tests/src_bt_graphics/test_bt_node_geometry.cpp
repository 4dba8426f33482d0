/*
 * Checks the arithmetic that sizes a node around its caption, ports and embedded widget and then
 * places these parts. recompute measures the parts and stores the size, while the position queries
 * work from the stored values, the current layout and the process-wide node style. Several tests
 * therefore call recompute to set up ports or a caption and then setSize to get round numbers.
 * Changes to the default style are undone at the end of a test, because later tests read the same
 * object.
 */
#include "bt_graphics/bt_node_geometry.h"
#include "bt_graphics/bt_node_style.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace BtGraphics;

// Horizontal layout: the width is the larger of caption + 8 and widget + 16, and the height is
// caption + 8 + the larger of the widget and the port row. With a caption of 50 x 15, a widget of
// 100 x 10 and a port row of 17 + 4 = 21, that gives 116 x (15 + 8 + 21) = 116 x 44.
TEST(NodeGeometrySize, FormulaForBothLayouts)
{
  struct Case
  {
    PortLayout layout;
    bool anyPort;
    QSize caption;
    QSize widget;
    QSize expected;
  };
  const auto H = PortLayout::Horizontal;
  // Vertical layout: the width is the larger of caption and widget plus 8, and the height is
  // caption + 8 + the larger of the widget and 4. A widget only 2 high thus gives 15 + 8 + 4 = 27,
  // and one 40 high gives 63. Having ports makes no difference to these sizes.
  const auto V = PortLayout::Vertical;
  const Case cases[] = {
    {H, true, {50, 15}, {0, 0}, {58, 44}},
    {H, false, {50, 15}, {0, 0}, {58, 23}},
    {H, false, {0, 0}, {0, 0}, {16, 8}},
    {H, true, {50, 15}, {100, 10}, {116, 44}},
    {H, true, {50, 15}, {100, 60}, {116, 83}},
    {V, true, {0, 0}, {0, 0}, {8, 12}},
    {V, false, {50, 15}, {0, 0}, {58, 27}},
    {V, true, {50, 15}, {100, 2}, {108, 27}},
    {V, true, {50, 15}, {100, 40}, {108, 63}},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(BtNodeGeometry::computeSize(c.layout, c.anyPort, c.caption, c.widget, 17, 4), c.expected)
      << "layout " << static_cast<int>(c.layout) << " caption " << c.caption.width() << "x"
      << c.caption.height() << " widget " << c.widget.width() << "x" << c.widget.height();
  }
}

TEST(NodeGeometrySize, RecomputeMeasuresCaptionAndWidget)
{
  BtNodeGeometry geometry(PortLayout::Vertical);
  // Until the first recompute the size is the invalid QSize(-1, -1), not an empty one.
  EXPECT_EQ(geometry.size(), QSize(-1, -1));
  EXPECT_GT(geometry.portSize(), 0u);

  geometry.recompute(false, false, QString(), nullptr);
  EXPECT_EQ(geometry.size(), QSize(8, 12));
  EXPECT_TRUE(geometry.captionRect().isNull());

  QWidget widget;
  widget.resize(100, 40);
  geometry.recompute(true, true, QString(), &widget);
  EXPECT_EQ(geometry.size(), QSize(108, 48));

  geometry.setLayout(PortLayout::Horizontal);
  EXPECT_EQ(geometry.size(), QSize(108, 48)) << "changing the layout does not recompute";
  geometry.recompute(true, false, "Sequence", &widget);
  const QRectF caption = geometry.captionRect();
  EXPECT_GT(caption.width(), 0);
  EXPECT_LT(caption.top(), 0) << "measured from the baseline";
  // The size of the caption depends on the fonts of the machine, so the expected numbers are built
  // from the measured rectangle, cut to whole units.
  const int cw = static_cast<int>(caption.width());
  const int ch = static_cast<int>(caption.height());
  // One port is enough to reserve the port row. The widget is 40 high, so the row decides the
  // height only if it is taller than that.
  const int portRow = static_cast<int>(geometry.portSize()) + 4;
  EXPECT_EQ(geometry.size(), QSize(std::max(cw + 8, 116), ch + 8 + std::max(40, portRow)));
  EXPECT_DOUBLE_EQ(geometry.captionPosition().x(), (geometry.size().width() - cw) / 2.0);
  EXPECT_DOUBLE_EQ(geometry.captionPosition().y(), ch + 2.0);

  geometry.setSize({30, 30});
  EXPECT_EQ(geometry.size(), QSize(30, 30));
}

TEST(NodeGeometryPorts, CentresAndLabelStarts)
{
  BtNodeGeometry geometry(PortLayout::Horizontal);
  geometry.recompute(true, true, QString(), nullptr);
  // Overrides the measured size, so that the expected positions do not depend on a font.
  geometry.setSize({100, 40});
  EXPECT_EQ(geometry.portPosition(PortType::In), QPointF(0, 20));
  EXPECT_EQ(geometry.portPosition(PortType::Out), QPointF(100, 20));
  // None is answered with the origin, not with an error, so callers cannot tell it from a real
  // position there.
  EXPECT_EQ(geometry.portPosition(PortType::None), QPointF(0, 0));
  EXPECT_EQ(geometry.portTextPosition(PortType::In).x(), 4);
  EXPECT_EQ(geometry.portTextPosition(PortType::Out).x(), 96);
  EXPECT_GT(geometry.portTextPosition(PortType::In).y(), 20);

  // The ports move to the middle of the top and bottom edges at once, as positions are worked out
  // from the current layout without another recompute.
  geometry.setLayout(PortLayout::Vertical);
  EXPECT_EQ(geometry.portPosition(PortType::In), QPointF(50, 0));
  EXPECT_EQ(geometry.portPosition(PortType::Out), QPointF(50, 40));
  EXPECT_EQ(geometry.portTextPosition(PortType::Out), QPointF(50, 35));
  EXPECT_EQ(geometry.portTextPosition(PortType::None), QPointF(0, 0));
}

TEST(NodeGeometryPorts, HitTestIsStrictAndIgnoresHiddenPorts)
{
  BtNodeGeometry geometry(PortLayout::Vertical);
  // Gives the node an In port only; the Out port at (50, 40) must then miss even at its exact
  // centre.
  geometry.recompute(true, false, QString(), nullptr);
  geometry.setSize({100, 40});
  const QPointF in(50, 0);
  EXPECT_TRUE(geometry.checkPortHit(PortType::In, in));
  EXPECT_TRUE(geometry.checkPortHit(PortType::In, in + QPointF(0, 15.9)));
  // The radius is 16 at the default diameter of 8, and a distance of exactly 16 is already a miss.
  EXPECT_FALSE(geometry.checkPortHit(PortType::In, in + QPointF(0, 16)));
  EXPECT_FALSE(geometry.checkPortHit(PortType::In, in + QPointF(-16, 0)));
  EXPECT_FALSE(geometry.checkPortHit(PortType::Out, QPointF(50, 40))) << "the node has no Out port";
  EXPECT_FALSE(geometry.checkPortHit(PortType::None, QPointF(0, 0)));

  // A theme that sets the diameter to 0 must not make ports impossible to hit.
  defaultNodeStyle().ConnectionPointDiameter = 0;
  EXPECT_TRUE(geometry.checkPortHit(PortType::In, in + QPointF(0, 15.9)));
  // The radius is twice the diameter, so 20 gives 40 and a distance of 39 hits.
  defaultNodeStyle().ConnectionPointDiameter = 20;
  EXPECT_TRUE(geometry.checkPortHit(PortType::In, in + QPointF(0, 39)));
  defaultNodeStyle() = BtNodeStyle{};
}

TEST(NodeGeometryPorts, BoundingRectWidensThePortSides)
{
  BtNodeGeometry geometry(PortLayout::Horizontal);
  geometry.setSize({100, 40});
  // The margin of 11 is added only on the sides that carry ports: 100 + 2 x 11 = 122 wide here,
  // and 40 + 22 = 62 high in the vertical layout.
  EXPECT_EQ(geometry.boundingRect(), QRectF(-11, 0, 122, 40));
  geometry.setLayout(PortLayout::Vertical);
  EXPECT_EQ(geometry.boundingRect(), QRectF(0, -11, 100, 62));
  // A negative hover pen must not shrink the margin, so the bounds stay those of the default
  // style.
  defaultNodeStyle().HoveredPenWidth = -1;
  EXPECT_EQ(geometry.boundingRect(), QRectF(0, -11, 100, 62));
  defaultNodeStyle() = BtNodeStyle{};
}

TEST(NodeGeometryWidget, ExpandingWidgetSitsUnderCaptionOthersAreCentred)
{
  BtNodeGeometry geometry(PortLayout::Horizontal);
  EXPECT_EQ(geometry.widgetPosition(), QPointF(0, 0));

  QWidget widget;
  widget.resize(60, 10);
  widget.setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  geometry.recompute(true, true, "Caption", &widget);
  const int ch = static_cast<int>(geometry.captionRect().height());
  EXPECT_EQ(geometry.widgetPosition(), QPointF(4, ch));

  // The policy is read when the position is asked for, so no recompute is needed. The widget, 10
  // high, is now centred between the bottom of the caption and the bottom of the node.
  widget.setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  const double h = geometry.size().height();
  EXPECT_EQ(geometry.widgetPosition(), QPointF(4, (h + ch - 10) / 2));
}
