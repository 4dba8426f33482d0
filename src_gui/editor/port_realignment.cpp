/*
 * Port values are stored by position, so a changed port list is matched to them through the port
 * names.
 */
#include "editor/port_realignment.h"

#include <algorithm>
#include <string>
#include <unordered_map>

void RealignPortValues(vantu::NodeInstance& node, const std::vector<vantu::PortModel>& formerPorts)
{
  std::unordered_map<std::string, std::string> valueByName;
  // Stops at the shorter list, so a former port without a stored value counts as new. Former ports
  // a, b with values 1, 2 and a new list b, c give 2 and an empty text.
  for (std::size_t i = 0; i < formerPorts.size() && i < node.port_values.size(); ++i)
  {
    valueByName.emplace(formerPorts[i].name, node.port_values[i]);
  }
  std::vector<std::string> values;
  values.reserve(node.model->ports.size());
  for (const vantu::PortModel& port : node.model->ports)
  {
    const auto found = valueByName.find(port.name);
    values.push_back(found != valueByName.end() ? found->second : std::string());
  }
  node.port_values = std::move(values);
}

bool SamePortList(const std::vector<vantu::PortModel>& first, const std::vector<vantu::PortModel>& second)
{
  return std::ranges::equal(first, second, [](const vantu::PortModel& a, const vantu::PortModel& b) {
    return a.name == b.name && a.direction == b.direction;
  });
}
