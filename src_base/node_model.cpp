/*
 * Compares, copies and hashes node models, and builds the model of a sub-tree. The comparison and
 * the hash cover different things: isSame leaves out descriptions, while the hash takes them in,
 * and neither looks at the options. The option methods treat the options as a bit set, so several
 * can be on at once.
 */
#include "vantu2/node_model.h"

#include <tuple>

#include "vantu2/hash.h"

namespace vantu
{
// Orders by direction first and by name within one direction. Type and default value take no part,
// so two ports that differ only in those are equivalent in a sorted container.
bool PortModel::operator<(PortModel other) const
{
  return std::tie(direction, name) < std::tie(other.direction, other.name);
}

bool NodeModel::isSame(const NodeModel& other) const
{
  // The port counts are compared here so that the loop below can index both lists with the same i.
  // Ports are matched by position, so the same ports in another order make a different model.
  if (name != other.name || type != other.type || num_children != other.num_children ||
      ports.size() != other.ports.size())
  {
    return false;
  }
  for (std::size_t i = 0; i < ports.size(); ++i)
  {
    const PortModel& a = ports[i];
    const PortModel& b = other.ports[i];
    if (a.name != b.name || a.type_id != b.type_id || a.direction != b.direction ||
        a.default_value != b.default_value)
    {
      return false;
    }
  }
  return true;
}

void NodeModel::copyFrom(const NodeModel& other)
{
  name = other.name;
  type = other.type;
  num_children = other.num_children;
  ports = other.ports;
  options = other.options;
}

void NodeModel::setOption(ModelOption option, bool enable)
{
  const auto bits = static_cast<std::int32_t>(options);
  const auto mask = static_cast<std::int32_t>(option);
  // Only the bits of the mask change: with bits 5 and mask 4, disabling leaves 1 and enabling
  // leaves 5.
  options = static_cast<ModelOption>(enable ? (bits | mask) : (bits & ~mask));
}

bool NodeModel::hasOption(ModelOption option) const
{
  return (static_cast<std::int32_t>(options) & static_cast<std::int32_t>(option)) != 0;
}

std::size_t GetHash(const PortModel& port)
{
  std::size_t seed = 0;
  HashCombine(seed, port.default_value);
  HashCombine(seed, port.description);
  HashCombine(seed, port.direction);
  HashCombine(seed, port.name);
  HashCombine(seed, port.type_id);
  return seed;
}

std::size_t GetHash(const NodeModel& model)
{
  std::size_t seed = 0;
  HashCombine(seed, model.name);
  HashCombine(seed, model.num_children.min);
  HashCombine(seed, model.num_children.max);
  HashCombine(seed, model.type);
  for (const PortModel& port : model.ports)
  {
    HashMix(seed, GetHash(port));
  }
  return seed;
}

// The ports are copied out of the base, so ports added later to this model do not show up in the
// base. The child range is empty whatever the base allows, and without a base the model is
// editable.
NodeModel::Ptr createSubTreeModel(const std::string& name, NodeModel::Ptr base)
{
  auto model = std::make_shared<NodeModel>();
  model->name = name;
  model->type = BT::NodeType::SUBTREE;
  model->num_children = {0, 0};
  if (base)
  {
    model->ports = base->ports;
    model->options = base->options;
  }
  else
  {
    model->options = NodeModel::Editable;
  }
  return model;
}
}  // namespace vantu
