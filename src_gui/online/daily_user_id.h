#pragma once

#include <QDateTime>
#include <QUuid>

namespace vantu
{
// The anonymous id that usage reports carry: it changes once a day, so reports of one day can be
// told apart from another's but no user can be followed for longer.
struct DailyUserId
{
  QUuid id;
  QDateTime made;
};

// The id to send at `now`, given the stored id and date (null or invalid when none is stored)
// and a fresh random id. A missing date is taken as made now; an id older than 86399 s is
// replaced by `fresh`; a date in the future never renews it.
DailyUserId NextDailyUserId(const QUuid& storedId, const QDateTime& storedDate, const QDateTime& now,
                            const QUuid& fresh);

// NextDailyUserId on the stored "latest_userID" and "date_userID", which it updates.
QUuid TakeDailyUserId();
}  // namespace vantu
