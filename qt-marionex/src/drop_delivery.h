#pragma once

#include <QPoint>
#include <QPointer>
#include <Qt>

class QDrag;
class QWidget;

namespace marionex
{

// Carries a drag to the widgets under the pointer where the platform runs no drags of its own
// (offscreen, minimal): enter, move and leave as the pointer crosses the widgets that take drops,
// and the drop on the one that accepted the last move, as the window system's drags deliver them.
class DropDelivery
{
public:
  explicit DropDelivery(QDrag* drag);

  void moveTo(QPoint screenPos);
  // Drops where the last move went.
  void drop(QPoint screenPos);

private:
  void leave();

  QPointer<QDrag> drag_;
  QPointer<QWidget> target_;
  bool accepted_ = false;
  Qt::DropAction action_ = Qt::IgnoreAction;
};

}  // namespace marionex
