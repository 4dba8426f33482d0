#pragma once

#include "drop_delivery.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <optional>

class QDrag;
class QWidget;

namespace marionex
{

// A left-button drag from a point of one widget to a point of another: a press, ten moves along
// the straight line between the two screen points, a release, all sent to the widget that the
// window system gives the press to. It ends once the release, and with
// it any drop, has been delivered. A widget that starts a drag of its own hands the pointer to the
// window system's drag loop, which runs until a release: the rest of the gesture then goes on
// from inside that loop. Where the platform runs no drags, the drop is delivered to the widgets
// directly.
class DragGesture : public QObject
{
public:
  DragGesture(QWidget* source, QPoint from, QWidget* destination, QPoint to);

  void run();

  // Notes the objects made while the gesture runs, among them the drag that a widget starts.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void goOnFrom(int step);
  void take(int step);
  QPoint pointAt(int step) const;
  QDrag* dragLeftBehind() const;

  QPointer<QWidget> grabber_;
  QPoint pressedAt_;
  QPoint start_;
  QPoint end_;
  int nextStep_ = 0;
  bool released_ = false;
  bool insideStep_ = false;
  // Fires only while a step has not come back: the rest of the gesture then runs inside the event
  // loop that holds that step.
  QTimer continuation_;
  QList<QPointer<QObject>> madeDuringGesture_;
  std::optional<DropDelivery> delivery_;
};

}  // namespace marionex
