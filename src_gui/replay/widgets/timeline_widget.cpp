/*
 * Draws one horizontal lane per visible query and turns mouse positions on it back into times and
 * queries. The setters store the range and the queries and then call onQueriesChaned, which asks
 * for a new layout and a repaint. Painting, seeking, tooltips and the SVG export each take a fresh
 * geometry from areas(), so a pixel stands for the same time in all of them. Lane numbers are
 * indexes into visibleQueriesOrdered(), which painting and tooltips must both use for a tooltip to
 * describe the lane under the cursor.
 */
#include "replay/widgets/timeline_widget.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QSvgGenerator>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "replay/widgets/lane_coverage.h"
#include "replay/widgets/replay_slider.h"
#include "replay/widgets/timeline_geometry.h"

namespace
{
constexpr int kLaneMinimumHeight = 8;
constexpr int kTickWidth = 3;
constexpr int kCoverageReach = 8;
constexpr int kSvgScale = 5;
constexpr int kSvgResolution = 320;

QString statisticsText(const vantu::LogQuery& query)
{
  const vantu::QueryResults& results = query.results;
  // The count is divided by 1000 for display, so 2500000 is shown as 2500 milliseconds.
  return QString("- Type: %1\n- Filter: %2\n- Total Time in RUNNING state: %3 Milliseconds\n"
                 "- Number of Successes: %4\n- Number of Failures: %5")
      .arg(QString::fromStdString(query.info.typeStr()), QString::fromStdString(query.info.filter))
      .arg(results.running_duration.count() / 1000)
      .arg(results.success_count)
      .arg(results.failure_count);
}
}  // namespace

TimelineWidget::TimelineWidget(QWidget* parent)
  : QWidget(parent)
{
}

TimelineWidget::~TimelineWidget() = default;

void TimelineWidget::setTimeRange(Microseconds start, Microseconds duration)
{
  _start_time = start;
  _duration = duration;
  onQueriesChaned();
}

void TimelineWidget::addQueryResult(vantu::LogQuery::Ptr query)
{
  // Read before the move below, which gives the pointer away.
  const int uid = query->info.uid;
  _queries[uid] = std::move(query);
  onQueriesChaned();
}

void TimelineWidget::removeQueryResults(int uid)
{
  _queries.erase(uid);
  onQueriesChaned();
}

void TimelineWidget::onQueriesChaned()
{
  // The minimum height depends on the number of visible lanes, so the layout has to ask for it
  // again; a repaint alone would squeeze new lanes into the old height.
  updateGeometry();
  update();
}

void TimelineWidget::setSlider(ReplaySlider* slider)
{
  // Kept as a plain pointer and not owned: getSliderMargin reads through it at each repaint and
  // mouse query, so the slider must live as long as it is set here.
  _replay_slider = slider;
}

void TimelineWidget::clear()
{
  _start_time = _duration = Microseconds{0};
  _queries.clear();
  onQueriesChaned();
}

void TimelineWidget::exportImage(const QString& path)
{
  QSvgGenerator generator;
  generator.setFileName(path + ".svg");
  // The view box stays in widget pixels while the nominal size is five times larger: a widget of
  // 400 by 40 gives a picture of 2000 by 200 with the same proportions. These settings have to be
  // made before the painter starts on the generator.
  generator.setViewBox(areas().frame());
  generator.setSize(QSize(int(std::lround(kSvgScale * width())), int(std::lround(kSvgScale * height()))));
  generator.setResolution(kSvgResolution);
  QPainter painter(&generator);
  render(&painter);
  painter.end();
}

std::vector<vantu::LogQuery::Ptr> TimelineWidget::visibleQueriesOrdered() const
{
  std::vector<vantu::LogQuery::Ptr> visible;
  for (const auto& [uid, query] : _queries)
  {
    if (query->visible)
    {
      visible.push_back(query);
    }
  }
  // The map yields queries by rising uid and the sort is stable, so queries of equal order stay
  // sorted by uid and lanes don't swap between repaints.
  std::ranges::stable_sort(visible, {}, [](const vantu::LogQuery::Ptr& query) { return query->order; });
  return visible;
}

int TimelineWidget::getSliderMargin() const
{
  if (_replay_slider == nullptr)
  {
    return 0;
  }
  // initFrom copies general widget state, not the slider's range or value, so only the handle's
  // width is used from the result, not its position.
  QStyleOptionSlider option;
  option.initFrom(_replay_slider);
  const QRect handle =
      _replay_slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, _replay_slider);
  // Rounds up: a handle 15 pixels wide gives 8, one of 14 gives 7.
  return (handle.width() + 1) / 2;
}

