/*
 * Times one evaluation and turns its outcome into a result for the caller, with a warning for each
 * of the two failing outcomes.
 */
#include "replay/query_runner.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QObject>

#include "replay/query_evaluation.h"
#include "utils/message_box.h"

namespace
{
constexpr qint64 kSlowQueryMilliseconds = 100;
}

bool RunQuery(vantu::LogQuery& query, const DataController& data, const NodeTransitionsIndex& index, QWidget* parent)
{
  QElapsedTimer timer;
  timer.start();
  const vantu::QueryOutcome outcome = vantu::EvaluateQuery(query, data, index);
  if (outcome == vantu::QueryOutcome::NothingFound)
  {
    ShowWarning(parent, QObject::tr("Nothing Found"), QObject::tr("Could not find any node matching the specified filter."));
    return false;
  }
  // A query that matched no node has already returned, so its time is not logged. A slow empty one
  // is logged before its warning. Exactly 100 ms does not count as slow.
  if (const qint64 elapsed = timer.elapsed(); elapsed > kSlowQueryMilliseconds)
  {
    qInfo().noquote() << QStringLiteral("query filtering took %1 milliseconds to find the results").arg(elapsed);
  }
  if (outcome == vantu::QueryOutcome::Empty)
  {
    ShowWarning(parent, QObject::tr("Empty Query"),
                QObject::tr("Selected nodes were not executed, and the query would be empty."));
    return false;
  }
  return true;
}
