/*
 * Gives a recorded command and its parameters as one JSON object.
 */
#include <marionex/recorded_action.h>

namespace marionex
{

QJsonObject RecordedAction::toJson() const
{
  return QJsonObject{
      {QLatin1String("command"), command},
      {QLatin1String("params"), params},
  };
}

}  // namespace marionex
