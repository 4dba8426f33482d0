#pragma once

#include <QJsonObject>
#include <QString>

namespace marionex
{

// One command as a client sends it.
struct Command
{
  QString id;
  QString name;
  QJsonObject params;
  QJsonObject options;

  static Command fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};

}  // namespace marionex
