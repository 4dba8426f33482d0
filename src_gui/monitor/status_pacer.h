#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <vantu2/basic_types.h>
#include <vantu2/meta_types.h>

// Hands the statuses that changed on to be shown, at most as often as showing them leaves the
// GUI thread mostly free: after each hand-over, the time it took to the next turn of the event
// loop (the repaint included) is waited four times over before the next one. What changes in
// between is merged, the latest status of each node winning. A small tree is shown at every
// poll; a large one, whose every frame costs tens of milliseconds, less often.
class StatusPacer : public QObject
{
  Q_OBJECT

public:
  explicit StatusPacer(QObject* parent = nullptr);

  void add(const BT::NodeStatusMap& changed);
  // Drops what waits to be shown.
  void clear();
  // Until `resume`, what comes is kept and merged but not handed over: while the tree that the
  // statuses belong to is not shown yet.
  void hold();
  void resume();

signals:
  void due(const BT::NodeStatusMap& statuses);

private:
  void handOverWhenDue();
  void handOver();
  void measured();

  BT::NodeStatusMap _pending;
  QTimer _wait;
  QElapsedTimer _clock;
  qint64 _handed_at = 0;
  qint64 _earliest = 0;
  bool _measuring = false;
  bool _held = false;
};
