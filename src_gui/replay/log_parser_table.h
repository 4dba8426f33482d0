#pragma once

#include <QMap>
#include <QString>

#include <map>
#include <memory>

class LogParser;

// The log parsers by the file suffixes they claim (without the dot, in any letter case: the
// program sends "run.BTLOG" to the replay as it does "run.btlog"), and the load dialog's
// patterns of the logs of format 3 and 4 trees.
class LogParserTable
{
public:
  LogParserTable() = default;
  // Walks the parsers in name order: a suffix claimed twice belongs to the parser whose name
  // sorts last, and both list its pattern.
  explicit LogParserTable(const std::map<QString, std::shared_ptr<LogParser>>& parsers);

  // Null for a suffix nobody claims.
  std::shared_ptr<LogParser> parserFor(const QString& suffix) const;
  // The 4.x logs first, unless `lastExtension` belongs to a parser of format 3 trees.
  QString dialogFilters(const QString& lastExtension) const;

private:
  QMap<QString, std::shared_ptr<LogParser>> _parsers_by_suffix;
  // Rows of "*.suffix " items.
  QString _filter_logs_v3;
  QString _filter_logs_v4;
};
