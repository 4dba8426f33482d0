#pragma once

// Counts the paint events of the widgets it watches, so that a benchmark times the frame a user
// sees instead of assuming that one turn of the event loop painted it.
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <map>

class PaintCounter : public QObject
{
public:
  void watch(QWidget* widget)
  {
    _paints[widget] = 0;
    widget->installEventFilter(this);
  }

  // All paints of the watched widgets so far.
  int total() const
  {
    int sum = 0;
    for (const auto& [widget, paints] : _paints)
    {
      sum += paints;
    }
    return sum;
  }

  // Turns the event loop until every watched widget painted again, at most `turns` times; a
  // repaint asked for in one turn is painted in the next. False when one of them did not paint.
  bool processUntilPainted(int turns)
  {
    const std::map<QObject*, int> before = _paints;
    for (int turn = 0; turn < turns; ++turn)
    {
      QCoreApplication::processEvents();
      bool all = true;
      for (const auto& [widget, paints] : _paints)
      {
        all = all && paints > before.at(widget);
      }
      if (all)
      {
        return true;
      }
    }
    return false;
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (event->type() == QEvent::Paint)
    {
      ++_paints[watched];
    }
    return false;
  }

private:
  std::map<QObject*, int> _paints;
};
