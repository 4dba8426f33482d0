/*
 * Formats transition times for display, as offsets or as dates, depending on whether the log's
 * first time looks like an epoch time.
 */
#include "utils/transition_time_text.h"

#include <QDateTime>
#include <QTime>

namespace vantu
{

namespace
{
constexpr std::uint64_t kMinuteMs = 60'000;
constexpr std::uint64_t kHourMs = 60 * kMinuteMs;
constexpr std::uint64_t kDayMs = 24 * kHourMs;
constexpr std::int64_t kEpochTimeThreshold = 1'000'000'000'000'000;
}  // namespace

QString TransitionTimeText(Microseconds offset)
{
  const bool negative = offset.count() < 0;
  // Subtracting in unsigned arithmetic gives the magnitude even of the most negative count, which
  // has no positive signed counterpart.
  const std::uint64_t magnitude = negative ? 0 - std::uint64_t(offset.count()) : std::uint64_t(offset.count());
  const std::uint64_t ms = magnitude / 1000;
  QString format = "ss.zzz";
  if (ms >= kMinuteMs)
  {
    format.prepend("mm:");
  }
  if (ms >= kHourMs)
  {
    format.prepend("hh:");
  }
  // QTime holds less than a day, so whole days are split off: 90,061,500 ms gives "1d,
  // 01:01:01.500".
  const QString time = QTime::fromMSecsSinceStartOfDay(int(ms % kDayMs)).toString(format);
  const QString text = ms >= kDayMs ? QString("%1d, %2").arg(ms / kDayMs).arg(time) : time;
  // The sign comes from the untruncated offset, so -500 µs shows as "-00.000".
  return negative ? "-" + text : text;
}

bool IsEpochTime(Microseconds first)
{
  return first.count() > kEpochTimeThreshold;
}

QString TransitionTimeToolTip(Microseconds timestamp, Microseconds first)
{
  if (IsEpochTime(first))
  {
    return QDateTime::fromMSecsSinceEpoch(timestamp.count() / 1000).toString("ddd MMM d HH:mm:ss.zzz, yyyy");
  }
  return QString::number(double((timestamp - first).count()) * 1e-6, 'f', 6);
}

}  // namespace vantu
