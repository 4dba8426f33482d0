#pragma once

#include <QtGlobal>

class QMessageLogContext;
class QString;

// The program's Qt message handler: one line per message, prefixed by its level and the time,
// appended to "vantu2.log" in the application-local data folder and written to standard error.
// Debug messages go to standard error only and unchanged. A fatal message aborts the process.
void debugHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
