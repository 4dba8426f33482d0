#include "replay/query_evaluation.h"

#include <QString>

#include "data_controller.h"
#include "replay/node_transitions_index.h"

namespace vantu
{

namespace
{
// A query knows no character sets: "[" stands for itself, as every character but "*" and "?"
// does, and an unclosed one cannot spoil the pattern.
QString WithLiteralBrackets(QString pattern)
{
  return pattern.replace(QLatin1Char('['), QStringLiteral("[[]"));
}
}  // namespace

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
      return data.findInstanceByName(WithLiteralBrackets(filter));
    case BT::BRNCR_3:
      if (!filter.contains(QStringLiteral("::")))
      {
        return data.findInstanceByName(WithLiteralBrackets(filter));
      }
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
