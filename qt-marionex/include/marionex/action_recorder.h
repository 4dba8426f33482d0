#pragma once

#include <marionex/command.h>
#include <marionex/recorded_action.h>
#include <marionex/response.h>

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>

namespace marionex
{

// Keeps the commands that clients run between a start and a stop, to hand them back as a
// replayable test description. Commands that only look at the interface are left out.
class ActionRecorder : public QObject
{
  Q_OBJECT

public:
  explicit ActionRecorder(QObject* parent = nullptr);

  void start();
  void stop();
  bool isRecording() const { return recording_; }

  void recordCommand(const Command& cmd, const Response& response);
  QJsonObject getRecording() const;
  void clear();

  int actionCount() const { return static_cast<int>(actions_.size()); }
  QDateTime startTime() const { return startTime_; }
  QDateTime endTime() const { return endTime_; }

signals:
  void recordingStarted();
  void recordingStopped();
  void actionRecorded(const marionex::RecordedAction& action);

private:
  bool recording_ = false;
  QDateTime startTime_;
  QDateTime endTime_;
  QList<RecordedAction> actions_;
};

}  // namespace marionex
