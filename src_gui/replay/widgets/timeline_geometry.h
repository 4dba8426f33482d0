#pragma once

#include <QPoint>
#include <QRect>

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
  std::optional<Span> span(Microseconds timestamp, Microseconds length) const;
  // The time under a press at `position`: inside the inner area, edges included, of a range
  // longer than 0.
  std::optional<Microseconds> timeAt(QPoint position) const;
  // The lane under a point of the inner area; none below the last lane or when lanes have no
  // height.
  std::optional<int> laneAt(int y, int lanes) const;

private:
  int _width;
  int _height;
  int _margin;
  Microseconds _start;
  Microseconds _duration;
};
