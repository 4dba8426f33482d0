#include "vantu2/log_snapshots.h"

#include <algorithm>
#include <future>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

namespace vantu
{

namespace
{
// A snapshot of a thousand-node log is a few kilobytes of fresh memory; the threads mostly share
// that cost, so a few are enough, and each takes enough snapshots to be worth starting.
constexpr size_t kMaxParts = 4;
constexpr size_t kMinSnapshotsPerPart = 256;

// The index of the last transition each snapshot holds.
std::vector<size_t> SnapshotEnds(const std::vector<LogTransition>& transitions, size_t step)
{
  std::vector<size_t> ends;
  ends.reserve(transitions.size() / step + 1);
  const size_t count = transitions.size();
  for (size_t i = 0; i < count; i = (i / step + 1) * step)
  {
    // No snapshot inside a run of IDLE transitions: take the whole run first. A multiple of the
    // spacing inside the run gets no snapshot of its own.
    while (i + 1 < count && transitions[i + 1].status == BT::NodeStatus::IDLE)
    {
      ++i;
    }
    ends.push_back(i);
  }
  return ends;
}

// The statuses live in uid-list order, so a snapshot is one copy. Every 16-bit uid has a slot
// entry: the place of its first listing, or one spare place shared by the unlisted uids, whose
// statuses no snapshot shows. A uid listed again copies its first place.
class StatusSlots
{
public:
  explicit StatusSlots(const std::vector<uint16_t>& uids)
    : _listed(uids.size()), _slot(size_t{std::numeric_limits<uint16_t>::max()} + 1, static_cast<uint32_t>(_listed))
  {
    for (size_t i = 0; i < _listed; ++i)
    {
      uint32_t& first = _slot[uids[i]];
      if (first == _listed)
      {
        first = static_cast<uint32_t>(i);
      }
      else
      {
        _repeats.emplace_back(i, first);
      }
    }
  }

  // Every listed node idle, and the spare place.
  std::vector<BT::NodeStatus> initial() const { return std::vector<BT::NodeStatus>(_listed + 1, BT::NodeStatus::IDLE); }

  // Applies transitions [from, to) to `current`.
  void apply(const std::vector<LogTransition>& transitions, size_t from, size_t to,
             std::vector<BT::NodeStatus>& current) const
  {
    for (size_t i = from; i < to; ++i)
    {
      BT::NodeStatus& entry = current[_slot[transitions[i].node_uid]];
      entry = StatusAfterTransition(entry, transitions[i].status);
    }
  }

  void copyInto(const std::vector<BT::NodeStatus>& current, std::vector<BT::NodeStatus>& states) const
  {
    states.assign(current.begin(), current.begin() + static_cast<ptrdiff_t>(_listed));
    for (const auto& [place, first] : _repeats)
    {
      states[place] = states[first];
    }
  }

private:
  size_t _listed;
  std::vector<uint32_t> _slot;
  std::vector<std::pair<size_t, uint32_t>> _repeats;
};

// Fills snapshots [first, last), starting from the states after the transitions before
// `ends[first]`'s stretch.
void FillSnapshots(const StatusSlots& places, const std::shared_ptr<std::vector<uint16_t>>& node_uids,
                   const std::vector<LogTransition>& transitions, const std::vector<size_t>& ends, size_t first,
                   size_t last, std::vector<BT::NodeStatus> current, std::vector<LogSnapshot>& snapshots)
{
  size_t applied = first == 0 ? 0 : ends[first - 1] + 1;
  for (size_t k = first; k < last; ++k)
  {
    places.apply(transitions, applied, ends[k] + 1, current);
    applied = ends[k] + 1;
    LogSnapshot& snapshot = snapshots[k];
    snapshot.timestamp = transitions[ends[k]].timestamp;
    snapshot.transition_index = ends[k];
    snapshot.node_uids = node_uids;
    places.copyInto(current, snapshot.states);
  }
}
}  // namespace

std::vector<LogSnapshot> CreateLogSnapshots(std::shared_ptr<std::vector<uint16_t>> node_uids,
                                            const std::vector<LogTransition>& transitions,
                                            unsigned spacing)
{
  if (transitions.empty())
  {
    return {};
  }
  const std::vector<size_t> ends = SnapshotEnds(transitions, spacing == 0 ? 1 : spacing);
  static const std::vector<uint16_t> no_uids;
  const StatusSlots places(node_uids ? *node_uids : no_uids);
  std::vector<LogSnapshot> snapshots(ends.size());

  // Each part starts from the states its first stretch begins with, found by one cheap pass that
  // copies no snapshot; the parts then run side by side.
  const size_t threads = std::max<size_t>(1, std::thread::hardware_concurrency());
  const size_t parts = std::clamp<size_t>(ends.size() / kMinSnapshotsPerPart, 1, std::min(kMaxParts, threads));
  std::vector<size_t> bounds;
  std::vector<std::vector<BT::NodeStatus>> starts;
  std::vector<BT::NodeStatus> current = places.initial();
  size_t applied = 0;
  for (size_t part = 0; part < parts; ++part)
  {
    const size_t first = ends.size() * part / parts;
    if (first > 0)
    {
      places.apply(transitions, applied, ends[first - 1] + 1, current);
      applied = ends[first - 1] + 1;
    }
    bounds.push_back(first);
    starts.push_back(current);
  }
  bounds.push_back(ends.size());

  const auto fill = [&](size_t part) {
    FillSnapshots(places, node_uids, transitions, ends, bounds[part], bounds[part + 1], std::move(starts[part]),
                  snapshots);
  };
  std::vector<std::future<void>> others;
  for (size_t part = 1; part < parts; ++part)
  {
    try
    {
      others.push_back(std::async(std::launch::async, fill, part));
    }
    catch (const std::system_error&)
    {
      // No thread to be had: this one does the part.
      others.push_back(std::async(std::launch::deferred, fill, part));
    }
  }
  fill(0);
  for (std::future<void>& other : others)
  {
    other.get();
  }
  return snapshots;
}

}  // namespace vantu
