#pragma once

#include <QEvent>
#include <QObject>

// Counts the events of one type that reach the objects it is installed on.
class EventCounter : public QObject
{
public:
  explicit EventCounter(QEvent::Type type) : _type(type) {}

  int count = 0;

  bool eventFilter(QObject*, QEvent* event) override
  {
    count += event->type() == _type ? 1 : 0;
    return false;
  }

private:
  QEvent::Type _type;
};
