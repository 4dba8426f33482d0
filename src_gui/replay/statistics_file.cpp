/*
 * Builds a JSON tree from the queries and their results and prints it as text. Each query
 * contributes one object, whose statistics part comes from a helper that cuts times to whole
 * milliseconds.
 */
#include "replay/statistics_file.h"

#include <nlohmann/json.hpp>

namespace vantu
{

namespace
{
using nlohmann::json;

int64_t milliseconds(Microseconds time)
{
  return time.count() / 1000;
}

json statistics(const QueryResults& results)
{
  json object{{"failure_count", results.failure_count},
              {"running_duration_ms", milliseconds(results.running_duration)},
              {"success_count", results.success_count},
              {"transitions_count", results.transitions.size()}};
  for (const QueryTransition& result : results.transitions)
  {
    // The first push_back turns the missing key into an array, so a query without transitions has
    // no "transitions" key rather than an empty list.
    object["transitions"].push_back(
        {{"duration_ms", milliseconds(result.duration)},
         {"transition",
          {{"node_uid", result.transition.node_uid},
           {"status", BT::toStr(result.transition.status)},
           {"timestamp_ms_epoch", milliseconds(result.transition.timestamp)}}}});
  }
  return object;
}
}  // namespace

QByteArray StatisticsFileText(const std::vector<LogQuery::Ptr>& queries)
{
  json root;
  for (const LogQuery::Ptr& query : queries)
  {
    root["Queries"].push_back(
        {{"info",
          {{"color", query->color},
           {"filter", query->info.filter},
           {"type", query->info.type == QueryInfo::NodeType ? "NodeType" : "InstanceName"},
           {"visible", query->visible}}},
         {"statistics", statistics(query->results)}});
  }
  // Bytes that are not valid UTF-8, in a filter for example, are replaced; the default handler
  // would throw instead.
  return QByteArray::fromStdString(root.dump(2, ' ', false, json::error_handler_t::replace));
}

}  // namespace vantu
