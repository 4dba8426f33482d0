#pragma once

#include <QObject>
#include <QThreadPool>

#include <functional>

#include <vantu2/expected.h>

// Runs the hook requests to the executor one after another, in the order they were given, on
// a thread of its own, and hands each result back on the queue's thread. The executor sees the
// user's changes in the order they were made, and a slow executor never freezes the window.
class HookRequestQueue : public QObject
{
  Q_OBJECT

public:
  using Request = std::function<vantu::Valid()>;
  using Done = std::function<void(const vantu::Valid& result)>;

  explicit HookRequestQueue(QObject* parent = nullptr);
  // Waits for the request in flight; results not handed back yet are dropped.
  ~HookRequestQueue() override;

  // `done` runs on the queue's thread, unless the queue is gone by then.
  void enqueue(Request request, Done done);
  // Returns once every request given so far has run; their results are still to be handed back.
  void waitForRequests();

private:
  QThreadPool _pool;
};
