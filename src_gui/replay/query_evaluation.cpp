#include "replay/query_evaluation.h"

#include <QString>

#include "data_controller.h"
#include "replay/node_transitions_index.h"

namespace vantu
{

std::vector<NodeInstance::Ptr> SelectQueryNodes(const DataController& data, const QueryInfo& info)
{
  const QString filter = QString::fromStdString(info.filter);
  if (info.type == QueryInfo::NodeType)
  {
    std::vector<NodeInstance::Ptr> nodes;
    for (const auto& [tree, treeNodes] : data.getNodesUsingModel(filter))
    {
      nodes.insert(nodes.end(), treeNodes.begin(), treeNodes.end());
    }
    return nodes;
  }
  if (info.type != QueryInfo::InstanceName)
  {
    return {};
  }
  switch (data.format())
  {
    case BT::BRNCR_4:
      return data.findInstanceByName(filter);
    case BT::BRNCR_3:
      // Its errors only say why nothing matched.
      return data.findInstanceByUID(filter).value_or(std::vector<NodeInstance::Ptr>{});
  }
  return {};
}

QueryOutcome EvaluateQuery(LogQuery& query, const DataController& data, const NodeTransitionsIndex& index)
{
  const std::vector<NodeInstance::Ptr> nodes = SelectQueryNodes(data, query.info);
  if (nodes.empty())
  {
    return QueryOutcome::NothingFound;
  }
  for (const NodeInstance::Ptr& node : nodes)
  {
    index.appendResults(node->uid, query.results);
  }
  return query.results.transitions.empty() ? QueryOutcome::Empty : QueryOutcome::Found;
}

}  // namespace vantu
