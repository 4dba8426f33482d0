#pragma once

#include <QPoint>
#include <QRect>

#include <algorithm>
#include <optional>

#include <vantu2/basic_types.h>

// Where the timeline draws: a white frame whose inner area spans the slider's groove (the
// widget less a side margin of half the slider handle), one lane per visible query, and the
// mapping between times in [start, start + duration] and x in the inner area.
class TimelineGeometry
{
public:
  // A span of a lane, in pixels from the inner area's left edge.
  struct Span
  {
    int x0 = 0;
    int x1 = 0;
  };

  TimelineGeometry(int width, int height, int margin, Microseconds start, Microseconds duration);

  QRect frame() const;
  QRect inner() const;
  // (H - 2) / lanes rows, 0 without lanes or rows.
  int laneHeight(int lanes) const;
  // The pixels of a transition at `timestamp` lasting `length`; none when the range is too
  // short to scale (0 or 1 µs). Ends are cut a few pixels outside the inner area, so that every
  // value fits an int: past the reach of a tick, whose end just outside the range still shows.
  // Inline and worked out from constants of the geometry: a lane may hold millions.
  std::optional<Span> span(Microseconds timestamp, Microseconds length) const
  {
    if (_scale <= 0.0)
    {
      return std::nullopt;
    }
    const double from = double((timestamp - _start).count()) * _pixels_per_microsecond;
    return Span{pixel(from), pixel(from + double(length.count()) * _pixels_per_microsecond)};
  }
  // The time under a press at `position`: inside the inner area, edges included, of a range
  // longer than 0.
  std::optional<Microseconds> timeAt(QPoint position) const;
  // The lane under a point of the inner area; none below the last lane or when lanes have no
  // height.
  std::optional<int> laneAt(int y, int lanes) const;

private:
  // Pixels beyond the inner area where far ends of a bar are cut.
  static constexpr double kOutside = 4.0;

  // Rounded half away from zero, as std::lround does, without its call.
  int pixel(double x) const
  {
    const double cut = std::clamp(x, -kOutside, _inner_width + kOutside);
    return int(cut < 0.0 ? cut - 0.5 : cut + 0.5);
  }

  int _width;
  int _height;
  int _margin;
  Microseconds _start;
  Microseconds _duration;
  // The scale divides by the duration less one microsecond, so that a transition lasting that
  // long from the start fills the whole width.
  double _scale;
  double _inner_width;
  double _pixels_per_microsecond;
};
