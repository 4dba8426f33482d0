/*
 * Gives the slider its own style, built on the application's current one, and turns away keyboard
 * focus and wheel events.
 */
#include "replay/widgets/replay_slider.h"

#include <QApplication>
#include <QWheelEvent>

#include "replay/widgets/slider_set_position_style.h"

ReplaySlider::ReplaySlider(QWidget* parent)
  : QSlider(parent)
  , _style(new SliderSetPositionStyle(QApplication::style()->name()))
{
  _style->setParent(this);
  setStyle(_style);
  setFocusPolicy(Qt::NoFocus);
}

void ReplaySlider::wheelEvent(QWheelEvent* event)
{
  event->ignore();
}
