/*
 * Turns microsecond counts from a log into display text, with a fallback text for values outside
 * the range that can be shown.
 */
#include "replay/log_summary.h"

#include <QDateTime>
#include <QTime>

#include "utils/transition_time_text.h"

namespace vantu
{

namespace
{
constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;
}

QString LogDurationText(Microseconds duration)
{
  const std::int64_t ms = duration.count() / 1000;
  // A time of day cannot hold a day or more.
  if (ms < 0 || ms >= kDayMs)
  {
    return {};
  }
  // The division drops the rest below a millisecond: 3,723,004,999 becomes 3,723,004 ms, shown as
  // "01:02:03.004".
  return QTime::fromMSecsSinceStartOfDay(int(ms)).toString("hh:mm:ss.zzz");
}

QString LogFirstTimeText(Microseconds first)
{
  if (!IsEpochTime(first))
  {
    return "-";
  }
  return QDateTime::fromMSecsSinceEpoch(first.count() / 1000).toString("[yyyy/MM/dd] HH:mm:ss");
}

}  // namespace vantu
