#pragma once

#include <cstdint>
#include <optional>

#include <vantu2/basic_types.h>
#include <vantu2/expected.h>

// The statuses the monitor keeps of the executor's nodes: the latest status of each node, with
// the three "idle after ..." values read as IDLE, and the last status other than IDLE that each
// node had, which tells how an idle node last ended.
class MonitorStatuses
{
public:
  // Replaces the latest statuses by `received` and remembers each node's last outcome. Returns
  // the entries of `received` that differ from the map before: an executor reports every node
  // at each poll, and only a few of them change.
  BT::NodeStatusMap update(const BT::NodeStatusMap& received);
  // After it, the next map is news in whole.
  void clear();

  // The error "not found." for a node without an entry.
  vantu::Expected<BT::NodeStatus> currentState(std::uint16_t uid) const;
  vantu::Expected<BT::NodeStatus> lastActualState(std::uint16_t uid) const;

private:
  // The last map as received, the three idle values unfolded.
  BT::NodeStatusMap _received;
  BT::NodeStatusMap _last_states_map;
};

// How an idle node last ended: SUCCESS or FAILURE when its current status is idle (or it has
// none yet) and its last outcome was one of them; nothing for a node that runs, never ran or
// was last seen running.
std::optional<BT::NodeStatus> IdleOutcome(const vantu::Expected<BT::NodeStatus>& current,
                                          const vantu::Expected<BT::NodeStatus>& last);
