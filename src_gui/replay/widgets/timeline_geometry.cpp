#include "replay/widgets/timeline_geometry.h"

#include <algorithm>
#include <cmath>

namespace
{
// Pixels beyond the inner area where far ends of a bar are cut.
constexpr double kOutside = 4.0;
}

TimelineGeometry::TimelineGeometry(int width, int height, int margin, Microseconds start, Microseconds duration)
  : _width(width)
  , _height(height)
  , _margin(margin)
  , _start(start)
  , _duration(duration)
{
}

QRect TimelineGeometry::frame() const
{
  return QRect(QPoint(_margin - 1, 0), QPoint(_width - 1 - _margin, _height - 2));
}

QRect TimelineGeometry::inner() const
{
  return QRect(QPoint(_margin, 1), QPoint(_width - 1 - _margin, _height - 2));
}

int TimelineGeometry::laneHeight(int lanes) const
{
  const int rows = inner().height();
  return lanes > 0 && rows > 0 ? rows / lanes : 0;
}

std::optional<TimelineGeometry::Span> TimelineGeometry::span(Microseconds timestamp, Microseconds length) const
{
  // The scale divides by the duration less one microsecond, so that a transition lasting that
  // long from the start fills the whole width.
  const double scale = double(_duration.count()) - 1.0;
  if (scale <= 0.0)
  {
    return std::nullopt;
  }
  const double width = inner().width();
  const double from = double((timestamp - _start).count()) / scale;
  const auto pixel = [width](double x) {
    return int(std::lround(std::clamp(x, -kOutside, width + kOutside)));
  };
  return Span{pixel(width * from), pixel((double(length.count()) / scale + from) * width)};
}

std::optional<Microseconds> TimelineGeometry::timeAt(QPoint position) const
{
  const QRect area = inner();
  if (_duration.count() <= 0 || area.width() <= 0 || !area.contains(position))
  {
    return std::nullopt;
  }
  const double fraction = double(position.x() - _margin) / double(area.width());
  return _start + Microseconds{std::llround(fraction * double(_duration.count()))};
}

std::optional<int> TimelineGeometry::laneAt(int y, int lanes) const
{
  const int height = laneHeight(lanes);
  if (height == 0)
  {
    return std::nullopt;
  }
  const int lane = (y - 1) / height;
  return lane < lanes ? std::optional<int>(lane) : std::nullopt;
}
