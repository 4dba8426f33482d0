#pragma once

#include <QString>

#include <vantu2/basic_types.h>

namespace vantu
{

// A log's length as a time of day, "hh:mm:ss.zzz"; empty from 24 hours on.
QString LogDurationText(Microseconds duration);

// The local date and time of a log's first transition, "[yyyy/MM/dd] HH:mm:ss", when the log
// counts from the epoch; otherwise "-".
QString LogFirstTimeText(Microseconds first);

}  // namespace vantu
