/*
 * Operates the replay's control bar by mouse, wheel and direct calls, and checks its slider, its
 * time label and the signals it sends. The bar asks for a new time through `moveForward` or
 * `seekTime`, and the replay replies through onPositionUpdated; here the tests play the replay's
 * part. The slider counts milliseconds from the start of the shown range, while the label counts
 * from the log's first transition, the third argument of setTimeRange.
 */
#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <ctime>

#include "replay/widgets/replay_controls_widget.h"
#include "replay/widgets/replay_slider.h"

namespace
{
// A log whose first transition is at 5 s, shown from there for 30 hours.
constexpr Microseconds kBase{5'000'000};
// 108'000'000'000 µs does not fit 32 bits, hence the LL. On the slider it becomes 108'000'000 ms,
// which fits an int.
constexpr Microseconds kHours30{30LL * 3'600'000'000};

// The spies exist before the constructor body sets the range, so a signal sent by setTimeRange
// would be recorded and upset the tests that expect none.
struct Controls
{
  Controls()
  {
    widget.resize(800, 40);
    widget.setTimeRange(kBase, kHours30, kBase);
  }

  ReplaySlider* slider() const { return widget.findChild<ReplaySlider*>("sliderTime"); }
  QPushButton* button(const char* name) const { return widget.findChild<QPushButton*>(name); }
  QString label() const { return widget.findChild<QLabel*>("labelTime")->text(); }
  QString labelToolTip() const { return widget.findChild<QLabel*>("labelTime")->toolTip(); }
  // The play button shows the pause icon while playing.
  bool playing() const
  {
    // Tells the state by comparing rendered pixels, so the size and the icon's resource path must
    // match what the button uses.
    const QImage shown = button("buttonPlay")->icon().pixmap(25).toImage();
    return shown == QIcon(":/resources/icons_svg/player_pause.svg").pixmap(25).toImage();
  }

  ReplayControlsWidget widget;
  QSignalSpy forward{&widget, &ReplayControlsWidget::moveForward};
  QSignalSpy seeks{&widget, &ReplayControlsWidget::seekTime};
};
}  // namespace

TEST(ReplayControls, EmptyUntilARangeIsSet)
{
  ReplayControlsWidget widget;
  const auto* slider = widget.findChild<ReplaySlider*>("sliderTime");
  EXPECT_FALSE(slider->isEnabled());
  EXPECT_FALSE(widget.findChild<QPushButton*>("buttonPlay")->isEnabled());
  EXPECT_TRUE(widget.findChild<QPushButton*>("buttonForward")->isEnabled());
  EXPECT_TRUE(widget.findChild<QPushButton*>("buttonForward")->autoRepeat());
  EXPECT_TRUE(widget.findChild<QPushButton*>("buttonBackward")->autoRepeat());

  widget.setTimeRange(kBase, Microseconds{2'500'000}, kBase);
  EXPECT_TRUE(slider->isEnabled());
  EXPECT_EQ(slider->maximum(), 2500);
  widget.reset();
  EXPECT_FALSE(slider->isEnabled());
  EXPECT_TRUE(widget.findChild<QLabel*>("labelTime")->toolTip().isEmpty());
}

TEST(ReplayControls, TimeLabelChangesFormatAtMinuteHourAndDay)
{
  Controls c;
  struct Case
  {
    std::int64_t elapsed;
    const char* text;
  };
  // The last case is 25 h 3 min, one day plus 01:03:00. Larger units appear once they are reached:
  // 59.999 has no minutes, 60 s has.
  const Case cases[] = {
    {59'999'000, "59.999"},
    {60'000'000, "01:00.000"},
    {3'600'000'000, "01:00:00.000"},
    {(25LL * 60 + 3) * 60'000'000, "1d, 01:03:00.000"},
  };
  for (const Case& k : cases)
  {
    c.widget.onPositionUpdated(kBase + Microseconds{k.elapsed});
    EXPECT_EQ(c.label(), k.text);
    EXPECT_EQ(c.labelToolTip(), k.text) << "a log counting from 5 s shows no date";
  }
  EXPECT_TRUE(c.seeks.isEmpty()) << "the replay's own position is not a request";
}

TEST(ReplayControls, ToolTipShowsTheDateOfAnEpochLog)
{
  // The date is shown in local time, so the zone is fixed to UTC; tzset makes the C library read
  // the new value. 1'700'000'000 s is 22:13:20 on that day, and 1.25 s more gives the expected
  // text.
  setenv("TZ", "UTC", 1);
  tzset();
  ReplayControlsWidget widget;
  const Microseconds base{1'700'000'000'000'000};
  widget.setTimeRange(base, Microseconds{10'000'000}, base);
  widget.onPositionUpdated(base + Microseconds{1'250'000});
  EXPECT_EQ(widget.findChild<QLabel*>("labelTime")->toolTip(), "[2023/11/14] 22:13:21.250");
}

TEST(ReplayControls, NewRangeKeepsTheTimeUnderTheHandle)
{
  Controls c;
  c.widget.onPositionUpdated(kBase + Microseconds{10'000'000});
  // The position stays at 10 s after the base while the range's start moves: 10 - 4 gives 6000 ms,
  // then 10 - 2 gives 8000. A start at 12 s has passed it, so the handle goes to 0 and the label
  // to 12 s.
  c.widget.setTimeRange(kBase + Microseconds{4'000'000}, Microseconds{20'000'000}, kBase);
  EXPECT_EQ(c.slider()->value(), 6000);
  c.widget.setTimeRange(kBase + Microseconds{2'000'000}, Microseconds{20'000'000}, kBase);
  EXPECT_EQ(c.slider()->value(), 8000) << "an earlier start";
  c.widget.setTimeRange(kBase + Microseconds{12'000'000}, Microseconds{20'000'000}, kBase);
  EXPECT_EQ(c.slider()->value(), 0) << "a start after the position";
  EXPECT_EQ(c.label(), "12.000");
  EXPECT_TRUE(c.seeks.isEmpty() && c.forward.isEmpty());
}

TEST(ReplayControls, PlayTicksAdvanceBySpeed)
{
  Controls c;
  c.widget.onPositionUpdated(kBase + Microseconds{1'000'000});
  c.widget.findChild<QDoubleSpinBox*>("spinBoxSpeed")->setValue(2.5);
  QTest::mouseClick(c.button("buttonPlay"), Qt::LeftButton);
  ASSERT_TRUE(c.forward.wait(1000));
  // One tick advances the log by 30 ms at speed 2.5, which is 12 ms times the speed.
  EXPECT_EQ(c.forward[0][0].value<Microseconds>(), kBase + Microseconds{1'030'000});
  EXPECT_EQ(c.slider()->value(), 1000) << "the slider waits for the replay's answer";
  // Stands in for the replay's answer; the next tick counts on from this position.
  c.widget.onPositionUpdated(kBase + Microseconds{1'030'000});
  ASSERT_TRUE(c.forward.wait(1000));
  EXPECT_EQ(c.forward.last()[0].value<Microseconds>(), kBase + Microseconds{1'060'000});

  c.widget.stop();
  EXPECT_EQ(c.slider()->value(), 0);
  const qsizetype ticks = c.forward.count();
  // Leaves time for further ticks, which would show that the timer was still running.
  QTest::qWait(50);
  EXPECT_EQ(c.forward.count(), ticks);
}

TEST(ReplayControls, StepsPausePlaybackFirst)
{
  Controls c;
  QSignalSpy next(&c.widget, &ReplayControlsWidget::nextTransition);
  QSignalSpy previous(&c.widget, &ReplayControlsWidget::previousTransition);
  QTest::mouseClick(c.button("buttonPlay"), Qt::LeftButton);
  ASSERT_TRUE(c.playing());
  // The click both pauses and steps: `next` is counted below although playback was on.
  QTest::mouseClick(c.button("buttonForward"), Qt::LeftButton);
  EXPECT_FALSE(c.playing());
  QTest::mouseClick(c.button("buttonBackward"), Qt::LeftButton);
  EXPECT_EQ(next.count(), 1);
  EXPECT_EQ(previous.count(), 1);
}

TEST(ReplayControls, PressingTheSliderPausesAndReleasingResumes)
{
  for (const bool wasPlaying : {true, false})
  {
    SCOPED_TRACE(wasPlaying);
    Controls c;
    // Shown so that the slider has its real geometry before its middle is worked out.
    c.widget.show();
    if (wasPlaying)
    {
      QTest::mouseClick(c.button("buttonPlay"), Qt::LeftButton);
    }
    ReplaySlider* slider = c.slider();
    const QPoint middle = slider->rect().center();
    QTest::mousePress(slider, Qt::LeftButton, {}, middle);
    EXPECT_FALSE(c.playing());
    ASSERT_EQ(c.seeks.count(), 1) << "a click on the groove seeks there";
    const auto time = c.seeks[0][0].value<Microseconds>();
    // Wide limits, as the exact time under the middle depends on the style's handle and margins.
    EXPECT_GT(time, kBase + kHours30 / 4);
    EXPECT_LT(time, kBase + kHours30 * 3 / 4);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, middle);
    EXPECT_EQ(c.playing(), wasPlaying);
  }
}

TEST(ReplayControls, TheWheelNeverMovesTheSlider)
{
  Controls c;
  c.widget.onPositionUpdated(kBase + Microseconds{3'000'000});
  ReplaySlider* slider = c.slider();
  const QPointF at = slider->rect().center();
  // 120 is one notch of an ordinary wheel. The event is sent straight to the slider and handled
  // before sendEvent returns.
  QWheelEvent wheel(at, slider->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(slider, &wheel);
  EXPECT_FALSE(wheel.isAccepted()) << "left to the parent";
  EXPECT_EQ(slider->value(), 3000);
  EXPECT_EQ(slider->focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(c.seeks.isEmpty());
}
