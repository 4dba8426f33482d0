/*
 * Converts a command from its JSON message and back, using the same four keys both ways.
 */
#include <marionex/command.h>

namespace marionex
{

Command Command::fromJson(const QJsonObject& json)
{
  Command command;
  // A missing or wrongly typed member is no error here: it gives an empty text or object.
  command.id = json.value(QLatin1String("id")).toString();
  command.name = json.value(QLatin1String("command")).toString();
  command.params = json.value(QLatin1String("params")).toObject();
  command.options = json.value(QLatin1String("options")).toObject();
  return command;
}

QJsonObject Command::toJson() const
{
  return QJsonObject{
      {QLatin1String("id"), id},
      {QLatin1String("command"), name},
      {QLatin1String("params"), params},
      {QLatin1String("options"), options},
  };
}

}  // namespace marionex
