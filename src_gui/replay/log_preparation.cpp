#include "replay/log_preparation.h"

#include <algorithm>
#include <bitset>
#include <limits>

#include "utils/transitions_model.h"

namespace vantu
{

namespace
{
constexpr std::size_t kUidCount = std::size_t{std::numeric_limits<uint16_t>::max()} + 1;
}

void SortTransitions(LogInfo& info)
{
  if (info.unsorted)
  {
    std::ranges::stable_sort(info.transitions, {}, &LogTransition::timestamp);
    info.unsorted = false;
  }
}

void NameTransitionNodes(TransitionsModel& model, const std::vector<LogTransition>& transitions,
                         const std::function<QString(uint16_t)>& nameOf)
{
  std::bitset<kUidCount> used;
  for (const LogTransition& transition : transitions)
  {
    used.set(transition.node_uid);
  }
  for (std::size_t uid = 0; uid < kUidCount; ++uid)
  {
    if (used.test(uid))
    {
      model.setNodeName(uint16_t(uid), nameOf(uint16_t(uid)));
    }
  }
}

}  // namespace vantu
