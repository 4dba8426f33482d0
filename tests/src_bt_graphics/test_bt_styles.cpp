/*
 * Pins the values that node, connection and view style records start with, how the process-wide
 * records behave, and how sanitized() repairs unusable numbers. The first test fixes the built-in
 * values, and the second compares the shared records with freshly built ones. Shared records
 * outlive a test, so one that changes them has to put them back.
 */
#include "bt_graphics/bt_connection_style.h"
#include "bt_graphics/bt_node_style.h"
#include "bt_graphics/bt_view_style.h"

#include <gtest/gtest.h>

#include <limits>

using namespace BtGraphics;

TEST(Styles, DefaultConstructedRecordsHoldTheBuiltInLook)
{
  const BtNodeStyle node;
  EXPECT_EQ(node.DashedBoundaryColor.alpha(), 0);
  EXPECT_EQ(node.NormalBoundaryColor, QColor(Qt::white));
  EXPECT_EQ(node.SelectedBoundaryColor, QColor(255, 165, 0));
  EXPECT_EQ(node.GradientColor3, QColor(58, 58, 58));
  EXPECT_EQ(node.WarningColor, QColor(128, 128, 0));
  EXPECT_DOUBLE_EQ(node.PenWidth, 1.0);
  EXPECT_DOUBLE_EQ(node.HoveredPenWidth, 1.5);
  EXPECT_DOUBLE_EQ(node.ConnectionPointDiameter, 8.0);
  EXPECT_DOUBLE_EQ(node.Opacity, 0.8);

  const BtConnectionStyle connection;
  EXPECT_EQ(connection.NormalColor, QColor(0, 139, 139));
  EXPECT_EQ(connection.HoveredColor, QColor(224, 255, 255));
  EXPECT_DOUBLE_EQ(connection.LineWidth, 3.0);
  EXPECT_DOUBLE_EQ(connection.PointDiameter, 10.0);

  const BtViewStyle view;
  EXPECT_EQ(view.BackgroundColor, QColor(53, 53, 53));
  EXPECT_EQ(view.FineGridColor, QColor(60, 60, 60));
  EXPECT_EQ(view.CoarseGridColor, QColor(25, 25, 25));
}

TEST(Styles, ProcessWideRecordsStartAtDefaultsAndKeepChanges)
{
  // Holds only while no earlier test in the same process has left a shared record changed.
  EXPECT_EQ(defaultNodeStyle(), BtNodeStyle{});
  EXPECT_EQ(defaultConnectionStyle(), BtConnectionStyle{});
  EXPECT_EQ(defaultViewStyle(), BtViewStyle{});

  defaultViewStyle().BackgroundColor = Qt::red;
  defaultNodeStyle().PenWidth = 2.5;
  EXPECT_EQ(defaultViewStyle().BackgroundColor, QColor(Qt::red));
  EXPECT_DOUBLE_EQ(defaultNodeStyle().PenWidth, 2.5);
  // Equal addresses show that each call returns a reference to one object, which is why the writes
  // above stay visible.
  EXPECT_EQ(&defaultNodeStyle(), &defaultNodeStyle());

  // EXPECT failures do not end the test, so this reset still runs after a mismatch above.
  defaultViewStyle() = BtViewStyle{};
  defaultNodeStyle() = BtNodeStyle{};
}

TEST(Styles, NonPositiveWidthsAndDiametersFallBack)
{
  // NaN compares false with everything, so a plain "value <= 0" check would let it through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const double bad : {0.0, -2.0, nan})
  {
    BtNodeStyle node;
    node.PenWidth = bad;
    node.HoveredPenWidth = bad;
    node.ConnectionPointDiameter = bad;
    // Zero is a legal opacity and must survive, not turn into the default 0.8.
    node.Opacity = 0.0;
    const BtNodeStyle fixedNode = node.sanitized();
    EXPECT_DOUBLE_EQ(fixedNode.PenWidth, 1.0) << bad;
    EXPECT_DOUBLE_EQ(fixedNode.HoveredPenWidth, 1.5) << bad;
    EXPECT_DOUBLE_EQ(fixedNode.ConnectionPointDiameter, 8.0) << bad;
    EXPECT_DOUBLE_EQ(fixedNode.Opacity, 0.0) << "only values that break drawing are replaced";

    BtConnectionStyle connection;
    connection.LineWidth = bad;
    connection.ConstructionLineWidth = bad;
    connection.PointDiameter = bad;
    const BtConnectionStyle fixedConnection = connection.sanitized();
    EXPECT_DOUBLE_EQ(fixedConnection.LineWidth, 3.0) << bad;
    EXPECT_DOUBLE_EQ(fixedConnection.ConstructionLineWidth, 2.0) << bad;
    EXPECT_DOUBLE_EQ(fixedConnection.PointDiameter, 10.0) << bad;
  }

  // Positive values pass unchanged even when far from the defaults, such as 0.25 against a default
  // pen width of 1.0.
  BtNodeStyle custom;
  custom.PenWidth = 0.25;
  custom.ConnectionPointDiameter = 20.0;
  EXPECT_EQ(custom.sanitized(), custom);
}
