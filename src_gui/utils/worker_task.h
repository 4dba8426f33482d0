#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <future>
#include <system_error>
#include <type_traits>

// Runs `task` on a thread of its own; when no thread can be started, it runs when its result is
// awaited instead.
template <typename Task>
std::future<std::invoke_result_t<Task>> StartWorkerTask(Task task)
{
  try
  {
    return std::async(std::launch::async, task);
  }
  catch (const std::system_error&)
  {
    return std::async(std::launch::deferred, task);
  }
}

// Waits on the GUI thread for a task's result (or its exception) while the windows keep
// repainting: every event but user input and socket notices is processed meanwhile, so no
// other user action or automation command runs before the wait ends.
template <typename T>
T AwaitWorkerTask(std::future<T>& task)
{
  constexpr std::chrono::milliseconds kRepaintPeriod{10};
  do
  {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
  } while (task.wait_for(kRepaintPeriod) == std::future_status::timeout);
  return task.get();
}
