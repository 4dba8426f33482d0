/*
 * Answers the "find" command: it reads the query and the limits from the request, hands them to
 * the executor's finder and lists path, class and object name of the widgets found. An unusable
 * limit falls back to its default, while a missing query is an error.
 */
#include "commands/find_command.h"

#include <marionex/command_executor.h>
#include <marionex/error_codes.h>

#include <QJsonArray>

#include <cmath>
#include <limits>

namespace marionex
{

namespace
{

// A whole number within the range of int, or the fallback.
int wholeNumberOr(const QJsonValue& value, int fallback)
{
  if (!value.isDouble())
  {
    return fallback;
  }
  const double number = value.toDouble();
  // NaN fails the first test because it isn't equal to itself. The range test has to precede the
  // cast, since converting a double that doesn't fit in int is undefined. So 3.0 gives 3, while
  // 2.5 and 1e10 give the fallback.
  if (std::trunc(number) != number || number < std::numeric_limits<int>::min() ||
      number > std::numeric_limits<int>::max())
  {
    return fallback;
  }
  return static_cast<int>(number);
}

QJsonObject findCommand(ElementFinder& finder, const QJsonObject& params)
{
  const QString query = params.value(QLatin1String("query")).toString();
  if (query.isEmpty())
  {
    return commandError(errors::InvalidParams, QStringLiteral("Missing 'query' parameter"));
  }

  ElementFinder::FindOptions options;
  options.maxResults = wholeNumberOr(params.value(QLatin1String("max_results")), options.maxResults);
  options.visibleOnly = params.value(QLatin1String("visible_only")).toBool(false);

  QJsonArray matches;
  for (const ElementFinder::FindResult& found : finder.findAll(query, options))
  {
    matches.append(QJsonObject{
        {QLatin1String("path"), found.resolvedPath},
        {QLatin1String("class"), QString::fromLatin1(found.widget->metaObject()->className())},
        {QLatin1String("objectName"), found.widget->objectName()},
    });
  }
  return QJsonObject{
      {QLatin1String("matches"), matches},
      {QLatin1String("count"), static_cast<int>(matches.size())},
  };
}

}  // namespace

void registerFindCommand(CommandExecutor& executor)
{
  executor.registerCommand(QStringLiteral("find"), [&executor](const QJsonObject& params) {
    return findCommand(executor.finder(), params);
  });
}

}  // namespace marionex
