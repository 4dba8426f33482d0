/*
 * Writes the outcome of a transaction as one flat JSON object; every key is present, on success
 * and on failure alike.
 */
#include <marionex/transaction_response.h>

namespace marionex
{

QJsonObject TransactionResponse::toJson() const
{
  return QJsonObject{
      {QLatin1String("id"), id},
      {QLatin1String("success"), success},
      {QLatin1String("completed_steps"), completedSteps},
      {QLatin1String("total_steps"), totalSteps},
      {QLatin1String("steps_results"), stepsResults},
      {QLatin1String("rollback_performed"), rollbackPerformed},
  };
}

}  // namespace marionex
