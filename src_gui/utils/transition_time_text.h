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

// Whether a log whose first transition is at `first` counts microseconds since the Unix epoch
// (a first time above 10^15 µs, in 2001) rather than from some start of its own. Every label
// and tool tip that may show a date asks this.
bool IsEpochTime(Microseconds first);

// The tool tip of a transition's time: the local date of `timestamp` when the log counts from
// the epoch, else the offset from the first transition in seconds with six decimals.
QString TransitionTimeToolTip(Microseconds timestamp, Microseconds first);

}  // namespace vantu
