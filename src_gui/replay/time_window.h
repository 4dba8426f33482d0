#pragma once

#include <vantu2/basic_types.h>

namespace vantu
{

// A stretch of a log's time that the replay is confined to.
struct TimeWindow
{
  Microseconds start{0};
  Microseconds duration{0};

  bool operator==(const TimeWindow&) const = default;
};

// The window the replay adopts when [start, start + duration] is asked for, in a log whose
// transitions lie from `first` to `last`: at least 1 ms long, starting at the latest 1 ms before
// the last transition but never before the first, and ending at the latest at the last one.
TimeWindow ClampTimeWindow(Microseconds first, Microseconds last, Microseconds start, Microseconds duration);

}  // namespace vantu
