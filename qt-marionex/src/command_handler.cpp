/*
 * Builds the error reply for commands: an "error" object with code and message, and "details" only
 * when that object isn't empty.
 */
#include <marionex/command_handler.h>

namespace marionex
{

QJsonObject commandError(const QString& code, const QString& message, const QJsonObject& details)
{
  QJsonObject error{
      {QLatin1String("code"), code},
      {QLatin1String("message"), message},
  };
  if (!details.isEmpty())
  {
    error.insert(QLatin1String("details"), details);
  }
  return QJsonObject{{QLatin1String("error"), error}};
}

}  // namespace marionex
