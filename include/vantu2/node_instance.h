#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vantu2/basic_types.h"
#include "vantu2/node_attribute.h"
#include "vantu2/node_model.h"
#include "vantu2/obj_ref.h"

namespace vantu
{
// Next uid of this deliverable's counter (starts at 1000, safe on any thread).
UID GetUID();

// One node of a tree.
struct NodeInstance
{
  using Ptr = std::shared_ptr<NodeInstance>;
  using Ref = ObjRef<NodeInstance>;

  UID uid;
  std::string instance_name;
  NodeModel::Ptr model;  // never null
  Ref parent{};
  std::vector<Ref> children{};
  BT::NodeStatus state = BT::NodeStatus::IDLE;
  std::vector<std::string> port_values{};  // one per port of `model`, in its port order
  std::map<NodeAttribute, std::string> attributes{};

  // A fresh node with a new uid, named after the model, with the ports' default values.
  explicit NodeInstance(NodeModel::Ptr model);

  // Rebinds the node to another or changed model, keeping values by port name. A sub-tree node
  // gets a model of its own that keeps every old value, as REMAP ports where the new model lacks them.
  void updateModel(NodeModel::Ptr newModel);
};

// The content hashes of the models met in one walk over nodes, so that many nodes of few models
// hash each model once. Kept for one walk only: a model may change between walks.
class ModelHashes
{
public:
  std::size_t of(const NodeModel& model);

private:
  struct Slot
  {
    const NodeModel* model = nullptr;
    std::size_t hash = 0;
  };
  std::array<Slot, 64> _slots{};
};

// GetHash(node, false), with the model's hash taken from `models`.
std::size_t GetOwnHash(const NodeInstance& node, ModelHashes& models);

// Content hash of the node (model, name, state, attributes, values) and, when `recursive`, of the
// children reachable through their pointers. The uid and the parent take no part.
std::size_t GetHash(const NodeInstance& node, bool recursive);
}  // namespace vantu
