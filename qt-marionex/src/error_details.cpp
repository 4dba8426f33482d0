/*
 * Builds the JSON objects that describe a failure: the required members are written even when
 * their strings are empty, while the optional ones are left out when empty, so a reader has to
 * test for those keys first.
 */
#include <marionex/error_details.h>

#include <QJsonArray>

namespace marionex
{

QJsonObject ErrorDetails::toJson() const
{
  QJsonObject json{
      {QLatin1String("code"), code},
      {QLatin1String("message"), message},
  };
  if (!details.isEmpty())
  {
    json.insert(QLatin1String("details"), details);
  }
  return json;
}

QJsonObject buildElementNotFoundError(const QString& searchedPath, const QString& partialMatch,
                                      const QStringList& availableChildren)
{
  QJsonObject json{{QLatin1String("searched_path"), searchedPath}};
  if (!partialMatch.isEmpty())
  {
    json.insert(QLatin1String("partial_match"), partialMatch);
  }
  if (!availableChildren.isEmpty())
  {
    json.insert(QLatin1String("available_children"), QJsonArray::fromStringList(availableChildren));
  }
  return json;
}

}  // namespace marionex
