/*
 * Logs key, mouse, wheel and context menu events by filtering the whole application, and lets each
 * one carry on to its receiver. Tests create a recorder, act, and then read the log through
 * types() or of(). Other kinds of event leave no trace, so the lists can be compared exactly.
 */
#pragma once

#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QWheelEvent>

// Records the input events that reach one widget, or every widget when none is given.
class EventRecorder : public QObject
{
public:
  // Fields that do not apply to the type keep their defaults; a wheel event, for instance, has no
  // position here.
  struct Seen
  {
    QEvent::Type type = QEvent::None;
    // Meant for comparing only: the object may have been destroyed since.
    QObject* receiver = nullptr;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
    QPoint localPos;
    QPoint globalPos;
    Qt::MouseButton button = Qt::NoButton;
    QPoint angleDelta;
  };

  // A filter on the application sees events before their receivers do. The QApplication must exist
  // before the recorder and outlive it.
  explicit EventRecorder(QObject* only = nullptr) : only_(only) { qApp->installEventFilter(this); }
  ~EventRecorder() override { qApp->removeEventFilter(this); }

  // The types of everything seen, in order.
  QList<QEvent::Type> types() const
  {
    QList<QEvent::Type> types;
    for (const Seen& seen : seen_)
    {
      types.append(seen.type);
    }
    return types;
  }

  QList<Seen> of(QEvent::Type type) const
  {
    QList<Seen> matching;
    for (const Seen& seen : seen_)
    {
      if (seen.type == type)
      {
        matching.append(seen);
      }
    }
    return matching;
  }

  bool eventFilter(QObject* receiver, QEvent* event) override
  {
    // A null only_ means no restriction.
    if (only_ != nullptr && receiver != only_)
    {
      return false;
    }
    Seen seen;
    seen.type = event->type();
    seen.receiver = receiver;
    switch (event->type())
    {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    {
      auto* key = static_cast<QKeyEvent*>(event);
      seen.key = key->key();
      seen.modifiers = key->modifiers();
      seen.text = key->text();
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    {
      auto* mouse = static_cast<QMouseEvent*>(event);
      seen.localPos = mouse->position().toPoint();
      seen.globalPos = mouse->globalPosition().toPoint();
      seen.button = mouse->button();
      break;
    }
    case QEvent::Wheel:
      seen.angleDelta = static_cast<QWheelEvent*>(event)->angleDelta();
      break;
    case QEvent::ContextMenu:
    {
      auto* menu = static_cast<QContextMenuEvent*>(event);
      seen.localPos = menu->pos();
      seen.globalPos = menu->globalPos();
      break;
    }
    default:
      // Leaves before the append, so that paints, timers and the like stay out of the log.
      return false;
    }
    seen_.append(seen);
    // Returning true would stop the event and change what the test observes.
    return false;
  }

private:
  QPointer<QObject> only_;
  QList<Seen> seen_;
};
