/*
 * Converts between absolute microseconds and the slider's millisecond offsets, and words the time
 * label's tool tip.
 */
#include "replay/replay_clock.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

#include "utils/transition_time_text.h"

namespace vantu
{

int SliderValueOf(Microseconds time, Microseconds start)
{
  const std::int64_t ms = (time - start).count() / 1000;
  return int(std::clamp<std::int64_t>(ms, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

Microseconds SliderTimeOf(int value, Microseconds start)
{
  // Widened before the multiplication: a value above 2,147,483, about 36 minutes, times 1000 would
  // overflow an int.
  return Microseconds{std::int64_t{value} * 1000} + start;
}

int PlayTickMilliseconds(float speed)
{
  // Speed 1.5 gives 18 ms; speed 0.05 gives 0.6, truncated to 0.
  return int(float(kPlayTickMs) * speed);
}

QString ReplayTimeToolTip(Microseconds time, Microseconds base, const QString& label)
{
  if (!IsEpochTime(base))
  {
    return label;
  }
  return QDateTime::fromMSecsSinceEpoch(time.count() / 1000).toString("[yyyy/MM/dd] HH:mm:ss.zzz");
}

}  // namespace vantu
