#pragma once

#include <QSlider>

class QWheelEvent;
class SliderSetPositionStyle;

// The replay's time slider: a left click on the groove jumps there; the wheel and the keyboard
// never move it (the wheel goes on to the parent).
class ReplaySlider : public QSlider
{
  Q_OBJECT

public:
  explicit ReplaySlider(QWidget* parent = nullptr);

protected:
  void wheelEvent(QWheelEvent* event) override;

private:
  // Owned as a child: it outlives the slider's own use of it.
  SliderSetPositionStyle* _style;
};
