#include "monitor/status_pacer.h"

#include <algorithm>
#include <utility>

namespace
{
// Showing statuses takes at most a fifth of the GUI thread's time.
constexpr qint64 kWaitPerShownMs = 4;
}  // namespace

StatusPacer::StatusPacer(QObject* parent) : QObject(parent)
{
  _clock.start();
  _wait.setSingleShot(true);
  connect(&_wait, &QTimer::timeout, this, &StatusPacer::handOver);
}

void StatusPacer::add(const BT::NodeStatusMap& changed)
{
  if (changed.empty())
  {
    return;
  }
  for (const auto& [uid, status] : changed)
  {
    _pending.insert_or_assign(uid, status);
  }
  if (!_held && !_measuring && !_wait.isActive())
  {
    handOverWhenDue();
  }
}

void StatusPacer::handOverWhenDue()
{
  const qint64 left = _earliest - _clock.elapsed();
  if (left <= 0)
  {
    handOver();
  }
  else
  {
    _wait.start(static_cast<int>(left));
  }
}

void StatusPacer::clear()
{
  _pending.clear();
  _wait.stop();
}

void StatusPacer::hold()
{
  _held = true;
  _wait.stop();
}

void StatusPacer::resume()
{
  _held = false;
  if (!_pending.empty() && !_measuring && !_wait.isActive())
  {
    handOverWhenDue();
  }
}

void StatusPacer::handOver()
{
  if (_pending.empty())
  {
    return;
  }
  const BT::NodeStatusMap statuses = std::exchange(_pending, {});
  _handed_at = _clock.elapsed();
  _measuring = true;
  emit due(statuses);
  // A zero timer fires once the events posted meanwhile have run; the repaint they ask for runs
  // in the turn after.
  QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, &StatusPacer::measured); });
}

void StatusPacer::measured()
{
  _measuring = false;
  const qint64 now = _clock.elapsed();
  _earliest = now + kWaitPerShownMs * (now - _handed_at);
  if (!_held && !_pending.empty() && !_wait.isActive())
  {
    _wait.start(static_cast<int>(std::max<qint64>(0, _earliest - now)));
  }
}
