#include "replay/log_preparation.h"

#include <algorithm>

#include "utils/transitions_model.h"

namespace vantu
{

void SortTransitions(LogInfo& info)
{
  if (info.unsorted)
  {
    std::ranges::stable_sort(info.transitions, {}, &LogTransition::timestamp);
    info.unsorted = false;
  }
}

NodeUidSet UsedNodeUids(const std::vector<LogTransition>& transitions)
{
  NodeUidSet used;
  for (const LogTransition& transition : transitions)
  {
    used.set(transition.node_uid);
  }
  return used;
}

void NameTransitionNodes(TransitionsModel& model, const NodeUidSet& used,
                         const std::function<QString(uint16_t)>& nameOf)
{
  for (std::size_t uid = 0; uid < used.size(); ++uid)
  {
    if (used.test(uid))
    {
      model.setNodeName(uint16_t(uid), nameOf(uint16_t(uid)));
    }
  }
}

}  // namespace vantu
