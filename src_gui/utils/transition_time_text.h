#pragma once

#include <QString>

#include <vantu2/basic_types.h>

namespace vantu
{

// An offset from the first transition as the transitions table shows it: "ss.zzz", then
// "mm:ss.zzz" from one minute and "hh:mm:ss.zzz" from one hour, and "<days>d, hh:mm:ss.zzz"
// from one day on; whole milliseconds, truncated. A negative offset (a row older than the
// first one) gets a leading "-".
QString TransitionTimeText(Microseconds offset);

// The tool tip of a transition's time: the local date of `timestamp` when the log's first
// timestamp is an absolute time (above 10^15 µs since the epoch), else the offset from the
// first transition in seconds with six decimals.
QString TransitionTimeToolTip(Microseconds timestamp, Microseconds first);

}  // namespace vantu