QSize TimelineWidget::sizeHint() const
{
  return {0, 0};
}

QSize TimelineWidget::minimumSizeHint() const
{
  const auto lanes = int(visibleQueriesOrdered().size());
  // Three visible lanes need 8 * 3 + 2 = 26 pixels; without lanes the strip may shrink to nothing.
  return {100, lanes == 0 ? 0 : kLaneMinimumHeight * lanes + 2};
}

bool TimelineWidget::event(QEvent* event)
{
  if (event->type() != QEvent::ToolTip)
  {
    // The base class passes presses and paint requests on to the handlers below; without this call
    // neither would arrive.
    return QWidget::event(event);
  }
  auto* help = static_cast<QHelpEvent*>(event);
  const std::vector<vantu::LogQuery::Ptr> lanes = visibleQueriesOrdered();
  const TimelineGeometry area = areas();
  if (lanes.empty() || !area.inner().contains(help->pos()))
  {
    // An ignored help event goes on to the parent widget, which may show a tooltip of its own.
    event->ignore();
    return false;
  }
  const std::optional<int> lane = area.laneAt(help->pos().y(), int(lanes.size()));
  if (!lane)
  {
    event->ignore();
    return false;
  }
  QToolTip::showText(help->globalPos(), statisticsText(*lanes[std::size_t(*lane)]));
  return true;
}

void TimelineWidget::mousePressEvent(QMouseEvent* event)
{
  // Any mouse button counts. A point for which the geometry has no time emits nothing, and the
  // widget only asks: the receiver does the seeking.
  if (const std::optional<Microseconds> time = areas().timeAt(event->position().toPoint()))
  {
    emit seekRequested(*time);
  }
}

void TimelineWidget::paintEvent(QPaintEvent* event)
{
  QWidget::paintEvent(event);
  QPainter painter(this);
  const TimelineGeometry area = areas();
  painter.setBrush(Qt::white);
  painter.drawRect(area.frame());

  const std::vector<vantu::LogQuery::Ptr> lanes = visibleQueriesOrdered();
  const int laneHeight = area.laneHeight(int(lanes.size()));
  // Without room for lanes, just the white frame remains.
  if (laneHeight == 0)
  {
    return;
  }
  const QRect inner = area.inner();
  // The clip is set in widget coordinates, so it must come before the translation; afterwards it
  // would be shifted by the inner corner a second time.
  painter.setClipRect(inner);
  painter.translate(inner.topLeft());
  painter.setPen(Qt::NoPen);
  for (std::size_t k = 0; k < lanes.size(); ++k)
  {
    const vantu::LogQuery& query = *lanes[k];
    const double y = double(k) * laneHeight;
    // Spans are cut a few pixels outside the inner area, and ticks reach two pixels left.
    LaneCoverage bars(-kCoverageReach, inner.width() + kCoverageReach);
    // Collected apart from the bars so that all bars of the lane are painted before its first
    // tick.
    LaneCoverage ticks(-kCoverageReach, inner.width() + kCoverageReach);
    // Run by run, so that the inner loop walks plain memory: a lane may hold millions.
    for (const vantu::QueryTransitions::Run& run : query.results.transitions.runs())
    {
      for (const vantu::QueryTransitions::Entry& result : run.entries)
      {
        const auto span = area.span(result.timestamp(), result.duration());
        if (!span)
        {
          continue;
        }
        bars.add(span->x0, span->x1);
        const BT::NodeStatus status = result.status();
        if (status == BT::NodeStatus::SUCCESS || status == BT::NodeStatus::FAILURE)
        {
          // The tick covers the last pixels of the span and one more: with x1 = 100 it runs from
          // 98 to 101, which is three wide. Other statuses get a bar but no tick.
          ticks.add(span->x1 - kTickWidth + 1, span->x1 + 1);
        }
      }
    }
    const auto fill = [&](const LaneCoverage& coverage, const QColor& color) {
      for (const auto& [from, to] : coverage.runs())
      {
        // The half-pixel shift centres the rectangle on its pixel positions: a run from 98 to 101
        // is filled from 97.5 to 100.5.
        painter.fillRect(QRectF(from - 0.5, y - 0.5, to - from, laneHeight), color);
      }
    };
    const QColor color = QColor::fromString(QString::fromStdString(query.color));
    fill(bars, color);
    // Ticks go over the bars of their lane.
    fill(ticks, color.darker(200));
  }
}

TimelineGeometry TimelineWidget::areas() const
{
  // Built anew on each call, so a resize, another slider or a new time range takes effect without
  // any cache to refresh.
  return TimelineGeometry(width(), height(), getSliderMargin(), _start_time, _duration);
}
