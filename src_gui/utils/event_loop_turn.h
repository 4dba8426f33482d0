#pragma once

#include <QCoreApplication>
#include <QEventLoop>

// Between the steps of a long job on the GUI thread: the window is redrawn and timers, sockets
// and automation clients are served. User input waits, as it could change what the job works on.
inline void LetTheEventLoopTurn()
{
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
