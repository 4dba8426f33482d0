/*
 * Deletes queued objects in slices, driven by a single-shot, zero-interval timer that is started
 * again while the queue still holds entries.
 */
#include "batched_deletion.h"

#include <algorithm>

namespace vantu
{

// With a limit of 0 the batch loop would delete nothing and the timer would restart endlessly,
// hence the minimum of 1.
BatchedDeletion::BatchedDeletion(std::size_t perTurn, QObject* parent)
  : QObject(parent), _perTurn(std::max<std::size_t>(perTurn, 1))
{
  _timer.setSingleShot(true);
  _timer.setInterval(0);
  connect(&_timer, &QTimer::timeout, this, &BatchedDeletion::deleteBatch);
}

BatchedDeletion::~BatchedDeletion()
{
  for (const QPointer<QObject>& object : _pending)
  {
    delete object.data();
  }
}

void BatchedDeletion::add(QObject* object)
{
  if (object == nullptr)
  {
    return;
  }
  _pending.emplace_back(object);
  _timer.start();
}

void BatchedDeletion::deleteBatch()
{
  std::size_t deleted = 0;
  while (deleted < _perTurn && !_pending.empty())
  {
    QObject* object = _pending.front().data();
    _pending.pop_front();
    if (object != nullptr)
    {
      delete object;
      // Objects already gone do not count towards the limit.
      ++deleted;
    }
  }
  if (!_pending.empty())
  {
    _timer.start();
  }
}

}  // namespace vantu
