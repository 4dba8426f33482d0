#pragma once

#include <QTimer>
#include <QWidget>

#include <cstdint>

#include <vantu2/basic_types.h>

class TimelineWidget;

namespace Ui
{
class ReplayControlsWidget;
}

// The replay's player bar: speed, play and pause, steps, the timeline over the time slider and
// the time label. It turns the user's actions into requests (ticks, seeks, steps) and shows the
// position the replay reports back; it never reads the log.
class ReplayControlsWidget : public QWidget
{
  Q_OBJECT

public:
  explicit ReplayControlsWidget(QWidget* parent = nullptr);
  ~ReplayControlsWidget() override;

  TimelineWidget* timeline() const;
  // The slider spans [start, start + duration]; the label counts from `base`, the log's first
  // transition. The time under the handle stays when it lies in the new range.
  void setTimeRange(Microseconds start, Microseconds duration, Microseconds base);
  // Pauses and puts the slider at the start.
  void stop();
  // Back to the bar without a log.
  void reset();

public slots:
  void onPositionUpdated(Microseconds position);
  void onPlayClicked();
  void onBackwardClicked();
  void onForwardClicked();
  void onTimeSliderMoved(int position);
  void onTimeSliderPressed();
  void onTimeSliderReleased();
  void onStateUpdated();
  void onSpeedChanged(double speed_multiplier);
  void onTimeChanged(int64_t value);

signals:
  void nextTransition();
  void previousTransition();
  // A play tick: advance the replay to this absolute time.
  void moveForward(Microseconds time);
  void seekTime(Microseconds time);

private:
  void setPlaying(bool playing);
  void onPlayTick();

  Ui::ReplayControlsWidget* ui;
  bool _playing = false;
  float _speed = 1.0f;
  Microseconds _start_posix{0};
  Microseconds _base_posix{0};
  QTimer _play_timer;
};
