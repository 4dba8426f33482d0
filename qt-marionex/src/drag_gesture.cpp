#include "drag_gesture.h"

#include "top_level_widgets.h"

#include <QApplication>
#include <QChildEvent>
#include <QDrag>
#include <QWidget>
#include <QtTest/QTest>

namespace marionex
{
namespace
{

// Step 0 is the press, steps 1 to 10 the moves, the last one the release.
constexpr int kMoves = 10;
constexpr int kRelease = kMoves + 1;

// Long enough that a step handled at once is never overtaken by its continuation.
constexpr int kContinuationMs = 20;

}  // namespace

DragGesture::DragGesture(QWidget* source, QPoint from, QWidget* destination, QPoint to)
    : start_(screenPoint(source, from)), end_(screenPoint(destination, to))
{
  const WidgetPoint pressed = placedPoint(source, from);
  grabber_ = pressed.widget;
  pressedAt_ = pressed.pos;
  continuation_.setSingleShot(true);
  continuation_.setInterval(kContinuationMs);
  connect(&continuation_, &QTimer::timeout, this, [this] {
    insideStep_ = true;
    goOnFrom(nextStep_);
  });
}

void DragGesture::run()
{
  qApp->installEventFilter(this);
  goOnFrom(0);
  qApp->removeEventFilter(this);
}

bool DragGesture::eventFilter(QObject* watched, QEvent* event)
{
  Q_UNUSED(watched);
  if (event->type() == QEvent::ChildAdded)
  {
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (!child->isWidgetType())
    {
      madeDuringGesture_.append(child);
    }
  }
  return false;
}

void DragGesture::goOnFrom(int step)
{
  for (int i = step; i <= kRelease && !released_; ++i)
  {
    nextStep_ = i + 1;
    continuation_.start();
    take(i);
    continuation_.stop();
    if (released_)
    {
      return;
    }
    // A drag that the platform ended at once, without a loop: this gesture carries it on.
    if (!delivery_ && !insideStep_)
    {
      if (QDrag* drag = dragLeftBehind())
      {
        delivery_.emplace(drag);
      }
    }
    if (delivery_)
    {
      delivery_->moveTo(pointAt(i));
    }
    if (i > 0)
    {
      QCoreApplication::processEvents();
    }
  }
}

// The widget that takes the press holds the pointer until the release, as the window system's
// implicit grab does: the moves and the release go to it, wherever the pointer is.
void DragGesture::take(int step)
{
  if (step > kMoves)
  {
    released_ = true;
    if (delivery_)
    {
      delivery_->drop(end_);
    }
  }
  if (!grabber_)
  {
    return;
  }
  if (step == 0)
  {
    QTest::mousePress(grabber_.data(), Qt::LeftButton, Qt::NoModifier, pressedAt_);
  }
  else if (step <= kMoves)
  {
    // While the gesture carries a drag, the moves are the drag's, as in a window system's drag.
    if (!delivery_)
    {
      QTest::mouseMove(grabber_.data(), grabber_->mapFromGlobal(pointAt(step)));
    }
  }
  else
  {
    QTest::mouseRelease(grabber_.data(), Qt::LeftButton, Qt::NoModifier, grabber_->mapFromGlobal(end_));
  }
}

QPoint DragGesture::pointAt(int step) const
{
  const double t = static_cast<double>(step) / kMoves;
  return QPoint(static_cast<int>(start_.x() + (end_.x() - start_.x()) * t),
                static_cast<int>(start_.y() + (end_.y() - start_.y()) * t));
}

QDrag* DragGesture::dragLeftBehind() const
{
  for (const QPointer<QObject>& made : madeDuringGesture_)
  {
    if (auto* drag = qobject_cast<QDrag*>(made.data()))
    {
      return drag;
    }
  }
  return nullptr;
}

}  // namespace marionex
