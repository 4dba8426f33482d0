/*
 * Checks the replay's time arithmetic as plain functions, without a window: clamping a chosen
 * range to the log, converting between log time and slider values, and turning times into text.
 * Times are in microseconds, while the slider and the displayed texts are mostly in milliseconds,
 * so many cases sit just beside a rounding or range limit. The tests share no data; those that
 * print dates use a fixture that fixes the time zone.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include <cstdint>
#include <ctime>
#include <string>

#include "replay/log_summary.h"
#include "replay/replay_clock.h"
#include "replay/time_window.h"
#include "utils/transition_time_text.h"

namespace
{
using vantu::TimeWindow;

// For tests that expect a printed date: the texts are in local time and would otherwise differ
// from machine to machine.
class LocalTimeUtc : public ::testing::Test
{
protected:
  void SetUp() override
  {
    setenv("TZ", "UTC", 1);
    // Makes the C library read the changed variable. Nothing restores the old zone afterwards.
    tzset();
  }
};
}  // namespace

TEST(ClampTimeWindow, KeepsTheWindowInsideTheLog)
{
  // A log from 10 s to 20 s.
  const Microseconds first{10'000'000};
  const Microseconds last{20'000'000};
  struct Case
  {
    const char* name;
    std::int64_t start;
    std::int64_t duration;
    TimeWindow window;
  };
  // The end is computed from the start asked for, then both are clamped: 9 s plus 2 s ends at 11
  // s, so a start moved to 10 s leaves 1 s. A start within the last millisecond, or after the log,
  // moves back to 19'999'000 so that the minimum of 1'000 still fits.
  const Case cases[] = {
    {"whole log", 10'000'000, 10'000'000, {first, Microseconds{10'000'000}}},
    {"inside", 12'000'000, 3'000'000, {Microseconds{12'000'000}, Microseconds{3'000'000}}},
    {"shorter than 1 ms", 12'000'000, 10, {Microseconds{12'000'000}, Microseconds{1'000}}},
    {"negative length", 12'000'000, -50, {Microseconds{12'000'000}, Microseconds{1'000}}},
    {"before the first transition", 9'000'000, 2'000'000, {first, Microseconds{1'000'000}}},
    {"past the end", 15'000'000, 60'000'000, {Microseconds{15'000'000}, Microseconds{5'000'000}}},
    {"in the last millisecond", 19'999'500, 100, {Microseconds{19'999'000}, Microseconds{1'000}}},
    {"after the log", 30'000'000, 1'000, {Microseconds{19'999'000}, Microseconds{1'000}}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const TimeWindow window = vantu::ClampTimeWindow(first, last, Microseconds{c.start}, Microseconds{c.duration});
    // The bare counts are compared so that a failure prints readable numbers.
    EXPECT_EQ(window.start.count(), c.window.start.count());
    EXPECT_EQ(window.duration.count(), c.window.duration.count());
  }
}

TEST(ClampTimeWindow, ALogShorterThanAMillisecondStartsAtItsFirstTransition)
{
  const Microseconds at{5'000'000};
  // The minimum of 1 ms gives way here: reaching it would need a start before the first transition
  // or an end after the last. The window is then the whole log, 0 or 400 µs long.
  EXPECT_EQ(vantu::ClampTimeWindow(at, at, at, Microseconds{0}), (TimeWindow{at, Microseconds{0}}));
  EXPECT_EQ(vantu::ClampTimeWindow(at, at + Microseconds{400}, at, Microseconds{400}),
            (TimeWindow{at, Microseconds{400}}));
}

TEST(ReplayClock, SpeedTicks)
{
  struct Case
  {
    float speed;
    int ms;
  };
  // The value is 12 ms times the speed, as a whole number: 0.1 gives 1.2 and so 1, and 2.5 gives
  // exactly 30.
  for (const Case c : {Case{0.1f, 1}, Case{1.0f, 12}, Case{2.5f, 30}, Case{100.0f, 1200}})
  {
    EXPECT_EQ(vantu::PlayTickMilliseconds(c.speed), c.ms) << c.speed;
  }
}

TEST(ReplayClock, SliderCountsWholeMillisecondsFromTheStart)
{
  // Deliberately not a whole millisecond. The difference must be taken before dividing: 9'501'499
  // and 7'000'500 cut to milliseconds first would give 9501 - 7000 = 2501 instead of 2500.
  const Microseconds start{7'000'500};
  EXPECT_EQ(vantu::SliderValueOf(start + Microseconds{2'500'999}, start), 2500);
  // The way back cannot restore the 999 µs that were cut off, so a round trip may land up to a
  // millisecond early.
  EXPECT_EQ(vantu::SliderTimeOf(2500, start), start + Microseconds{2'500'000});
  // The quotient is about 4.6e15, far beyond an int; it is held at the maximum instead of wrapping
  // to a negative position.
  EXPECT_EQ(vantu::SliderValueOf(Microseconds{INT64_MAX / 2}, Microseconds{0}), INT32_MAX) << "held in an int";
}

TEST_F(LocalTimeUtc, OneRuleDecidesWhetherTheFirstTimeIsADate)
{
  // 2023-11-14 22:13:20.123456 UTC; a log counting from its executor's start is not a date,
  // however long it has been running.
  const Microseconds epoch{1'700'000'000'123'456};
  // Forty days, so that a long uptime is still told apart from a date.
  const Microseconds uptime{40LL * 86'400'000'000};
  EXPECT_TRUE(vantu::IsEpochTime(epoch));
  EXPECT_FALSE(vantu::IsEpochTime(uptime));

  EXPECT_EQ(vantu::LogFirstTimeText(epoch), "[2023/11/14] 22:13:20");
  EXPECT_EQ(vantu::LogFirstTimeText(uptime), "-");
  // The tooltip adds milliseconds to the date. For a log without a date it returns the text passed
  // in as the third argument.
  EXPECT_EQ(vantu::ReplayTimeToolTip(epoch, epoch, "00.000"), "[2023/11/14] 22:13:20.123");
  EXPECT_EQ(vantu::ReplayTimeToolTip(uptime, uptime, "00.000"), "00.000");
  EXPECT_EQ(vantu::ReplayTimeToolTip(Microseconds{5'000'000}, Microseconds{5'000'000}, "00.000"), "00.000");
  EXPECT_EQ(vantu::TransitionTimeToolTip(uptime, uptime), "0.000000");
}

TEST(LogDurationText, ShowsATimeOfDayUnderADay)
{
  struct Case
  {
    std::int64_t duration;
    const char* text;
  };
  // 3'725'250'000 µs is 1 h, 2 min and 5.25 s. Fractions of a millisecond are cut, so the last
  // value under a day still reads 23:59:59.999, and from exactly 24 hours on the text is empty.
  const Case cases[] = {
    {0, "00:00:00.000"},
    {1'999, "00:00:00.001"},
    {3'725'250'000, "01:02:05.250"},
    {86'399'999'999, "23:59:59.999"},
    {86'400'000'000, ""},
    {INT64_MAX, ""},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(vantu::LogDurationText(Microseconds{c.duration}), c.text) << c.duration;
  }
}
