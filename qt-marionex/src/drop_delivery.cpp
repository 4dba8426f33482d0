/*
 * Plays the window system's part in a drag by sending Qt's drag events straight to widgets. Each
 * move finds the widget that takes drops under the point, sends leave and enter when it changes,
 * and keeps the widget's latest answer. The drop relies on that answer, so a move has to come
 * before it.
 */
#include "drop_delivery.h"

#include "top_level_widgets.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QWidget>

namespace marionex
{
namespace
{

// The widget under the point that takes drops: the one there or its nearest ancestor in the same
// window that does.
QWidget* dropTargetAt(QPoint screenPos)
{
  QWidget* widget = widgetAtScreenPoint(screenPos);
  while (widget && !widget->acceptDrops() && !widget->isWindow())
  {
    widget = widget->parentWidget();
  }
  return widget && widget->acceptDrops() ? widget : nullptr;
}

}  // namespace

DropDelivery::DropDelivery(QDrag* drag) : drag_(drag) {}

void DropDelivery::moveTo(QPoint screenPos)
{
  if (!drag_)
  {
    return;
  }
  QWidget* widget = dropTargetAt(screenPos);
  if (widget != target_)
  {
    // The old target gets its leave before the new one its enter. This also clears the stored
    // answer, so nothing accepted by one widget carries over to the next.
    leave();
    target_ = widget;
    if (!widget)
    {
      return;
    }
    QDragEnterEvent enter(widget->mapFromGlobal(screenPos), drag_->supportedActions(), drag_->mimeData(),
                          Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    accepted_ = enter.isAccepted();
    action_ = enter.dropAction();
  }
  // The enter handler may have deleted the widget or the drag, so both guarded pointers are
  // checked again.
  if (!target_ || !drag_)
  {
    return;
  }
  // A move starts as the last answer left it; the widget may change its mind.
  QDragMoveEvent move(target_->mapFromGlobal(screenPos), drag_->supportedActions(), drag_->mimeData(),
                      Qt::LeftButton, Qt::NoModifier);
  move.setDropAction(action_);
  move.setAccepted(accepted_);
  QCoreApplication::sendEvent(target_, &move);
  accepted_ = move.isAccepted();
  action_ = move.dropAction();
}

void DropDelivery::drop(QPoint screenPos)
{
  // A target that refused the last move gets a leave instead of a drop, so it can still undo any
  // highlighting.
  if (!target_ || !drag_ || !accepted_)
  {
    leave();
    return;
  }
  QDropEvent drop(target_->mapFromGlobal(screenPos), drag_->supportedActions(), drag_->mimeData(), Qt::NoButton,
                  Qt::NoModifier);
  drop.setDropAction(action_);
  QCoreApplication::sendEvent(target_, &drop);
  // A drop ends the visit by itself, so no leave follows it.
  target_ = nullptr;
}

void DropDelivery::leave()
{
  if (target_)
  {
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(target_, &leave);
  }
  target_ = nullptr;
  accepted_ = false;
  action_ = Qt::IgnoreAction;
}

}  // namespace marionex
