#pragma once

#include <QString>

#include <vantu2/monitor_protocol_hook.h>

class QWidget;

// What the monitor asks and tells the user. The monitor goes through this seam; the program
// installs the real windows, which decide about headless mode, and tests put their own answers in.
class MonitorDialogs
{
public:
  virtual ~MonitorDialogs() = default;

  // "Exiting monitor mode": whether the user leaves, losing the connection.
  virtual bool confirmExit(QWidget* parent) = 0;
  // Runs the hook dialog on `hook`, which it changes when accepted; true when accepted.
  virtual bool editHook(vantu::Monitor::Hook::Ptr hook, QWidget* parent) = 0;
  // A message that needs no answer.
  virtual void showWarning(QWidget* parent, const QString& title, const QString& text) = 0;
  // "Save Log file as...": the path of the log to record into, with `suffix` appended when the
  // chosen name lacks it; empty when cancelled.
  virtual QString saveLogFile(QWidget* parent, const QString& filter, const QString& suffix) = 0;
};
