#pragma once

#include <QApplication>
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
  struct Seen
  {
    QEvent::Type type = QEvent::None;
    QObject* receiver = nullptr;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
    QPoint globalPos;
    Qt::MouseButton button = Qt::NoButton;
    QPoint angleDelta;
  };

  explicit EventRecorder(QObject* only = nullptr) : only_(only) { qApp->installEventFilter(this); }
  ~EventRecorder() override { qApp->removeEventFilter(this); }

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
    case QEvent::MouseMove:
    {
      auto* mouse = static_cast<QMouseEvent*>(event);
      seen.globalPos = mouse->globalPosition().toPoint();
      seen.button = mouse->button();
      break;
    }
    case QEvent::Wheel:
      seen.angleDelta = static_cast<QWheelEvent*>(event)->angleDelta();
      break;
    default:
      return false;
    }
    seen_.append(seen);
    return false;
  }

private:
  QPointer<QObject> only_;
  QList<Seen> seen_;
};
