#pragma once

#include <memory>
#include <string>

#include <vantu2/log_query.h>

namespace vantu
{

// A query as the builder sends it for evaluation: the next query uid, no results, visible, no
// place among the queries and no colour yet.
inline LogQuery::Ptr NewQuery(QueryInfo::Type type, std::string filter)
{
  auto query = std::make_shared<LogQuery>();
  query->info.type = type;
  query->info.filter = std::move(filter);
  query->order = -1;
  query->visible = true;
  return query;
}

}  // namespace vantu
