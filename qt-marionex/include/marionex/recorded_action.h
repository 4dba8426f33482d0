#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace marionex
{

// One command a client ran while the server recorded.
struct RecordedAction
{
  QString command;
  QJsonObject params;
  QDateTime timestamp;
  int durationMs = 0;

  // A step of a test description: the command and its params, no timing.
  QJsonObject toJson() const;
};

}  // namespace marionex
