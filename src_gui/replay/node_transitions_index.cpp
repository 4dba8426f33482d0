#include "replay/node_transitions_index.h"

#include <limits>

namespace
{
constexpr std::size_t kUidCount = std::size_t{std::numeric_limits<uint16_t>::max()} + 1;
constexpr std::size_t kNoRun = std::numeric_limits<std::size_t>::max();

bool IsResult(BT::NodeStatus status)
{
  return status == BT::NodeStatus::RUNNING || status == BT::NodeStatus::SUCCESS || status == BT::NodeStatus::FAILURE;
}
}  // namespace

NodeTransitionsIndex::NodeTransitionsIndex(const std::vector<vantu::LogTransition>& transitions)
{
  if (transitions.empty())
  {
    return;
  }
  // Counting first places every node's entries in one block, in log order.
  _offsets.assign(kUidCount + 1, 0);
  for (const vantu::LogTransition& transition : transitions)
  {
    if (IsResult(transition.status))
    {
      ++_offsets[std::size_t{transition.node_uid} + 1];
    }
  }
  for (std::size_t uid = 0; uid < kUidCount; ++uid)
  {
    _offsets[uid + 1] += _offsets[uid];
  }
  auto entries = std::make_shared<vantu::QueryTransitions::Block>(_offsets[kUidCount]);
  _totals.assign(kUidCount, {});

  std::vector<std::size_t> next(_offsets.begin(), _offsets.end() - 1);
  std::vector<std::size_t> open_run(kUidCount, kNoRun);
  for (const vantu::LogTransition& transition : transitions)
  {
    const std::size_t uid = transition.node_uid;
    Totals& totals = _totals[uid];
    // A run lasts until the node's next transition, whatever its status.
    if (open_run[uid] != kNoRun)
    {
      vantu::QueryTransition& run = (*entries)[open_run[uid]];
      run.duration = transition.timestamp - run.transition.timestamp;
      totals.running_duration += run.duration;
      open_run[uid] = kNoRun;
    }
    switch (transition.status)
    {
      case BT::NodeStatus::RUNNING:
        open_run[uid] = next[uid];
        break;
      case BT::NodeStatus::SUCCESS:
        ++totals.success_count;
        break;
      case BT::NodeStatus::FAILURE:
        ++totals.failure_count;
        break;
      default:
        continue;
    }
    (*entries)[next[uid]++] = {transition, Microseconds{0}};
  }
  _entries = std::move(entries);
}

vantu::QueryResults NodeTransitionsIndex::results(unsigned uid) const
{
  vantu::QueryResults found;
  appendResults(uid, found);
  return found;
}

void NodeTransitionsIndex::appendResults(unsigned uid, vantu::QueryResults& into) const
{
  if (_offsets.empty() || uid >= kUidCount)
  {
    return;
  }
  into.transitions.append(_entries, _offsets[uid], _offsets[uid + 1] - _offsets[uid]);
  const Totals& totals = _totals[uid];
  into.running_duration += totals.running_duration;
  into.success_count += totals.success_count;
  into.failure_count += totals.failure_count;
}
