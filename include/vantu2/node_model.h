#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vantu2/basic_types.h"

namespace vantu
{
struct PortModel
{
  std::string name{};
  BT::PortDirection direction = BT::PortDirection::INPUT;
  std::string default_value{};
  std::string type_id{};
  std::string description{};

  // By direction, then by name; the other fields take no part.
  bool operator<(PortModel other) const;
};

struct NodeModel
{
  using Ptr = std::shared_ptr<NodeModel>;

  enum ModelOption : std::int32_t
  {
    NoOption = 0,
    Builtin = 1,
    Editable = 2,
    SubtreePlus = 4
  };

  std::string name{};
  std::string icon_name{};
  BT::NodeType type = BT::NodeType::UNDEFINED;
  Range num_children{};
  std::vector<PortModel> ports{};
  ModelOption options = NoOption;

  // Same name, type, child range and ports (name, type, direction and default, in order).
  bool isSame(const NodeModel& other) const;
  // Copies everything but the icon name.
  void copyFrom(const NodeModel& other);
  void setOption(ModelOption option, bool enable);
  // True when any of the given bits is set.
  bool hasOption(ModelOption option) const;
};

constexpr NodeModel::ModelOption operator|(NodeModel::ModelOption a, NodeModel::ModelOption b)
{
  return static_cast<NodeModel::ModelOption>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}

using NodeModelLibrary = std::unordered_map<std::string, NodeModel::Ptr>;

std::size_t GetHash(const PortModel& port);
std::size_t GetHash(const NodeModel& model);

// A model for a sub-tree node; takes the ports and options of `base` when there is one,
// otherwise it has no ports and is editable.
NodeModel::Ptr createSubTreeModel(const std::string& name, NodeModel::Ptr base);
}  // namespace vantu
