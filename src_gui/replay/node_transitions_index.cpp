/*
 * Sorts a log's transitions by node uid with a counting sort: one pass counts the entries per uid,
 * a running sum turns the counts into offsets, and a fill pass writes each entry into its place.
 * The uid range is cut into at most two groups with a block each, the first filled on the
 * constructing thread and the other through a worker task. Lookups then derive a node's slice from
 * the offsets and pass on a reference to the block together with the node's totals.
 */
#include "replay/node_transitions_index.h"

#include <algorithm>
#include <future>
#include <limits>

#include "utils/worker_task.h"

namespace
{
constexpr std::size_t kUidCount = std::size_t{std::numeric_limits<uint16_t>::max()} + 1;
constexpr std::size_t kNoRun = std::numeric_limits<std::size_t>::max();
// Faulting in the pages of a large fresh block costs more than filling it, and threads share
// that cost; two are enough, as the log's other tasks fault in pages of their own meanwhile,
// each with enough entries to be worth starting.
constexpr std::size_t kMaxGroups = 2;
constexpr std::size_t kMinEntriesPerGroup = 1'000'000;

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
  // Counting first places every node's entries in the block of its group, in log order.
  _offsets.assign(kUidCount + 1, 0);
  for (const vantu::LogTransition& transition : transitions)
  {
    if (IsResult(transition.status))
    {
      // Counted one slot late, so that the running sum leaves each uid's start in its own slot:
      // counts 2, 0, 3 for uids 0 to 2 become offsets 0, 2, 2, 5.
      ++_offsets[std::size_t{transition.node_uid} + 1];
    }
  }
  for (std::size_t uid = 0; uid < kUidCount; ++uid)
  {
    _offsets[uid + 1] += _offsets[uid];
  }
  _totals.assign(kUidCount, {});

  // Groups of neighbouring uids with about as many entries each.
  const std::size_t total = _offsets[kUidCount];
  // 900,000 entries divide to 0, which is raised to one group; 5,000,000 divide to 5, which is
  // lowered to two.
  const std::size_t groups = std::clamp<std::size_t>(total / kMinEntriesPerGroup, 1, kMaxGroups);
  _group_first_uids.assign(1, 0);
  for (std::size_t group = 1; group < groups; ++group)
  {
    // The first uid with at least the group's share of entries before it, so no node is split
    // between blocks. If uid 5 holds every entry, the cut is 6 and the second group is empty.
    const auto cut = std::lower_bound(_offsets.begin() + std::ptrdiff_t(_group_first_uids.back()), _offsets.end() - 1,
                                      total * group / groups);
    _group_first_uids.push_back(std::size_t(cut - _offsets.begin()));
  }
  // The closing bound lets fillGroup read an end for the last group as well.
  _group_first_uids.push_back(kUidCount);
  _blocks.resize(groups);

  std::vector<std::future<void>> others;
  for (std::size_t group = 1; group < groups; ++group)
  {
    // Groups share no uid, so the tasks write different elements of _totals and _blocks and need
    // no lock. None of the tables may be resized while they run.
    others.push_back(StartWorkerTask([this, &transitions, group] { fillGroup(transitions, group); }));
  }
  fillGroup(transitions, 0);
  for (std::future<void>& other : others)
  {
    other.get();
  }
}

void NodeTransitionsIndex::fillGroup(const std::vector<vantu::LogTransition>& transitions, std::size_t group)
{
  const std::size_t first_uid = _group_first_uids[group];
  const std::size_t end_uid = _group_first_uids[group + 1];
  const std::size_t base = _offsets[first_uid];
  auto entries = std::make_shared<vantu::QueryTransitions::Block>(_offsets[end_uid] - base);
  // Write positions count over the entries of all groups; subtracting base gives the index within
  // this block.
  std::vector<std::size_t> next(_offsets.begin() + std::ptrdiff_t(first_uid), _offsets.begin() + std::ptrdiff_t(end_uid));
  std::vector<std::size_t> open_run(end_uid - first_uid, kNoRun);
  for (const vantu::LogTransition& transition : transitions)
  {
    if (transition.node_uid < first_uid || transition.node_uid >= end_uid)
    {
      continue;
    }
    const std::size_t uid = transition.node_uid;
    const std::size_t place = uid - first_uid;
    Totals& totals = _totals[uid];
    // A run lasts until the node's next transition, whatever its status.
    if (open_run[place] != kNoRun)
    {
      vantu::QueryTransitions::Entry& run = (*entries)[open_run[place]];
      // RUNNING at 1,000 followed by any transition of the node at 1,500 gives the run 500
      // microseconds.
      const Microseconds duration = transition.timestamp - run.timestamp();
      run.setDuration(duration);
      totals.running_duration += duration;
      open_run[place] = kNoRun;
    }
    switch (transition.status)
    {
      case BT::NodeStatus::RUNNING:
        // Noted before the entry is written below, at this same index.
        open_run[place] = next[place] - base;
        break;
      case BT::NodeStatus::SUCCESS:
        ++totals.success_count;
        break;
      case BT::NodeStatus::FAILURE:
        ++totals.failure_count;
        break;
      default:
        // Skips the write as well. IsResult did not count these statuses, so an entry here would
        // take a place meant for another; the cases above must match IsResult.
        continue;
    }
    (*entries)[next[place]++ - base] = {transition.timestamp, transition.status, Microseconds{0}};
  }
  _blocks[group] = std::move(entries);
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
  // The last group that starts at or before the uid: bounds 0, 300, 65,536 put uid 299 in group 0
  // and uid 300 in group 1.
  const std::size_t group =
    std::size_t(std::upper_bound(_group_first_uids.begin(), _group_first_uids.end(), uid) - _group_first_uids.begin()) - 1;
  const std::size_t base = _offsets[_group_first_uids[group]];
  into.transitions.append(uint16_t(uid), _blocks[group], _offsets[uid] - base, _offsets[uid + 1] - _offsets[uid]);
  const Totals& totals = _totals[uid];
  into.running_duration += totals.running_duration;
  into.success_count += totals.success_count;
  into.failure_count += totals.failure_count;
}
