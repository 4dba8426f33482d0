#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BT_logger_generated.h"
#include "vantu2/expected.h"

namespace vantu
{
// The tree of a flat-buffer log as the program reads trees: a printed format-3 document.
struct FlatBufferTree
{
  std::string xml;
  std::shared_ptr<std::vector<uint16_t>> node_uids;
};

// Rebuilds the one tree "MainTree" and its models from a verified buffer's root table and prints
// them with the core's writer. A sub-tree node becomes a decorator of its own with the remapped
// ports, so the whole run shows as one tree. Nodes that cannot form a tree (none at all, a node
// reached twice, duplicate uids, unknown models, types or port directions) give an error.
Expected<FlatBufferTree> RebuildFlatBufferTree(const Serialization::BehaviorTree& root);
}  // namespace vantu
