/*
 * Builds the error object of a failed command and reads text parameters without failing on absent
 * ones.
 */
#include "marionex_commands/command_params.h"

namespace vantu2
{

QJsonObject commandFailure(const QString& message)
{
  return QJsonObject{{QLatin1String("error"), QJsonObject{{QLatin1String("message"), message}}}};
}

QString textParam(const QJsonObject& params, const QString& key)
{
  return params.value(key).toString();
}

}  // namespace vantu2
