/*
 * Sends four kinds of message box through one helper, which either opens Qt's static modal box
 * over a resolved parent or, in headless mode, logs the message and answers with the caller's
 * default button. The public functions differ only in the Qt function and the log level they pass
 * on. The parent is resolved just before a box opens, so headless calls do not look at the windows
 * at all.
 */
#include "utils/message_box.h"

#include <QApplication>
#include <QDebug>
#include <QMainWindow>

#include <algorithm>

namespace
{

using BoxFunction = QMessageBox::StandardButton (*)(QWidget*, const QString&, const QString&,
                                                    QMessageBox::StandardButtons,
                                                    QMessageBox::StandardButton);

// In headless mode `buttons` is ignored and `defaultButton` alone decides how the caller goes on:
// a question whose default is No is answered No.
QMessageBox::StandardButton show(BoxFunction box, QtMsgType headless_level, QWidget* parent,
                                 const QString& title, const QString& text,
                                 QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton defaultButton)
{
  if (!IsHeadlessMode())
  {
    return box(MessageBoxParent(parent), title, text, buttons, defaultButton);
  }
  switch (headless_level)
  {
    case QtInfoMsg:
      qInfo() << "[headless]" << title << ":" << text;
      break;
    case QtCriticalMsg:
      qCritical() << "[headless]" << title << ":" << text;
      break;
    // QtWarningMsg, which warnings and questions both pass, lands here.
    default:
      qWarning() << "[headless]" << title << ":" << text;
      break;
  }
  return defaultButton;
}

}  // namespace

QWidget* MessageBoxParent(QWidget* parent)
{
  // The application's style sheet lies on the main window: a box without a parent takes it
  // from there.
  if (parent != nullptr)
  {
    return parent;
  }
  if (QWidget* active = QApplication::activeWindow())
  {
    return active;
  }
  // Kept in a named variable because the iterator found below points into it.
  const QWidgetList windows = QApplication::topLevelWidgets();
  // The top-level list also holds hidden windows and windows that have a parent; only a
  // QMainWindow without a parent counts. The first one listed wins.
  const auto main = std::ranges::find_if(windows, [](const QWidget* window) {
    return window->parentWidget() == nullptr && qobject_cast<const QMainWindow*>(window) != nullptr;
  });
  return main != windows.end() ? *main : nullptr;
}

QMessageBox::StandardButton ShowWarning(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton)
{
  return show(&QMessageBox::warning, QtWarningMsg, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton ShowQuestion(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton)
{
  return show(&QMessageBox::question, QtWarningMsg, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton ShowCritical(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton)
{
  return show(&QMessageBox::critical, QtCriticalMsg, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton ShowInformation(QWidget* parent, const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton)
{
  return show(&QMessageBox::information, QtInfoMsg, parent, title, text, buttons, defaultButton);
}
