/*
 * Checks that painting merged column runs gives the same picture as painting every query result by
 * itself. The first test pins down how LaneCoverage merges and cuts columns. The second fills
 * three lanes with pseudo-random results, grabs the real timeline, and compares it pixel by pixel
 * with a plain reference painter that uses the same geometry.
 */
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <random>

#include "replay/widgets/lane_coverage.h"
#include "replay/widgets/timeline_geometry.h"
#include "replay/widgets/timeline_widget.h"

namespace
{
using Runs = std::vector<std::pair<int, int>>;

TEST(LaneCoverage, MergesOverlappingAndTouchingColumns)
{
  struct Case
  {
    std::vector<std::pair<int, int>> added;
    Runs runs;
  } cases[] = {
    {{}, {}},
    {{{3, 3}, {5, 4}}, {}},  // empty columns cover nothing
    {{{0, 2}, {2, 5}}, {{0, 5}}},
    {{{0, 2}, {3, 5}}, {{0, 2}, {3, 5}}},
    {{{4, 9}, {0, 6}, {5, 7}}, {{0, 9}}},
    {{{-50, 1}, {9, 60}}, {{-2, 1}, {9, 11}}},  // cut at the first and past the last column
  };
  for (const auto& c : cases)
  {
    // The range includes both ends, columns -2 to 10, while runs exclude their end. So {9, 60} is
    // cut to {9, 11}, and {0, 2} with {3, 5} stays split because column 2 is uncovered.
    LaneCoverage coverage(-2, 10);
    for (const auto& [from, to] : c.added)
    {
      coverage.add(from, to);
    }
    EXPECT_EQ(coverage.runs(), c.runs) << c.added.size();
  }
}

// The lanes as drawn one rectangle per result, as the timeline's picture is defined.
QImage PaintEachResult(const TimelineWidget& timeline, const std::vector<vantu::LogQuery::Ptr>& lanes,
                       Microseconds start, Microseconds duration)
{
  QImage image(timeline.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  const TimelineGeometry area(timeline.width(), timeline.height(), 0, start, duration);
  const int laneHeight = area.laneHeight(int(lanes.size()));
  QPainter painter(&image);
  painter.setClipRect(area.inner());
  painter.translate(area.inner().topLeft());
  for (std::size_t k = 0; k < lanes.size(); ++k)
  {
    const double y = double(k) * laneHeight;
    const QColor color(QString::fromStdString(lanes[k]->color));
    // Ticks are held back until all bars of the lane are painted; otherwise a later bar could
    // cover an earlier tick.
    std::vector<int> ticks;
    for (const vantu::QueryTransition& result : lanes[k]->results.transitions)
    {
      const auto span = area.span(result.transition.timestamp, result.duration);
      if (!span)
      {
        continue;
      }
      // A result that starts and ends in the same column has no bar, but may still leave a tick
      // below.
      if (span->x0 != span->x1)
      {
        painter.fillRect(QRectF(span->x0 - 0.5, y - 0.5, span->x1 - span->x0, laneHeight), color);
      }
      if (result.transition.status != BT::NodeStatus::RUNNING)
      {
        ticks.push_back(span->x1);
      }
    }
    for (const int x : ticks)
    {
      painter.fillRect(QRectF(x - 2.5, y - 0.5, 3, laneHeight), color.darker(200));
    }
  }
  return image;
}

TEST(TimelineLanes, MergedRunsPaintWhatEveryResultWould)
{
  const Microseconds start{1'000'000};
  const Microseconds duration{50'000};
  // A fixed seed makes each run of the test paint the same lanes.
  std::mt19937 random(7);
  std::vector<vantu::LogQuery::Ptr> lanes;
  for (const char* color : {"#ef2929", "#729fcf", "#8ae234"})
  {
    auto query = std::make_shared<vantu::LogQuery>();
    query->color = color;
    // Orders 0 to 2 follow the position in the vector, which is how the reference painter stacks
    // the lanes from the top.
    query->order = int(lanes.size());
    // Runs of every length, some beyond either end of the range, with their successes and failures.
    std::vector<vantu::QueryTransition> results;
    for (int i = 0; i < 3'000; ++i)
    {
      // Starts range from 5,000 us before the range to 4,999 us after its end, and they are not in
      // time order.
      const Microseconds at = start + Microseconds{std::int64_t(random() % 60'000) - 5'000};
      // At 333 pixels for 50,000 us a column spans about 150 us. Two of three runs last under 60
      // us and often share columns, while the rest last up to 3,999 us and cross many.
      const Microseconds length{std::int64_t(random() % (i % 3 == 0 ? 4'000 : 60))};
      const auto ending = random() % 2 == 0 ? BT::NodeStatus::SUCCESS : BT::NodeStatus::FAILURE;
      results.push_back({{at, 1, BT::NodeStatus::RUNNING}, length});
      if (i % 5 == 0)
      {
        // The ending has no length of its own, so it adds a tick and no bar.
        results.push_back({{at + length, 1, ending}, Microseconds{0}});
      }
    }
    query->results.transitions = std::move(results);
    lanes.push_back(query);
  }

  TimelineWidget timeline;
  timeline.resize(333, 47);
  timeline.setTimeRange(start, duration);
  for (const auto& query : lanes)
  {
    timeline.addQueryResult(query);
  }
  const QImage painted = timeline.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage expected = PaintEachResult(timeline, lanes, start, duration);
  const QRect inner = TimelineGeometry(timeline.width(), timeline.height(), 0, start, duration).inner();
  int differing = 0;
  int ticks = 0;
  // Counting one lane's tick color guards against an empty success: two pictures without ticks
  // would also be equal.
  const QRgb tick = QColor("#729fcf").darker(200).rgb();
  for (int y = inner.top(); y <= inner.bottom(); ++y)
  {
    for (int x = inner.left(); x <= inner.right(); ++x)
    {
      differing += painted.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
      ticks += painted.pixel(x, y) == tick ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(ticks, 100) << "the lanes hold ticks";
}
}  // namespace
