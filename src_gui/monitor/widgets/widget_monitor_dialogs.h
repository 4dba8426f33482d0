#pragma once

#include "monitor/monitor_dialogs.h"

// The program's monitor questions. In headless mode no window opens: the message box helpers
// and the modal-dialog runner write a "[headless]" line and answer as their default does, so
// the mode is not left and the hook dialog is cancelled.
class WidgetMonitorDialogs : public MonitorDialogs
{
public:
  bool confirmExit(QWidget* parent) override;
  bool editHook(vantu::Monitor::Hook::Ptr hook, QWidget* parent) override;
  void showWarning(QWidget* parent, const QString& title, const QString& text) override;
  QString saveLogFile(QWidget* parent, const QString& filter, const QString& suffix) override;
};
