/*
 * Sorts the given parsers once, at construction, into a look-up by file suffix and two file-dialog
 * filter lists, one per log generation.
 */
#include "replay/log_parser_table.h"

#include "log_parser.h"

LogParserTable::LogParserTable(const std::map<QString, std::shared_ptr<LogParser>>& parsers)
{
  for (const auto& [name, parser] : parsers)
  {
    for (const QString& suffix : parser->acceptingFileSuffix())
    {
      (parser->isVersion3() ? _filter_logs_v3 : _filter_logs_v4) += QString("*.%1 ").arg(suffix);
      // When two parsers accept one suffix, the later in name order replaces the earlier.
      _parsers_by_suffix.insert(suffix.toLower(), parser);
    }
  }
}

std::shared_ptr<LogParser> LogParserTable::parserFor(const QString& suffix) const
{
  return _parsers_by_suffix.value(suffix.toLower());
}

QString LogParserTable::dialogFilters(const QString& lastExtension) const
{
  const QString filter3 = QString("BehaviorTree 3.x Logs (%1)").arg(_filter_logs_v3);
  const QString filter4 = QString("BehaviorTree 4.x Logs (%1)").arg(_filter_logs_v4);
  const std::shared_ptr<LogParser> last = parserFor(lastExtension);
  // The filter of the last used log kind comes first; an unknown suffix finds no parser and puts
  // 4.x first.
  return last && last->isVersion3() ? QString("%1;;%2").arg(filter3, filter4) : QString("%1;;%2").arg(filter4, filter3);
}
