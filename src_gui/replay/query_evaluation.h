#pragma once

#include <vector>

#include <vantu2/log_query.h>
#include <vantu2/node_instance.h>

class DataController;
class NodeTransitionsIndex;

namespace vantu
{

enum class QueryOutcome
{
  Found,
  // No node of the project store matches the filter.
  NothingFound,
  // Nodes match, but none of them ran, succeeded or failed in the log.
  Empty
};

// The nodes of the project store that a query selects, tree by tree in TreeID order and in each
// tree's node order: by exact model name (NodeType), or by "tree pattern/instance pattern"
// ("*" and "?" the only wildcards) and in format 3 also "instance name::uid" (InstanceName).
std::vector<NodeInstance::Ptr> SelectQueryNodes(const DataController& data, const QueryInfo& info);

// Adds the results of the selected nodes to the query's, node after node.
QueryOutcome EvaluateQuery(LogQuery& query, const DataController& data, const NodeTransitionsIndex& index);

}  // namespace vantu
