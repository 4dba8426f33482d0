#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <QMetaType>

#include "vantu2/basic_types.h"

// Records of a recorded execution log. They cross from the parser plug-ins into the program, so
// everything here is header-only: a plug-in can use them without linking the core.
namespace vantu
{

// One status change of one node.
struct LogTransition
{
  Microseconds timestamp{0};
  uint16_t node_uid = 0;
  BT::NodeStatus status = BT::NodeStatus::IDLE;

  bool operator==(const LogTransition&) const = default;
};

// The statuses of all logged nodes at one moment; entry i of `states` belongs to uid i.
struct LogSnapshot
{
  Microseconds timestamp{0};
  std::shared_ptr<std::vector<uint16_t>> node_uids;
  std::vector<BT::NodeStatus> states;
  // The last transition the states hold, as its index in the log's transitions. The time alone
  // cannot tell: transitions of the same microsecond may lie on both sides of a snapshot.
  size_t transition_index = 0;

  // A snapshot may come from a log file, so the two lists may differ in length: only the pairs
  // present in both count. For a uid listed twice the first entry wins.
  BT::NodeStatusMap toNodeMap() const
  {
    BT::NodeStatusMap map;
    if (!node_uids)
    {
      return map;
    }
    const size_t count = std::min(node_uids->size(), states.size());
    map.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
      map.try_emplace((*node_uids)[i], states[i]);
    }
    return map;
  }
};

// One parsed log, shared by the parser, the replay mode and the player.
struct LogInfo
{
  std::shared_ptr<std::vector<uint16_t>> node_uids;
  std::vector<LogSnapshot> snapshots;
  std::vector<LogTransition> transitions;
  // True when some transition is older than the one before it. `transitions` keep the log's own
  // order all the same; whoever searches them by time sorts a copy first.
  bool unsorted = false;

  // Sets `unsorted` from the transitions' times; parsers call it once the list is read.
  void updateUnsorted()
  {
    unsorted = !std::ranges::is_sorted(transitions, {}, &LogTransition::timestamp);
  }

  // An empty log file is outside input: without transitions both times are 0.
  Microseconds firstTime() const
  {
    return transitions.empty() ? Microseconds{0} : transitions.front().timestamp;
  }

  Microseconds totalDuration() const
  {
    return transitions.empty() ? Microseconds{0}
                               : transitions.back().timestamp - transitions.front().timestamp;
  }
};

}  // namespace vantu

Q_DECLARE_METATYPE(vantu::LogTransition)
