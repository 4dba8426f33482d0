#pragma once

#include <QByteArray>
#include <QString>

#include <expected>
#include <vector>

#include <vantu2/log_query.h>

// The ".btquery" file: the definitions of the queries (colour, filter, type, visibility), JSON
// with sorted keys and two-space indentation, or "null" without queries.
namespace vantu
{

struct QueryFileWarning
{
  QString title;
  QString text;
};

// One element of the file's "Queries": a new query to request, or why the element is skipped.
struct QueryFileElement
{
  LogQuery::Ptr query;
  QueryFileWarning skipped;
};

QByteArray QueriesFileText(const std::vector<LogQuery::Ptr>& queries);

// The elements of a query file in file order; the error refuses the whole file: it cannot be
// read, is no JSON, holds no queries, or holds a member of the wrong type (then nothing of it
// may be requested).
std::expected<std::vector<QueryFileElement>, QueryFileWarning> ReadQueriesFile(const QString& path);
// The same for the file's content.
std::expected<std::vector<QueryFileElement>, QueryFileWarning> ParseQueriesFile(const QByteArray& text);

}  // namespace vantu
