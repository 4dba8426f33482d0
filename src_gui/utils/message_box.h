#pragma once

#include <QMessageBox>
#include <QString>

#include "headless_mode.h"

class QWidget;

// The widget a box opens over: `parent`, else the active window, else the program's main window
// once it exists, shown or not, so that even a box before the window takes its style.
QWidget* MessageBoxParent(QWidget* parent);

// Qt's modal message boxes. In headless mode no window opens: the message becomes a log line
// "[headless] "title" : "text"" and the default button is the answer.
QMessageBox::StandardButton ShowWarning(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::Ok);
QMessageBox::StandardButton ShowQuestion(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                         QMessageBox::StandardButton defaultButton = QMessageBox::Ok);
QMessageBox::StandardButton ShowCritical(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                         QMessageBox::StandardButton defaultButton = QMessageBox::Ok);
QMessageBox::StandardButton ShowInformation(QWidget* parent, const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                            QMessageBox::StandardButton defaultButton = QMessageBox::Ok);
