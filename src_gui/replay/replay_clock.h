#pragma once

#include <QString>

#include <vantu2/basic_types.h>

// The replay bar's time: its slider counts whole milliseconds from the start of the time range,
// its play timer ticks every 12 ms.
namespace vantu
{

constexpr int kPlayTickMs = 12;

// The slider value of an absolute time, truncated to whole milliseconds and held in an int.
int SliderValueOf(Microseconds time, Microseconds start);
Microseconds SliderTimeOf(int value, Microseconds start);

// How far one tick moves the replay at `speed`: 12 ms times the speed, truncated.
int PlayTickMilliseconds(float speed);

// The tool tip of the replay's time label: the local date and time of `time` when the log
// counts from the epoch (its first transition is `base`), else `label`.
QString ReplayTimeToolTip(Microseconds time, Microseconds base, const QString& label);

}  // namespace vantu
