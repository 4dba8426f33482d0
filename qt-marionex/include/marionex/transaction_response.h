#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace marionex
{

// The answer to a transaction: how far it got and whether it rolled back.
struct TransactionResponse
{
  QString id;
  bool success = false;
  int completedSteps = 0;
  int totalSteps = 0;
  QJsonArray stepsResults;
  bool rollbackPerformed = false;

  QJsonObject toJson() const;
};

}  // namespace marionex
