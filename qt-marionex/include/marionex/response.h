#pragma once

#include <marionex/error_details.h>

#include <QJsonObject>
#include <QString>

namespace marionex
{

// The answer to one command.
struct Response
{
  QString id;
  bool success = false;
  QJsonObject result;
  ErrorDetails error;
  int durationMs = 0;

  static Response ok(const QString& id, const QJsonObject& result);
  static Response fail(const QString& id, const QString& code, const QString& message,
                       const QJsonObject& details = {});
  QJsonObject toJson() const;
};

}  // namespace marionex
