#pragma once

#include <marionex/command.h>

#include <QJsonObject>
#include <QList>
#include <QString>

namespace marionex
{

// Commands run in order that stop at the first failure, optionally undoing recorded changes.
struct Transaction
{
  QString id;
  QList<Command> steps;
  bool rollbackOnFailure = true;

  static Transaction fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};

}  // namespace marionex
