#include "monitor/hook_request_queue.h"

#include <exception>
#include <string>

HookRequestQueue::HookRequestQueue(QObject* parent) : QObject(parent)
{
  // One thread keeps the requests in order.
  _pool.setMaxThreadCount(1);
}

HookRequestQueue::~HookRequestQueue()
{
  waitForRequests();
}

void HookRequestQueue::enqueue(Request request, Done done)
{
  _pool.start([this, request = std::move(request), done = std::move(done)] {
    vantu::Valid result;
    // Nothing may leave a pool thread: an escaping exception would end the program.
    try
    {
      result = request();
    }
    catch (const std::exception& error)
    {
      result = std::unexpected(std::string(error.what()));
    }
    QMetaObject::invokeMethod(this, [done, result] { done(result); }, Qt::QueuedConnection);
  });
}

void HookRequestQueue::waitForRequests()
{
  _pool.waitForDone();
}
