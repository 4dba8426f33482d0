/*
 * Creates node instances, moves them to another model and hashes their content. Port values are
 * matched to the model's ports by index, so the two lists have to change together. Hashing goes
 * through a small cache, because many nodes can share one model.
 */
#include "vantu2/node_instance.h"

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "vantu2/hash.h"

namespace vantu
{
UID GetUID()
{
  // fetch_add returns the old value, so the first uid is 1000, and threads never draw the same
  // one.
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
  // A name equal to the old model's counts as the default and follows the new model; a custom name
  // stays.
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
    // Values carry over by port name, not by position, and ports new to the node get their
    // default.
    port_values.push_back(found != oldValues.end() ? found->second : port.default_value);
    taken.insert(port.name);
  }

  if (newModel->type != BT::NodeType::SUBTREE)
  {
    model = std::move(newModel);
    return;
  }

  // Ports may be added below, so a subtree gets a model of its own and the shared `newModel` stays
  // unchanged.
  auto own = std::make_shared<NodeModel>(*model);
  own->name = newModel->name;
  own->ports = newModel->ports;
  // Old ports are walked in their own order so that output and hashes do not depend on a map.
  for (const PortModel& port : oldPorts)
  {
    const auto found = oldValues.find(port.name);
    // With old ports a, b and new ports a, c, only b passes: the node ends with a, c, b, and b
    // keeps its value as a remapped port.
    if (found == oldValues.end() || !taken.insert(port.name).second)
    {
      continue;
    }
    own->ports.push_back({port.name, BT::PortDirection::REMAP, "", "", ""});
    port_values.push_back(found->second);
  }
  model = std::move(own);
}

std::size_t ModelHashes::of(const NodeModel& model)
{
  // Models are allocated apart, at least 16 bytes from each other.
  Slot& slot = _slots[(reinterpret_cast<std::uintptr_t>(&model) >> 4) % _slots.size()];
  // Two models can fall on one slot; the later one replaces the earlier, which costs a new hash
  // but never returns the wrong model's. The address is the key, so a model must not change while
  // the cache is in use.
  if (slot.model != &model)
  {
    slot = {&model, GetHash(model)};
  }
  return slot.hash;
}

// The uid is left out, so separate instances with the same content hash alike.
std::size_t GetOwnHash(const NodeInstance& node, ModelHashes& models)
{
  std::size_t seed = 0;
  HashMix(seed, models.of(*node.model));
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
  return seed;
}

namespace
{
std::size_t recursiveHash(const NodeInstance& node, ModelHashes& models)
{
  std::size_t seed = GetOwnHash(node, models);
  for (const NodeInstance::Ref& child : node.children)
  {
    // A child that no longer exists is skipped and adds nothing to the hash.
    if (const auto ptr = child.ptr.lock())
    {
      HashMix(seed, recursiveHash(*ptr, models));
    }
  }
  return seed;
}
}  // namespace

std::size_t GetHash(const NodeInstance& node, bool recursive)
{
  // A fresh cache for each call keeps hashes of since changed or freed models from being reused.
  ModelHashes models;
  return recursive ? recursiveHash(node, models) : GetOwnHash(node, models);
}
}  // namespace vantu
