#include "vantu2/node_instance.h"

#include <atomic>
#include <unordered_map>
#include <unordered_set>

#include "vantu2/hash.h"

namespace vantu
{
UID GetUID()
{
  static std::atomic<UID> counter{1000};
  return counter.fetch_add(1);
}

NodeInstance::NodeInstance(NodeModel::Ptr model_)
  : uid(GetUID())
  , instance_name(model_->name)
  , model(std::move(model_))
{
  port_values.reserve(model->ports.size());
  for (const PortModel& port : model->ports)
  {
    port_values.push_back(port.default_value);
  }
}

void NodeInstance::updateModel(NodeModel::Ptr newModel)
{
  if (instance_name == model->name)
  {
    instance_name = newModel->name;
  }

  const std::vector<PortModel> oldPorts = model->ports;
  std::unordered_map<std::string, std::string> oldValues;
  for (std::size_t i = 0; i < oldPorts.size() && i < port_values.size(); ++i)
  {
    oldValues.emplace(oldPorts[i].name, port_values[i]);
  }

  port_values.clear();
  std::unordered_set<std::string> taken;
  for (const PortModel& port : newModel->ports)
  {
    const auto found = oldValues.find(port.name);
    port_values.push_back(found != oldValues.end() ? found->second : port.default_value);
    taken.insert(port.name);
  }

  if (newModel->type != BT::NodeType::SUBTREE)
  {
    model = std::move(newModel);
    return;
  }

  auto own = std::make_shared<NodeModel>(*model);
  own->name = newModel->name;
  own->ports = newModel->ports;
  // Old ports are walked in their own order so that output and hashes do not depend on a map.
  for (const PortModel& port : oldPorts)
  {
    const auto found = oldValues.find(port.name);
    if (found == oldValues.end() || !taken.insert(port.name).second)
    {
      continue;
    }
    own->ports.push_back({port.name, BT::PortDirection::REMAP, "", "", ""});
    port_values.push_back(found->second);
  }
  model = std::move(own);
}

std::size_t GetHash(const NodeInstance& node, bool recursive)
{
  std::size_t seed = 0;
  HashMix(seed, GetHash(*node.model));
  HashCombine(seed, node.instance_name);
  HashCombine(seed, node.state);
  for (const auto& [attribute, text] : node.attributes)
  {
    HashCombine(seed, attribute);
    HashCombine(seed, text);
  }
  for (const std::string& value : node.port_values)
  {
    HashCombine(seed, value);
  }
  if (recursive)
  {
    for (const NodeInstance::Ref& child : node.children)
    {
      if (const auto ptr = child.ptr.lock())
      {
        HashMix(seed, GetHash(*ptr, true));
      }
    }
  }
  return seed;
}
}  // namespace vantu
