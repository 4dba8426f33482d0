/*
 * Keeps a slider in milliseconds, a time label and a play timer in step with a replay that runs
 * elsewhere. Ticks, drags and step buttons only emit requests; the replay's answer arrives in
 * onPositionUpdated, moves the slider, and through its valueChanged rewrites the label. The start
 * of the range converts slider values to absolute times, and the base is what the label counts
 * from, so both must be set before a value is converted.
 */
#include "replay/widgets/replay_controls_widget.h"

#include <QIcon>
#include <QSignalBlocker>

#include "replay/replay_clock.h"
#include "replay/widgets/timeline_widget.h"
#include "ui_replay_controls_widget.h"
#include "utils/transition_time_text.h"

namespace
{
const char* const kWasPlaying = "wasPlaying";
}

ReplayControlsWidget::ReplayControlsWidget(QWidget* parent)
  : QWidget(parent)
  , ui(new Ui::ReplayControlsWidget)
{
  ui->setupUi(this);
  // Runs before the connections below, so resetting the slider calls none of this widget's slots.
  reset();
  ui->timelineWidget->setSlider(ui->sliderTime);
  _play_timer.setInterval(vantu::kPlayTickMs);
  connect(&_play_timer, &QTimer::timeout, this, &ReplayControlsWidget::onPlayTick);

  connect(ui->buttonPlay, &QPushButton::clicked, this, &ReplayControlsWidget::onPlayClicked);
  connect(ui->buttonBackward, &QPushButton::clicked, this, &ReplayControlsWidget::onBackwardClicked);
  connect(ui->buttonForward, &QPushButton::clicked, this, &ReplayControlsWidget::onForwardClicked);
  connect(ui->sliderTime, &QSlider::sliderMoved, this, &ReplayControlsWidget::onTimeSliderMoved);
  connect(ui->sliderTime, &QSlider::valueChanged, this, &ReplayControlsWidget::onTimeChanged);
  connect(ui->sliderTime, &QSlider::sliderPressed, this, &ReplayControlsWidget::onTimeSliderPressed);
  connect(ui->sliderTime, &QSlider::sliderReleased, this, &ReplayControlsWidget::onTimeSliderReleased);
  connect(ui->spinBoxSpeed, &QDoubleSpinBox::valueChanged, this, &ReplayControlsWidget::onSpeedChanged);
  connect(ui->timelineWidget, &TimelineWidget::seekRequested, this, &ReplayControlsWidget::seekTime);
}

ReplayControlsWidget::~ReplayControlsWidget()
{
  delete ui;
}

TimelineWidget* ReplayControlsWidget::timeline() const
{
  return ui->timelineWidget;
}

void ReplayControlsWidget::setTimeRange(Microseconds start, Microseconds duration, Microseconds base)
{
  // Taken with the old start and before setRange(), which may cut the slider's value. With the old
  // start at 0 s and the handle at 5000, a new start of 2 s puts the handle at 3000.
  const Microseconds current = vantu::SliderTimeOf(ui->sliderTime->value(), _start_posix);
  _base_posix = base;
  _start_posix = start;
  ui->sliderTime->setRange(0, vantu::SliderValueOf(start + duration, start));

  const QSignalBlocker blocker(ui->sliderTime);
  ui->sliderTime->setValue(current > start ? vantu::SliderValueOf(current, start) : 0);
  ui->sliderTime->setEnabled(true);
  ui->timelineWidget->setTimeRange(start, duration);
  // The blocked signals did not reach the label, and it may need new text even when the slider's
  // value is unchanged, since start and base can differ.
  onTimeChanged(ui->sliderTime->value());
  ui->buttonPlay->setEnabled(true);
}

void ReplayControlsWidget::stop()
{
  setPlaying(false);
  ui->sliderTime->setValue(0);
}

void ReplayControlsWidget::reset()
{
  stop();
  ui->sliderTime->setEnabled(false);
  ui->labelTime->setToolTip(QString());
  ui->timelineWidget->clear();
  ui->buttonPlay->setEnabled(false);
}

void ReplayControlsWidget::onPositionUpdated(Microseconds position)
{
  // On a released slider this emits valueChanged but not sliderMoved, so a reported position
  // updates the label without asking for another seek.
  ui->sliderTime->setValue(vantu::SliderValueOf(position, _start_posix));
}

void ReplayControlsWidget::onPlayClicked()
{
  setPlaying(!_playing);
}

void ReplayControlsWidget::onBackwardClicked()
{
  setPlaying(false);
  emit previousTransition();
}

void ReplayControlsWidget::onForwardClicked()
{
  setPlaying(false);
  emit nextTransition();
}

void ReplayControlsWidget::onTimeSliderMoved(int position)
{
  emit seekTime(vantu::SliderTimeOf(position, _start_posix));
}

void ReplayControlsWidget::onTimeSliderPressed()
{
  // Stored before the pause below overwrites it; the release reads it back and resumes only a
  // replay that was playing.
  ui->sliderTime->setProperty(kWasPlaying, _playing);
  setPlaying(false);
  // A press without a drag emits no sliderMoved, so the seek is sent from here.
  emit seekTime(vantu::SliderTimeOf(ui->sliderTime->value(), _start_posix));
}

void ReplayControlsWidget::onTimeSliderReleased()
{
  setPlaying(ui->sliderTime->property(kWasPlaying).toBool());
}

void ReplayControlsWidget::onStateUpdated()
{
  static const QIcon play(":/resources/icons_svg/player_play.svg");
  static const QIcon pause(":/resources/icons_svg/player_pause.svg");
  ui->buttonPlay->setIcon(_playing ? pause : play);
}

void ReplayControlsWidget::onSpeedChanged(double speed_multiplier)
{
  _speed = float(speed_multiplier);
}

void ReplayControlsWidget::onTimeChanged(int64_t value)
{
  const Microseconds time = vantu::SliderTimeOf(int(value), _start_posix);
  // Counted from the base, not from the range's start: a range starting 5 s after the base shows
  // slider value 250 as 5.25 s.
  const QString text = vantu::TransitionTimeText(time - _base_posix);
  ui->labelTime->setText(text);
  ui->labelTime->setToolTip(vantu::ReplayTimeToolTip(time, _base_posix, text));
}

void ReplayControlsWidget::setPlaying(bool playing)
{
  // Without a change of state the timer is left alone; starting it again would restart its current
  // interval.
  if (playing == _playing)
  {
    return;
  }
  _playing = playing;
  playing ? _play_timer.start() : _play_timer.stop();
  onStateUpdated();
}

void ReplayControlsWidget::onPlayTick()
{
  // The slider follows the replay's answer, so the next tick starts where the replay really is.
  const int value = ui->sliderTime->value() + vantu::PlayTickMilliseconds(_speed);
  // At speed 2 a slider at 1000 asks for 1024 ms after the range's start. The slider itself is not
  // moved here.
  emit moveForward(vantu::SliderTimeOf(value, _start_posix));
}
