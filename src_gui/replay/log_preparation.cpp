/*
 * Orders a parsed log by time, spaces its snapshots and collects the node uids it uses, so that
 * only those get names.
 */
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

unsigned SnapshotSpacing(std::size_t nodes)
{
  constexpr std::size_t kLeast = 200;
  constexpr std::size_t kMost = std::numeric_limits<unsigned>::max();
  // Capping `nodes` before doubling keeps the product from overflowing; 70 nodes give 140, raised
  // to 200, and 350 give 700.
  return unsigned(std::clamp<std::size_t>(std::min(nodes, kMost / 2) * 2, kLeast, kMost));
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
  // The counter is wider than a uid: a 16-bit one would wrap from 65535 to 0 and never end the
  // loop.
  for (std::size_t uid = 0; uid < used.size(); ++uid)
  {
    if (used.test(uid))
    {
      model.setNodeName(uint16_t(uid), nameOf(uint16_t(uid)));
    }
  }
}

}  // namespace vantu
