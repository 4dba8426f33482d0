/*
 * Tests the timeline at two levels: TimelineGeometry, which turns a widget size and a time range
 * into pixels and back, and TimelineWidget, which uses such positions to paint lanes, answer
 * presses and tooltips, and export an image. The geometry tests state exact pixels, including
 * those on borders and for sizes with no room. The widget tests then read painted colours, signals
 * and tooltip texts. Queries are shared pointers, so a test can alter one after handing it to the
 * widget.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <cstdint>
#include <limits>
#include <memory>

#include "replay/widgets/timeline_geometry.h"
#include "replay/widgets/timeline_widget.h"

namespace
{
using BT::NodeStatus;

// The filter is fixed because only the tooltip test reads it. The uid is left as the query's own
// constructor sets it.
vantu::LogQuery::Ptr Query(int order, const char* color, std::vector<vantu::QueryTransition> transitions = {})
{
  auto query = std::make_shared<vantu::LogQuery>();
  query->order = order;
  query->color = color;
  query->info.filter = "Move*";
  query->results.transitions = std::move(transitions);
  return query;
}

// All results belong to node 1, since the timeline places them by time, status and duration.
vantu::QueryTransition Result(std::int64_t time, NodeStatus status, std::int64_t duration = 0)
{
  return {{Microseconds{time}, 1, status}, Microseconds{duration}};
}
}  // namespace

TEST(TimelineGeometry, FrameInnerAreaAndLanes)
{
  const TimelineGeometry noSlider(200, 600, 0, Microseconds{0}, Microseconds{100});
  // QRect built from two points includes both corners, so this frame ends in column 199 and row
  // 598.
  EXPECT_EQ(noSlider.frame(), QRect(QPoint(-1, 0), QPoint(199, 598))) << "the frame starts outside the widget";
  EXPECT_EQ(noSlider.inner(), QRect(QPoint(0, 1), QPoint(199, 598)));

  const TimelineGeometry area(600, 600, 5, Microseconds{0}, Microseconds{100});
  // The slider's margin is taken off on both sides: 600 - 2 * 5.
  EXPECT_EQ(area.inner().width(), 590);
  // The inner rows 1 to 598 are 598 in number, and 598 / 3 gives 199 with one left over. The lanes
  // are therefore rows 1 to 199, 200 to 398 and 399 to 597, and row 598 belongs to none.
  EXPECT_EQ(area.laneHeight(3), 199);
  struct Case
  {
    int y;
    std::optional<int> lane;
  };
  for (const Case c : {Case{1, 0}, Case{199, 0}, Case{200, 1}, Case{398, 1}, Case{399, 2}, Case{597, 2},
                       Case{598, std::nullopt}})
  {
    EXPECT_EQ(area.laneAt(c.y, 3), c.lane) << "y " << c.y << ": the last row below the lanes is no lane";
  }
  EXPECT_EQ(area.laneHeight(0), 0);
  EXPECT_EQ(area.laneHeight(1000), 0) << "more lanes than rows";
  // A lane height of zero must end in no lane, not in a division by it.
  EXPECT_EQ(area.laneAt(10, 1000), std::nullopt);
  EXPECT_EQ(TimelineGeometry(600, 1, 0, Microseconds{0}, Microseconds{100}).laneHeight(1), 0) << "no rows";
}

TEST(TimelineGeometry, SpansOfTransitions)
{
  // 101 pixels wide over 1'000 µs from 5'000.
  const TimelineGeometry area(101, 20, 0, Microseconds{5'000}, Microseconds{1'000});
  struct Case
  {
    const char* name;
    std::int64_t time;
    std::int64_t length;
    std::optional<std::pair<int, int>> span;
  };
  // Half the maximum, so that adding a start time to it cannot overflow.
  const std::int64_t huge = std::numeric_limits<std::int64_t>::max() / 2;
  // Results are rounded to the nearest pixel: 500 µs into the range is about 50.5 and becomes 51.
  // Ends far outside are held 4 pixels beyond either edge, at -4 and 105, which keeps huge times
  // within an int while the bar still runs off the visible area.
  const Case cases[] = {
    {"the whole width", 5'000, 999, std::pair{0, 101}},
    {"a point at the start", 5'000, 0, std::pair{0, 0}},
    {"half way", 5'500, 0, std::pair{51, 51}},
    {"from before the range", 4'000, 1'500, std::pair{-4, 51}},
    {"endless", 5'500, huge, std::pair{51, 105}},
    {"ends before the range", 3'000, 1'999, std::pair{-4, 0}},
    {"after the range", 6'001, 10, std::pair{101, 102}},
    {"long after the range", 90'000, 0, std::pair{105, 105}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const auto span = area.span(Microseconds{c.time}, Microseconds{c.length});
    ASSERT_EQ(span.has_value(), c.span.has_value());
    if (span)
    {
      EXPECT_EQ(std::pair(span->x0, span->x1), *c.span);
    }
  }
  for (const std::int64_t duration : {0, 1})
  {
    EXPECT_FALSE(TimelineGeometry(101, 20, 0, Microseconds{0}, Microseconds{duration}).span(Microseconds{0}, Microseconds{0}))
        << "a range of " << duration << " µs has no scale";
  }
}

TEST(TimelineGeometry, TimeUnderAPress)
{
  // The inner area is 110 - 2 * 5 = 100 pixels wide for 10'000 µs, so a pixel stands for 100 µs
  // and 50 pixels from the left edge are 5'000.
  const TimelineGeometry area(110, 30, 5, Microseconds{1'000'000}, Microseconds{10'000});
  EXPECT_EQ(area.timeAt(QPoint(5, 10)), Microseconds{1'000'000}) << "the inner area's left edge";
  EXPECT_EQ(area.timeAt(QPoint(55, 10)), Microseconds{1'005'000});
  EXPECT_EQ(area.timeAt(QPoint(4, 10)), std::nullopt) << "in the margin";
  EXPECT_EQ(area.timeAt(QPoint(50, 0)), std::nullopt) << "on the frame's top row";
  EXPECT_EQ(TimelineGeometry(110, 30, 5, Microseconds{0}, Microseconds{0}).timeAt(QPoint(50, 10)), std::nullopt)
      << "a cleared timeline";
  // The margins use up the whole width of 10, so there is nothing to divide by.
  EXPECT_EQ(TimelineGeometry(10, 30, 5, Microseconds{0}, Microseconds{100}).timeAt(QPoint(5, 10)), std::nullopt)
      << "no inner width";
}

TEST(TimelineWidget, LanesOfVisibleQueriesInOrder)
{
  TimelineWidget timeline;
  EXPECT_EQ(timeline.minimumSizeHint(), QSize(100, 0));
  EXPECT_EQ(timeline.sizeHint(), QSize(0, 0));
  EXPECT_EQ(timeline.getSliderMargin(), 0);

  // Added in the order 2, 0, 1, so the list below can only be right if it is sorted by that field
  // and not by arrival.
  auto first = Query(2, "#ff0000");
  auto second = Query(0, "#00ff00");
  auto third = Query(1, "#0000ff");
  for (const auto& query : {first, second, third})
  {
    timeline.addQueryResult(query);
  }
  // The height is 8 for a visible lane plus 2: 26 for three lanes and 18 for two, but 0 with no
  // query at all.
  EXPECT_EQ(timeline.minimumSizeHint(), QSize(100, 26));
  EXPECT_EQ(timeline.visibleQueriesOrdered(), (std::vector{second, third, first}));

  // The flag is changed on the shared object behind the widget's back, so the widget has to be
  // told by the call that follows.
  third->visible = false;
  timeline.onQueriesChaned();
  EXPECT_EQ(timeline.minimumSizeHint(), QSize(100, 18));
  EXPECT_EQ(timeline.visibleQueriesOrdered(), (std::vector{second, first}));

  auto replacement = Query(5, "#000000");
  // With an equal uid, adding replaces the earlier query instead of giving it a second lane.
  replacement->info.uid = first->info.uid;
  timeline.addQueryResult(replacement);
  timeline.removeQueryResults(second->info.uid);
  // The third query is still held but hidden, so only the replacement is left to show.
  EXPECT_EQ(timeline.visibleQueriesOrdered(), (std::vector{replacement}));
  timeline.clear();
  EXPECT_TRUE(timeline.visibleQueriesOrdered().empty());
}

TEST(TimelineWidget, PaintsBarsAndTicksInTheirLanes)
{
  TimelineWidget timeline;
  timeline.resize(102, 42);
  // Times 0 to 100 spread over the 102 columns, so time 50 falls on column 51 and time 100 on 102,
  // one past the last.
  timeline.setTimeRange(Microseconds{0}, Microseconds{101});
  // Lane 0: a run over the first half ending in a success. Lane 1: a failure at the end.
  timeline.addQueryResult(
      Query(0, "#ff0000", {Result(0, NodeStatus::RUNNING, 50), Result(50, NodeStatus::SUCCESS), Result(-500, NodeStatus::FAILURE)}));
  timeline.addQueryResult(Query(1, "#0000ff", {Result(100, NodeStatus::FAILURE)}));
  const QImage image = timeline.grab().toImage();

  const auto at = [&](int x, int y) { return image.pixelColor(x, y).name(); };
  // Inner area: x 0..101, y 1..40; lanes of 20 rows.
  EXPECT_EQ(at(10, 10), "#ff0000");
  EXPECT_EQ(at(80, 10), "#ffffff");
  // A tick reaches two columns to the left of its end, here from 51 back to 49, and is drawn over
  // the bar in a darker shade of the same colour.
  EXPECT_EQ(at(49, 10), QColor("#ff0000").darker(200).name()) << "the success tick";
  // The failure at -500 is held at -4, so even its full tick lies outside the widget.
  EXPECT_EQ(at(1, 10), "#ff0000") << "a failure long before the range draws no tick";
  EXPECT_EQ(at(100, 30), QColor("#0000ff").darker(200).name());
  EXPECT_EQ(at(50, 30), "#ffffff");
}

TEST(TimelineWidget, TicksJustOutsideTheRangeReachIntoIt)
{
  TimelineWidget timeline;
  timeline.resize(102, 22);
  timeline.setTimeRange(Microseconds{0}, Microseconds{10'000});
  // Their ends round to the inner area's first column and to one past its last (102).
  timeline.addQueryResult(Query(0, "#ff0000", {Result(-20, NodeStatus::SUCCESS), Result(10'020, NodeStatus::FAILURE)}));
  const QImage image = timeline.grab().toImage();
  const std::string tick = QColor("#ff0000").darker(200).name().toStdString();
  const std::string white = "#ffffff";
  for (const auto& [x, color] : {std::pair{0, tick}, {1, white}, {99, white}, {100, tick}, {101, tick}})
  {
    EXPECT_EQ(image.pixelColor(x, 10).name().toStdString(), color) << x;
  }
}

TEST(TimelineWidget, PressSeeksOnlyOverTheLanes)
{
  TimelineWidget timeline;
  timeline.resize(101, 30);
  QSignalSpy seeks(&timeline, &TimelineWidget::seekRequested);
  QTest::mouseClick(&timeline, Qt::LeftButton, {}, QPoint(0, 10));
  EXPECT_EQ(seeks.count(), 0) << "duration 0";

  // 1'010 µs over 101 columns make 10 µs a column, so column 50 is 2'000 + 500.
  timeline.setTimeRange(Microseconds{2'000}, Microseconds{1'010});
  QTest::mouseClick(&timeline, Qt::LeftButton, {}, QPoint(0, 10));
  // The right button seeks as well, which is why two signals are expected.
  QTest::mouseClick(&timeline, Qt::RightButton, {}, QPoint(50, 10));
  ASSERT_EQ(seeks.count(), 2);
  EXPECT_EQ(seeks[0][0].value<Microseconds>(), Microseconds{2'000});
  EXPECT_EQ(seeks[1][0].value<Microseconds>(), Microseconds{2'500});
}

TEST(TimelineWidget, ToolTipShowsTheStatisticsOfTheLane)
{
  TimelineWidget timeline;
  timeline.resize(100, 42);
  timeline.show();
  auto query = Query(0, "#ff0000");
  query->info.type = vantu::QueryInfo::InstanceName;
  // Shown as 12 Milliseconds below: the text cuts the fraction and does not round.
  query->results.running_duration = Microseconds{12'999};
  query->results.success_count = 3;
  query->results.failure_count = 1;

  const auto ask = [&](QPoint pos) {
    QHelpEvent help(QEvent::ToolTip, pos, timeline.mapToGlobal(pos));
    // The event is delivered directly, so the result tells whether the widget answered it; no
    // hover delay is involved.
    return QCoreApplication::sendEvent(&timeline, &help);
  };
  EXPECT_FALSE(ask(QPoint(50, 10))) << "no visible query";
  timeline.addQueryResult(query);
  EXPECT_FALSE(ask(QPoint(50, 0))) << "over the white frame";
  // The widget has rows 0 to 41, and its inner area ends at row 40.
  EXPECT_FALSE(ask(QPoint(50, 41))) << "below the inner area";
  ASSERT_TRUE(ask(QPoint(50, 10)));
  EXPECT_EQ(QToolTip::text(), "- Type: Instance Name\n- Filter: Move*\n- Total Time in RUNNING state: 12 Milliseconds\n"
                              "- Number of Successes: 3\n- Number of Failures: 1");
  // The tooltip is global to the application and would otherwise still be showing in a later test.
  QToolTip::hideText();
}

TEST(TimelineWidget, ExportsAnSvgEvenWithoutQueries)
{
  QTemporaryDir dir;
  TimelineWidget timeline;
  timeline.resize(120, 30);
  // The name is given without a suffix, and the export adds ".svg" itself.
  timeline.exportImage(dir.filePath("stats"));
  QFile file(dir.filePath("stats.svg"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray svg = file.readAll();
  EXPECT_TRUE(svg.contains("<svg"));
  // The view box is the frame of a 120 by 30 widget: it starts at column -1 and runs to 119, which
  // is 121 columns, and it covers rows 0 to 28, which is 29.
  EXPECT_TRUE(svg.contains("width=\"") && svg.contains("viewBox=\"-1 0 121 29\"")) << svg.left(600).constData();
}
