/*
 * Converts a transaction to and from JSON. Reading reports no errors: a missing or mistyped field
 * becomes an empty string, object or list.
 */
#include <marionex/transaction.h>

#include <QJsonArray>

namespace marionex
{

Transaction Transaction::fromJson(const QJsonObject& json)
{
  Transaction transaction;
  transaction.id = json.value(QLatin1String("id")).toString();
  const QJsonValue rollback = json.value(QLatin1String("rollback_on_failure"));
  // Only a real JSON boolean counts, so a missing value, 0 or the string "false" all leave
  // rollback on.
  transaction.rollbackOnFailure = rollback.isBool() ? rollback.toBool() : true;

  // A step carries only its name and parameters; "id" and "options" inside a step are not read.
  const QJsonArray steps = json.value(QLatin1String("steps")).toArray();
  for (const QJsonValue& element : steps)
  {
    // An element that is not an object reads as an empty one and still gives a step, with an empty
    // name, so step positions match the array.
    const QJsonObject stepJson = element.toObject();
    Command step;
    step.name = stepJson.value(QLatin1String("command")).toString();
    step.params = stepJson.value(QLatin1String("params")).toObject();
    transaction.steps.append(step);
  }
  return transaction;
}

QJsonObject Transaction::toJson() const
{
  QJsonArray stepsJson;
  for (const Command& step : steps)
  {
    stepsJson.append(QJsonObject{
        {QLatin1String("command"), step.name},
        {QLatin1String("params"), step.params},
    });
  }
  // The constant "transaction" marker is written for the reader of the JSON; fromJson does not
  // look at it.
  return QJsonObject{
      {QLatin1String("id"), id},
      {QLatin1String("transaction"), true},
      {QLatin1String("rollback_on_failure"), rollbackOnFailure},
      {QLatin1String("steps"), stepsJson},
  };
}

}  // namespace marionex
