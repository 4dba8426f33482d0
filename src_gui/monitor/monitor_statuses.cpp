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

void MonitorStatuses::update(const BT::NodeStatusMap& received)
{
  _status_map = received;
  for (auto& [uid, status] : _status_map)
  {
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
        _last_states_map[uid] = static_cast<BT::NodeStatus>(static_cast<int>(status) - 10);
        status = BT::NodeStatus::IDLE;
        break;
      default:
        break;
    }
  }
}

void MonitorStatuses::clear()
{
  _status_map.clear();
  _last_states_map.clear();
}

vantu::Expected<BT::NodeStatus> MonitorStatuses::currentState(std::uint16_t uid) const
{
  return lookUp(_status_map, uid);
}

vantu::Expected<BT::NodeStatus> MonitorStatuses::lastActualState(std::uint16_t uid) const
{
  return lookUp(_last_states_map, uid);
}

std::optional<BT::NodeStatus> IdleOutcome(const vantu::Expected<BT::NodeStatus>& current,
                                          const vantu::Expected<BT::NodeStatus>& last)
{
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
