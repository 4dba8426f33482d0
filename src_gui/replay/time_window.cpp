#include "replay/time_window.h"

#include <algorithm>

namespace vantu
{

namespace
{
constexpr Microseconds kShortest{1000};
}

TimeWindow ClampTimeWindow(Microseconds first, Microseconds last, Microseconds start, Microseconds duration)
{
  // A log shorter than the shortest window starts it at its first transition all the same.
  const Microseconds windowStart = start < first ? first : std::max(first, std::min(start, last - kShortest));
  // The end counts from the start asked for, not from the corrected one.
  const Microseconds requestedEnd = start + std::max(duration, kShortest);
  if (requestedEnd < windowStart + kShortest)
  {
    return {windowStart, kShortest};
  }
  return {windowStart, std::min(requestedEnd, last) - windowStart};
}

}  // namespace vantu
