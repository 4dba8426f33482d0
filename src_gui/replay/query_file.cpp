/*
 * Writes queries as JSON text and reads them back in two passes over the array. The first pass
 * checks the member types of every element and refuses the whole file at the first mismatch; the
 * second builds a query from each element or records why it is skipped. The second pass converts
 * members without checking their types again, so it must not run before the first has succeeded.
 * Failures come back as a title and a text, the parser's exceptions included.
 */
#include "replay/query_file.h"

#include <QFile>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "replay/new_query.h"

namespace vantu
{

namespace
{
using nlohmann::json;

const QString kFilteringTitle = QStringLiteral("Error in filtering...");

std::unexpected<QueryFileWarning> notValidFile(const QString& reason)
{
  return std::unexpected(QueryFileWarning{QStringLiteral("Error parsing file"),
                                          QStringLiteral("Not a valid file:\n%0").arg(reason)});
}

// A boolean gives 0 or 1, a number its value truncated toward zero; none outside a query
// type's range, whose conversion would be undefined.
std::optional<int32_t> typeValue(const json& type)
{
  // A double holds both limits exactly, so the comparisons and the casts back to integers lose
  // nothing.
  constexpr double lowest = std::numeric_limits<int32_t>::min();
  constexpr double highest = std::numeric_limits<int32_t>::max();
  if (type.is_boolean())
  {
    return type.get<bool>() ? 1 : 0;
  }
  // Must come before the signed test, which is true for unsigned numbers too: read as int64_t,
  // 18446744073709551615 would become -1 and pass the range check.
  if (type.is_number_unsigned())
  {
    const auto value = type.get<uint64_t>();
    return value <= uint64_t(highest) ? std::optional<int32_t>(int32_t(value)) : std::nullopt;
  }
  if (type.is_number_integer())
  {
    const auto value = type.get<int64_t>();
    return value >= int64_t(lowest) && value <= int64_t(highest) ? std::optional<int32_t>(int32_t(value))
                                                                 : std::nullopt;
  }
  if (type.is_number_float())
  {
    // Truncated before the range check, so 1.9 gives 1, -0.5 gives 0, and 2147483647.5 still fits.
    const double value = std::trunc(type.get<double>());
    return std::isfinite(value) && value >= lowest && value <= highest ? std::optional<int32_t>(int32_t(value))
                                                                       : std::nullopt;
  }
  return std::nullopt;
}

// Why an element's members cannot be read as a query, or nothing.
std::optional<QString> wrongMember(const json& element)
{
  if (!element.is_object())
  {
    // No reason to refuse the file: readElement skips such an element alone.
    return std::nullopt;
  }
  for (const char* key : {"filter", "color"})
  {
    // A missing member passes. contains() has to come first, since operator[] on a const json
    // requires the key to exist.
    if (element.contains(key) && !element[key].is_string())
    {
      return QStringLiteral("\"%0\" is not a string").arg(QLatin1String(key));
    }
  }
  if (element.contains("type") && !typeValue(element["type"]))
  {
    return QStringLiteral("\"type\" is not a query type");
  }
  if (element.contains("visible") && !element["visible"].is_boolean())
  {
    return QStringLiteral("\"visible\" is not a boolean");
  }
  return std::nullopt;
}

// Expects an element that wrongMember has passed; otherwise get() could throw or typeValue() be
// empty when dereferenced. A null query marks a skipped element, and only then is the warning
// filled.
QueryFileElement readElement(const json& element)
{
  if (!element.is_object() || !element.contains("type") || !element.contains("filter"))
  {
    return {nullptr, {kFilteringTitle, QStringLiteral("The filter is not valid, can't create a query.")}};
  }
  auto filter = element["filter"].get<std::string>();
  if (filter.empty())
  {
    return {nullptr, {kFilteringTitle, QStringLiteral("The filter is empty, can't create a query.")}};
  }
  // Stored unchecked: a type that no query knows finds no node.
  LogQuery::Ptr query = NewQuery(QueryInfo::Type(*typeValue(element["type"])), std::move(filter));
  // The text is not checked here; AssignQueryColor replaces one that QColor cannot read. Without
  // these two members the query keeps what NewQuery gave it.
  if (element.contains("color"))
  {
    query->color = element["color"].get<std::string>();
  }
  if (element.contains("visible"))
  {
    query->visible = element["visible"].get<bool>();
  }
  return {query, {}};
}
}  // namespace

QByteArray QueriesFileText(const std::vector<LogQuery::Ptr>& queries)
{
  // Starts as null and becomes an object with the first query. The "null" written for an empty
  // list is refused on reading as a file without queries.
  json root;
  for (const LogQuery::Ptr& query : queries)
  {
    root["Queries"].push_back({{"color", query->color},
                               {"filter", query->info.filter},
                               {"type", static_cast<uint32_t>(query->info.type)},
                               {"visible", query->visible}});
  }
  // Bytes that are not valid UTF-8 would make dump() throw by default; here they become
  // replacement characters. Other non-ASCII text is written unescaped.
  return QByteArray::fromStdString(root.dump(2, ' ', false, json::error_handler_t::replace));
}

std::expected<std::vector<QueryFileElement>, QueryFileWarning> ReadQueriesFile(const QString& path)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
  {
    return std::unexpected(QueryFileWarning{QStringLiteral("Error reading file"), file.errorString()});
  }
  return ParseQueriesFile(file.readAll());
}

std::expected<std::vector<QueryFileElement>, QueryFileWarning> ParseQueriesFile(const QByteArray& text)
{
  json root;
  try
  {
    root = json::parse(text.begin(), text.end());
  }
  catch (const json::exception& error)
  {
    return notValidFile(QString::fromUtf8(error.what()));
  }
  // The tests guard operator[], which would throw on an array or a plain value, outside the try
  // block, and would add a missing key to an object.
  const json* queries = root.is_object() && root.contains("Queries") ? &root["Queries"] : nullptr;
  if (queries == nullptr || !queries->is_array() || queries->empty())
  {
    return std::unexpected(QueryFileWarning{
        kFilteringTitle,
        QStringLiteral("The file does not contain any queries.\nMake sure this is a Behavior Tree queries file!.")});
  }
  // Every element is checked before any query is built. The message counts from 1, so index 0 is
  // reported as "query 1".
  for (std::size_t i = 0; i < queries->size(); ++i)
  {
    if (const std::optional<QString> wrong = wrongMember((*queries)[i]))
    {
      return notValidFile(QStringLiteral("query %0: %1").arg(i + 1).arg(*wrong));
    }
  }
  std::vector<QueryFileElement> elements;
  elements.reserve(queries->size());
  for (const json& element : *queries)
  {
    elements.push_back(readElement(element));
  }
  // Skipped elements keep their place: three elements, one with an empty filter, give three
  // entries, one of them with a null query.
  return elements;
}

}  // namespace vantu
