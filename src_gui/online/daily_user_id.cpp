/*
 * Keeps one random id in QSettings and renews it by age; the decision depends on its arguments
 * alone, apart from clock and storage.
 */
#include "daily_user_id.h"

#include <QSettings>

namespace vantu
{
DailyUserId NextDailyUserId(const QUuid& storedId, const QDateTime& storedDate, const QDateTime& now,
                            const QUuid& fresh)
{
  if (!storedDate.isValid())
  {
    return {storedId.isNull() ? fresh : storedId, now};
  }
  // At 86399 s the id stays, at 86400 s it goes.
  if (storedDate.secsTo(now) > 86399)
  {
    return {fresh, now};
  }
  // The old date is kept, or frequent starts would postpone the renewal forever.
  return {storedId.isNull() ? fresh : storedId, storedDate};
}

QUuid TakeDailyUserId()
{
  QSettings settings;
  const DailyUserId next =
      NextDailyUserId(QUuid::fromString(settings.value("latest_userID").toString()),
                      settings.value("date_userID").toDateTime(), QDateTime::currentDateTime(), QUuid::createUuid());
  settings.setValue("date_userID", next.made);
  settings.setValue("latest_userID", next.id.toString(QUuid::WithoutBraces));
  return next.id;
}
}  // namespace vantu
