#include "vantu2/log_snapshots.h"

#include <limits>
#include <utility>

namespace vantu
{

std::vector<LogSnapshot> CreateLogSnapshots(std::shared_ptr<std::vector<uint16_t>> node_uids,
                                            const std::vector<LogTransition>& transitions,
                                            unsigned spacing)
{
  std::vector<LogSnapshot> snapshots;
  if (transitions.empty())
  {
    return snapshots;
  }
  const size_t step = spacing == 0 ? 1 : spacing;
  snapshots.reserve(transitions.size() / step + 1);

  static const std::vector<uint16_t> no_uids;
  const std::vector<uint16_t>& uids = node_uids ? *node_uids : no_uids;
  const size_t listed = uids.size();

  // The statuses live in uid-list order, so a snapshot is one copy. Every 16-bit uid has a slot
  // entry: the place of its first listing, or one spare place shared by the unlisted uids, whose
  // statuses no snapshot shows. A uid listed again copies its first place.
  std::vector<uint32_t> slot(size_t{std::numeric_limits<uint16_t>::max()} + 1,
                             static_cast<uint32_t>(listed));
  std::vector<std::pair<size_t, uint32_t>> repeats;
  for (size_t i = 0; i < listed; ++i)
  {
    uint32_t& first = slot[uids[i]];
    if (first == listed)
    {
      first = static_cast<uint32_t>(i);
    }
    else
    {
      repeats.emplace_back(i, first);
    }
  }
  std::vector<BT::NodeStatus> current(listed + 1, BT::NodeStatus::IDLE);
  const auto apply = [&](const LogTransition& transition) {
    BT::NodeStatus& entry = current[slot[transition.node_uid]];
    entry = StatusAfterTransition(entry, transition.status);
  };

  const size_t count = transitions.size();
  size_t next_snapshot = 0;
  for (size_t i = 0; i < count; ++i)
  {
    apply(transitions[i]);
    if (i != next_snapshot)
    {
      continue;
    }
    // No snapshot inside a run of IDLE transitions: take the whole run first. A multiple of the
    // spacing inside the run gets no snapshot of its own.
    while (i + 1 < count && transitions[i + 1].status == BT::NodeStatus::IDLE)
    {
      apply(transitions[++i]);
    }
    next_snapshot = (i / step + 1) * step;
    LogSnapshot& snapshot = snapshots.emplace_back();
    snapshot.timestamp = transitions[i].timestamp;
    snapshot.transition_index = i;
    snapshot.node_uids = node_uids;
    snapshot.states.assign(current.begin(), current.begin() + static_cast<ptrdiff_t>(listed));
    for (const auto& [place, first] : repeats)
    {
      snapshot.states[place] = snapshot.states[first];
    }
  }
  return snapshots;
}

}  // namespace vantu
