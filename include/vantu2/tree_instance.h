#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vantu2/node_instance.h"
#include "vantu2/node_model.h"

namespace vantu
{
// One behaviour tree: its nodes with the root first.
struct TreeInstance
{
  using Ptr = std::shared_ptr<TreeInstance>;

  std::string tree_name{};
  std::string tree_fullpath{};
  std::shared_ptr<NodeModelLibrary> models_library{};
  std::vector<NodeInstance::Ptr> nodes{};
  std::uint64_t hash = 0;  // valid after updateHash()

  // The node behind `ref`: its pointer when alive, else the first node with its uid, else null.
  NodeInstance::Ptr find(NodeInstance::Ref ref) const;
  // The first node, or null for a tree without nodes.
  NodeInstance::Ptr root() const;
  // Depth-first pre-order from the root; children that cannot be resolved are skipped with their subtree.
  void forEachNode(const std::function<void(const NodeInstance::Ptr&)>& callback) const;
  void updateHash();
  // The same, with the root's recursive GetHash already known (a tree with nodes only).
  void updateHash(std::size_t rootHash);
};
}  // namespace vantu
