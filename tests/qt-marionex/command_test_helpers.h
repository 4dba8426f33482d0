#pragma once

#include <marionex/command_executor.h>

#include <QJsonObject>
#include <QString>

#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
  *out << '"' << text.toStdString() << '"';
}

// Short forms for running one built-in command and reading its failure.
inline QJsonObject run(marionex::CommandExecutor& executor, const QString& name, const QJsonObject& params = {})
{
  return executor.dispatch(name, params);
}

inline QString errorCode(const QJsonObject& result)
{
  return result.value("error").toObject().value("code").toString();
}

inline QString errorMessage(const QJsonObject& result)
{
  return result.value("error").toObject().value("message").toString();
}
