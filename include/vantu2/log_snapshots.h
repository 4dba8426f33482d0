#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vantu2/basic_types.h"
#include "vantu2/log_info.h"

namespace vantu
{

// The status a node takes when a transition to `incoming` is applied to it. A return to IDLE
// remembers where the node came from: the previous status plus 10 (RUNNING becomes
// IDLE_FROM_RUNNING), unless it was idle already. The snapshot builder and the player both use
// this rule so that a restored snapshot and a replayed stretch agree. The result may lie outside
// the named statuses (SKIPPED gives 14, an IDLE_FROM status 21 to 23).
constexpr BT::NodeStatus StatusAfterTransition(BT::NodeStatus current, BT::NodeStatus incoming)
{
  // Unsigned arithmetic, so that a node idled over and over cannot overflow; written without
  // branches because logs mix IDLE and other statuses unpredictably.
  const auto value = static_cast<uint32_t>(current);
  const uint32_t idled = value == 0 ? 0u : value + 10u;
  return incoming == BT::NodeStatus::IDLE ? static_cast<BT::NodeStatus>(idled) : incoming;
}

// Snapshots of every uid in `node_uids` after transition 0 and after every `spacing`-th
// transition, each extended over the IDLE transitions that directly follow it. A `spacing` of 0
// counts as 1. A long log is shared out over a few threads.
std::vector<LogSnapshot> CreateLogSnapshots(std::shared_ptr<std::vector<uint16_t>> node_uids,
                                            const std::vector<LogTransition>& transitions,
                                            unsigned spacing);

}  // namespace vantu
