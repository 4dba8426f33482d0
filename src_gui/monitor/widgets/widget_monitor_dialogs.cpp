/*
 * Puts the monitor's questions to the user, each call handing its texts to one shared helper for
 * message boxes, modal dialogs or file choice and reducing the answer to a plain value.
 */
#include "monitor/widgets/widget_monitor_dialogs.h"

#include <QObject>

#include "monitor/widgets/node_hook_config.h"
#include "utils/file_dialogs.h"
#include "utils/message_box.h"
#include "utils/modal_dialog.h"

bool WidgetMonitorDialogs::confirmExit(QWidget* parent)
{
  // Every answer but No counts as consent; No is also the default button, so a hasty Enter keeps
  // the connection.
  return ShowWarning(parent, QObject::tr("Exiting monitor mode"),
                     QObject::tr("If you continue current connection will be lost.\nContinue?"),
                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::No;
}

bool WidgetMonitorDialogs::editHook(vantu::Monitor::Hook::Ptr hook, QWidget* parent)
{
  NodeHookConfig dialog(std::move(hook), parent);
  return RunModalDialog(dialog) == QDialog::Accepted;
}

void WidgetMonitorDialogs::showWarning(QWidget* parent, const QString& title, const QString& text)
{
  ShowWarning(parent, title, text);
}

QString WidgetMonitorDialogs::saveLogFile(QWidget* parent, const QString& filter, const QString& suffix)
{
  return SaveFileDialog(parent, QObject::tr("Save Log file as..."), filter, "MonitorMode::prevLogFile", suffix);
}
