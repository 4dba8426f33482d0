/*
 * Compares each status map from the executor with the one before, so that callers get just the
 * changes, and keeps a second map with the last outcome per node. The two readers each look into
 * one of these maps, and IdleOutcome joins their answers into how an idle node ended.
 */
#include "monitor/monitor_statuses.h"

#include <string>

namespace
{
vantu::Expected<BT::NodeStatus> lookUp(const BT::NodeStatusMap& map, std::uint16_t uid)
{
  const auto found = map.find(uid);
  if (found == map.end())
  {
    return std::unexpected(std::string("not found."));
  }
  return found->second;
}
}  // namespace

BT::NodeStatusMap MonitorStatuses::update(const BT::NodeStatusMap& received)
{
  BT::NodeStatusMap changed;
  for (const auto& [uid, status] : received)
  {
    // An existing entry is left untouched by try_emplace, so one lookup yields the old status to
    // compare with.
    const auto [entry, added] = _received.try_emplace(uid, status);
    if (!added && entry->second == status)
    {
      continue;
    }
    entry->second = status;
    changed.emplace(uid, status);
    // An entry the same as before would set the same outcome again.
    switch (status)
    {
      case BT::NodeStatus::RUNNING:
      case BT::NodeStatus::SUCCESS:
      case BT::NodeStatus::FAILURE:
        _last_states_map[uid] = status;
        break;
      case BT::NodeStatus::IDLE_FROM_RUNNING:
      case BT::NodeStatus::IDLE_FROM_SUCCESS:
      case BT::NodeStatus::IDLE_FROM_FAILURE:
        // Each of these values lies 10 above the status it came from, so IDLE_FROM_SUCCESS is
        // stored as SUCCESS. A node that finished between two polls still gets its outcome this
        // way.
        _last_states_map[uid] = static_cast<BT::NodeStatus>(static_cast<int>(status) - 10);
        break;
      // Plain IDLE, among others, leaves the remembered outcome alone.
      default:
        break;
    }
  }
  // Every entry of `received` is in by now: any more are of nodes the map no longer holds.
  if (_received.size() > received.size())
  {
    // With five entries held and four received, one is dropped. Its outcome stays in
    // _last_states_map until clear().
    std::erase_if(_received, [&received](const auto& entry) { return !received.contains(entry.first); });
  }
  return changed;
}

void MonitorStatuses::clear()
{
  _received.clear();
  _last_states_map.clear();
}

vantu::Expected<BT::NodeStatus> MonitorStatuses::currentState(std::uint16_t uid) const
{
  const vantu::Expected<BT::NodeStatus> status = lookUp(_received, uid);
  if (!status)
  {
    return status;
  }
  switch (*status)
  {
    case BT::NodeStatus::IDLE_FROM_RUNNING:
    case BT::NodeStatus::IDLE_FROM_SUCCESS:
    case BT::NodeStatus::IDLE_FROM_FAILURE:
      return BT::NodeStatus::IDLE;
    default:
      return status;
  }
}

vantu::Expected<BT::NodeStatus> MonitorStatuses::lastActualState(std::uint16_t uid) const
{
  return lookUp(_last_states_map, uid);
}

std::optional<BT::NodeStatus> IdleOutcome(const vantu::Expected<BT::NodeStatus>& current,
                                          const vantu::Expected<BT::NodeStatus>& last)
{
  // A missing current status passes this check and counts as idle.
  if (current && *current != BT::NodeStatus::IDLE && *current != BT::NodeStatus::IDLE_FROM_RUNNING &&
      *current != BT::NodeStatus::IDLE_FROM_SUCCESS && *current != BT::NodeStatus::IDLE_FROM_FAILURE)
  {
    return std::nullopt;
  }
  if (last && (*last == BT::NodeStatus::SUCCESS || *last == BT::NodeStatus::FAILURE))
  {
    return *last;
  }
  return std::nullopt;
}
