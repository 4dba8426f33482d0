#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <set>
#include <utility>

namespace vantu
{

// Collects keys and hands the whole set to one callback once no key has come for a whole
// interval; each key is handed over once per batch. Keys scheduled while the callback runs start
// the next batch. Destroying the batch drops pending keys without running the callback.
template <typename Key>
class DebouncedBatch : public QObject
{
public:
  using Callback = std::function<void(const std::set<Key>&)>;

  DebouncedBatch(int interval_ms, Callback callback, QObject* parent = nullptr)
    : QObject(parent), _callback(std::move(callback)), _timer(new QTimer(this))
  {
    _timer->setSingleShot(true);
    _timer->setInterval(interval_ms);
    connect(_timer, &QTimer::timeout, _timer, [this] { run(); }, Qt::DirectConnection);
  }

  void schedule(Key key)
  {
    _pending.insert(std::move(key));
    _timer->start();
  }

  bool isPending() const { return !_pending.empty(); }

private:
  void run()
  {
    const std::set<Key> batch = std::exchange(_pending, {});
    _callback(batch);
  }

  Callback _callback;
  QTimer* _timer;
  std::set<Key> _pending;
};

}  // namespace vantu
