/*
 * Collects the commands run between start() and stop() and turns them into a test description in
 * JSON. Commands are kept only while recording_ is set. Stopping leaves them in place, so the
 * description can be built during a recording or after it, until the next start() or a clear()
 * drops them.
 */
#include <marionex/action_recorder.h>

#include <QJsonArray>
#include <QSet>

namespace marionex
{

namespace
{

// Replaying these would change nothing: they only inspect the interface.
const QSet<QString>& unrecordedCommands()
{
  static const QSet<QString> names{
      QStringLiteral("get_tree"),    QStringLiteral("find"),
      QStringLiteral("describe"),    QStringLiteral("get_property"),
      QStringLiteral("list_properties"), QStringLiteral("get_actions"),
      QStringLiteral("screenshot"),  QStringLiteral("exists"),
      QStringLiteral("is_visible"),  QStringLiteral("list_objects"),
      QStringLiteral("list_custom_commands"),
  };
  return names;
}

}  // namespace

ActionRecorder::ActionRecorder(QObject* parent) : QObject(parent) {}

void ActionRecorder::start()
{
  // A second start must not reach clear(), which would drop the steps gathered so far.
  if (recording_)
  {
    return;
  }
  clear();
  recording_ = true;
  startTime_ = QDateTime::currentDateTime();
  emit recordingStarted();
}

void ActionRecorder::stop()
{
  if (!recording_)
  {
    return;
  }
  recording_ = false;
  endTime_ = QDateTime::currentDateTime();
  emit recordingStopped();
}

void ActionRecorder::recordCommand(const Command& cmd, const Response& response)
{
  if (!recording_ || unrecordedCommands().contains(cmd.name))
  {
    return;
  }
  // The response's success is not looked at, so failed commands become steps too. The timestamp is
  // the moment of recording, after the command ran.
  const RecordedAction action{cmd.name, cmd.params, QDateTime::currentDateTime(), response.durationMs};
  actions_.append(action);
  emit actionRecorded(action);
}

QJsonObject ActionRecorder::getRecording() const
{
  QJsonArray steps;
  for (const RecordedAction& action : actions_)
  {
    steps.append(action.toJson());
  }
  const QJsonObject test{
      {QLatin1String("name"), QStringLiteral("Recorded Test")},
      {QLatin1String("steps"), steps},
      {QLatin1String("assertions"), QJsonArray()},
  };
  return QJsonObject{
      {QLatin1String("name"), QStringLiteral("Recorded Session")},
      {QLatin1String("description"),
       QStringLiteral("Recorded on %1").arg(startTime_.toString(Qt::ISODate))},
      {QLatin1String("tests"), QJsonArray{test}},
      {QLatin1String("setup"), QJsonArray()},
      {QLatin1String("teardown"), QJsonArray()},
  };
}

// Leaves recording_ alone, so a clear in the middle of a recording lets later commands still be
// added.
void ActionRecorder::clear()
{
  actions_.clear();
  startTime_ = QDateTime();
  endTime_ = QDateTime();
}

}  // namespace marionex
