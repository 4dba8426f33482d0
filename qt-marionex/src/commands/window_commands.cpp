/*
 * Answers questions about the application's windows and dialogs, and closes them on request.
 * Commands that only look read Qt's state at once, while those that accept, reject or close queue
 * the action on the window and reply before it runs. A reply of "accepted", "rejected" or "closed"
 * therefore means that the action was requested, not that it has finished. Where no target is
 * given or allowed, the active window is the one meant.
 */
#include "commands/window_commands.h"

#include "json_geometry.h"
#include "top_level_widgets.h"

#include <marionex/command_executor.h>
#include <marionex/error_codes.h>

#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace marionex
{
namespace
{

QString classNameOf(const QWidget* widget)
{
  return QString::fromLatin1(widget->metaObject()->className());
}

// Runs the action on a later pass of the event loop, unless the widget is gone by then.
template <typename T>
void later(T* widget, std::function<void(T*)> action)
{
  // Closing or accepting can run handlers that open a nested event loop, such as a closeEvent that
  // asks a question. Queued, they cannot hold up the reply of the command that asked.
  QMetaObject::invokeMethod(
      widget,
      [guarded = QPointer<T>(widget), action = std::move(action)]() {
        if (guarded)
        {
          action(guarded.data());
        }
      },
      Qt::QueuedConnection);
}

QJsonObject listWindows()
{
  QJsonArray windows;
  for (QWidget* window : topLevelWindows())
  {
    // Qt keeps hidden windows in its top-level list too; they are left out here, and so out of the
    // count.
    if (!window->isVisible())
    {
      continue;
    }
    windows.append(QJsonObject{
        {QLatin1String("objectName"), window->objectName()},
        {QLatin1String("windowTitle"), window->windowTitle()},
        {QLatin1String("className"), classNameOf(window)},
        {QLatin1String("isModal"), window->isModal()},
        {QLatin1String("isActiveWindow"), window->isActiveWindow()},
        {QLatin1String("geometry"), rectToJson(window->geometry())},
    });
  }
  return QJsonObject{{QLatin1String("windows"), windows}, {QLatin1String("count"), static_cast<int>(windows.size())}};
}

QJsonObject answerDialog(bool accept)
{
  // The cast gives null both when no window is active and when the active one is not a QDialog, so
  // one check covers both cases.
  auto* dialog = qobject_cast<QDialog*>(QApplication::activeWindow());
  if (dialog == nullptr)
  {
    return commandError(errors::ElementNotFound,
                        accept ? QStringLiteral("No active dialog to accept") : QStringLiteral("No active dialog to reject"));
  }
  // The dialog can still be read below, because the queued action cannot run before control
  // returns to the event loop.
  later<QDialog>(dialog, [accept](QDialog* d) { accept ? d->accept() : d->reject(); });
  return QJsonObject{
      {QLatin1String(accept ? "accepted" : "rejected"), true},
      {QLatin1String("dialog_title"), dialog->windowTitle()},
      {QLatin1String("dialog_class"), classNameOf(dialog)},
  };
}

QJsonObject closeWindow(CommandExecutor& executor, const QJsonObject& params)
{
  QWidget* window = QApplication::activeWindow();
  // A given target overrides the active window. One that cannot be resolved is an error, so a
  // mistyped selector never closes whichever window happens to be active.
  if (params.contains(QLatin1String("target")))
  {
    QString error;
    QWidget* target = executor.resolveTarget(params, error);
    if (target == nullptr)
    {
      return commandError(errors::ElementNotFound, error);
    }
    window = windowOf(target);
  }
  else if (window == nullptr)
  {
    return commandError(errors::ElementNotFound, QStringLiteral("No window to close"));
  }
  // The title and class are taken before the close is queued. The window's closeEvent may still
  // refuse, which this reply cannot show.
  const QJsonObject result{
      {QLatin1String("closed"), true},
      {QLatin1String("window_title"), window->windowTitle()},
      {QLatin1String("window_class"), classNameOf(window)},
  };
  later<QWidget>(window, [](QWidget* w) { w->close(); });
  return result;
}

QJsonObject isDialogOpen()
{
  QWidget* window = QApplication::activeWindow();
  // Modality decides, not the class: an active modeless QDialog counts as not open, while any
  // modal window counts as open.
  if (window == nullptr || !window->isModal())
  {
    return QJsonObject{{QLatin1String("is_open"), false}};
  }
  return QJsonObject{
      {QLatin1String("is_open"), true},
      {QLatin1String("window_title"), window->windowTitle()},
      {QLatin1String("class_name"), classNameOf(window)},
      {QLatin1String("is_modal"), true},
  };
}

QJsonObject exists(CommandExecutor& executor, const QJsonObject& params)
{
  // A missing target reads as an empty selector, which the finder never resolves, so the answer is
  // false rather than an error.
  const QString target = params.value(QLatin1String("target")).toString();
  return QJsonObject{
      {QLatin1String("exists"), executor.finder().find(target).widget != nullptr},
      {QLatin1String("target"), target},
  };
}

QJsonObject isVisible(CommandExecutor& executor, const QJsonObject& params)
{
  // Not finding the widget is a valid answer here, so the error text is dropped and "exists" tells
  // a missing widget from a hidden one.
  QString ignored;
  const QWidget* widget = executor.resolveTarget(params, ignored);
  return QJsonObject{
      {QLatin1String("visible"), widget != nullptr && widget->isVisible()},
      {QLatin1String("exists"), widget != nullptr},
  };
}

}  // namespace

void registerWindowCommands(CommandExecutor& executor)
{
  executor.registerCommand(QStringLiteral("list_windows"), [](const QJsonObject&) { return listWindows(); });
  executor.registerCommand(QStringLiteral("accept_dialog"), [](const QJsonObject&) { return answerDialog(true); });
  executor.registerCommand(QStringLiteral("reject_dialog"), [](const QJsonObject&) { return answerDialog(false); });
  executor.registerCommand(QStringLiteral("close_window"),
                           [&executor](const QJsonObject& params) { return closeWindow(executor, params); });
  executor.registerCommand(QStringLiteral("is_dialog_open"), [](const QJsonObject&) { return isDialogOpen(); });
  executor.registerCommand(QStringLiteral("exists"), [&executor](const QJsonObject& params) { return exists(executor, params); });
  executor.registerCommand(QStringLiteral("is_visible"),
                           [&executor](const QJsonObject& params) { return isVisible(executor, params); });
}

}  // namespace marionex
