/*
 * Derives the drawing area from the widget's size and maps points in it back to times and lanes.
 */
#include "replay/widgets/timeline_geometry.h"

#include <algorithm>
#include <cmath>

TimelineGeometry::TimelineGeometry(int width, int height, int margin, Microseconds start, Microseconds duration)
  : _width(width)
  , _height(height)
  , _margin(margin)
  , _start(start)
  , _duration(duration)
  , _scale(double(duration.count()) - 1.0)
  , _inner_width(inner().width())
  , _pixels_per_microsecond(_inner_width / _scale)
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

std::optional<Microseconds> TimelineGeometry::timeAt(QPoint position) const
{
  const QRect area = inner();
  if (_duration.count() <= 0 || area.width() <= 0 || !area.contains(position))
  {
    return std::nullopt;
  }
  // Measured from a pixel's left edge: in 100 pixels over 1 s, the last gives 0.99 s, never the
  // full end.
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
  // Rows left over by the division belong to no lane: 100 rows for 3 lanes make 33 each, and y =
  // 100 gives lane 3, hence none.
  const int lane = (y - 1) / height;
  return lane < lanes ? std::optional<int>(lane) : std::nullopt;
}
