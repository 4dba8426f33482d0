// Writing the graph back into the stored tree, and the order kept for comparing with it.
#include "behaviortreegraphmodel.h"

#include "project_data.h"

namespace
{
// How many nodes ahead a comparison fetches the records it will read: a large tree's records
// miss the caches, and fetched one by one their latency adds up node after node.
constexpr std::size_t kFetchAhead = 8;

// Whether a link points at the node, without taking a reference (a write-back compares thousands).
bool linksTo(const vantu::NodeInstance::Ref& link, const vantu::NodeInstance::Ptr& node)
{
  return !link.ptr.owner_before(node) && !node.owner_before(link.ptr);
}

void fetchBytes(const void* data, std::size_t size)
{
  const char* bytes = static_cast<const char*>(data);
  for (std::size_t offset = 0; offset < size; offset += 64)
  {
    __builtin_prefetch(bytes + offset);
  }
}

// What a comparison reads of a node besides the node itself (a short name lies within it).
void fetchContents(const vantu::NodeInstance& node)
{
  __builtin_prefetch(node.instance_name.data());
  if (!node.children.empty())
  {
    __builtin_prefetch(node.children.data());
  }
  if (!node.port_values.empty())
  {
    __builtin_prefetch(node.port_values.data());
  }
}
}  // namespace

bool BehaviorTreeInstanceGraphModel::updateTreeFromNode(const TreeID& treeId, NodeId nodeId)
{
  const auto tree = _instances->findTree(treeId, false);
  if (!tree)
  {
    return false;
  }
  // Most write-backs find the tree as it is (every move is followed by one): replacing its nodes
  // by equal copies would only cost the allocations, which grow worse than linearly with the tree.
  // The comparison hashes what it compares, so that a stale hash is mended without another walk.
  std::size_t rootHash = 0;
  StoredMatch match = _write_back_order.start == nodeId ? compareWithStored(tree->nodes, true, rootHash)
                                                        : StoredMatch::StaleOrder;
  if (match == StoredMatch::StaleOrder)
  {
    match = buildWriteBackOrder(nodeId) ? compareWithStored(tree->nodes, false, rootHash) : StoredMatch::Different;
  }
  if (match == StoredMatch::Same)
  {
    tree->updateHash(rootHash);
    return false;
  }
  // A tree fresh from a file may not have its hash computed yet; compare contents, not a stale value.
  tree->updateHash();
  const std::uint64_t previous = tree->hash;
  std::vector<vantu::NodeInstance::Ptr> nodes;
  if (!getNodeChildren(nodeId, nodes))
  {
    return false;
  }
  tree->nodes = std::move(nodes);
  tree->updateHash();
  return tree->hash != previous;
}

void BehaviorTreeInstanceGraphModel::forgetWriteBackOrder()
{
  _write_back_order.start = BtGraphics::InvalidNodeId;
  _write_back_order.entries.clear();
}

bool BehaviorTreeInstanceGraphModel::buildWriteBackOrder(NodeId start)
{
  forgetWriteBackOrder();
  std::vector<ChildRecord> pending;
  if (!appendToWriteBackOrder(start, {getNodeInfo(start), 0, 0, 0, 0, 0, false, false}, pending))
  {
    forgetWriteBackOrder();
    return false;
  }
  _write_back_order.start = start;
  return true;
}

bool BehaviorTreeInstanceGraphModel::appendToWriteBackOrder(NodeId nodeId, WriteBackOrder::Entry entry,
                                                            std::vector<ChildRecord>& pending)
{
  // The checks of copySubtree, which fails where this does.
  const auto* children = neighbours(nodeId, PortType::Out);
  if (entry.info == nullptr || !hasRequiredChildren(*entry.info, children != nullptr))
  {
    return false;
  }
  auto& entries = _write_back_order.entries;
  const auto self = static_cast<std::uint32_t>(entries.size());
  entry.has_children = children != nullptr;
  entry.walks_children = !isSubTreeNode(*entry.info);
  entries.push_back(entry);
  // The children of every node on the path share one list, each node's after its parent's.
  const std::size_t first = pending.size();
  if (entry.walks_children)
  {
    appendSortedChildren(children, pending);
  }
  const std::size_t count = pending.size() - first;
  std::uint32_t previous = 0;
  for (std::size_t i = 0; i < count; ++i)
  {
    // A copy: the walk below appends to the list.
    const ChildRecord child = pending[first + i];
    const auto position = static_cast<std::uint32_t>(entries.size());
    const WriteBackOrder::Entry childEntry{child.info, self, i == 0 ? position : previous, 0, 0,
                                           static_cast<std::uint32_t>(i), false, false};
    if (!appendToWriteBackOrder(child.id, childEntry, pending))
    {
      return false;
    }
    previous = position;
  }
  pending.resize(first);
  entries[self].children = static_cast<std::uint32_t>(count);
  entries[self].end = static_cast<std::uint32_t>(entries.size());
  return true;
}

BehaviorTreeInstanceGraphModel::StoredMatch BehaviorTreeInstanceGraphModel::compareWithStored(
    const std::vector<vantu::NodeInstance::Ptr>& stored, bool checkOrder, std::size_t& rootHash)
{
  const auto& entries = _write_back_order.entries;
  if (entries.size() != stored.size())
  {
    // A model that changed to or from a sub-tree changes the count too.
    return checkOrder ? StoredMatch::StaleOrder : StoredMatch::Different;
  }
  auto& hashes = _write_back_order.hashes;
  hashes.resize(entries.size());
  vantu::ModelHashes models;
  const bool horizontal = _portLayout == BtGraphics::PortLayout::Horizontal;
  const auto before = [horizontal](const QPointF& a, const QPointF& b) {
    return horizontal ? a.y() < b.y() : a.x() < b.x();
  };
  for (std::size_t i = 0; i < entries.size(); ++i)
  {
    if (i + kFetchAhead < entries.size())
    {
      const NodeInfo& ahead = *entries[i + kFetchAhead].info;
      __builtin_prefetch(&ahead.instance);
      __builtin_prefetch(&ahead.geometry_data.pos);
      fetchBytes(stored[i + kFetchAhead].get(), sizeof(vantu::NodeInstance));
    }
    if (i + kFetchAhead / 2 < entries.size())
    {
      fetchBytes(entries[i + kFetchAhead / 2].info->instance.get(), sizeof(vantu::NodeInstance));
      fetchContents(*stored[i + kFetchAhead / 2]);
    }
    if (i + kFetchAhead / 4 < entries.size())
    {
      fetchContents(*entries[i + kFetchAhead / 4].info->instance);
    }

    const WriteBackOrder::Entry& entry = entries[i];
    const NodeInfo& info = *entry.info;
    if (checkOrder && entry.walks_children == isSubTreeNode(info))
    {
      return StoredMatch::StaleOrder;
    }
    if (!hasRequiredChildren(info, entry.has_children))
    {
      return StoredMatch::Different;
    }
    const vantu::NodeInstance& mine = *info.instance;
    const vantu::NodeInstance& theirs = *stored[i];
    // Everything a copy takes from the canvas, and the links the write-back would set. A node is
    // checked against its parent's link here, not from the parent: its records are near at hand.
    bool links_match = theirs.parent.uid == mine.parent.uid;
    if (i > 0)
    {
      const vantu::NodeInstance::Ptr& parent = stored[entry.parent];
      const vantu::NodeInstance::Ref& link = parent->children[entry.sibling];
      links_match = theirs.parent.uid == parent->uid && linksTo(theirs.parent, parent) && link.uid == mine.uid &&
                    linksTo(link, stored[i]);
      // Siblings in strictly increasing order sort into this order alone; ties may sort otherwise.
      const QPointF& previous = entries[entry.previous].info->geometry_data.pos;
      if (checkOrder && entry.previous != i && !before(previous, info.geometry_data.pos))
      {
        return StoredMatch::StaleOrder;
      }
    }
    if (!links_match || theirs.uid != mine.uid || theirs.model != mine.model || theirs.state != mine.state ||
        theirs.children.size() != entry.children || theirs.instance_name != mine.instance_name ||
        theirs.port_values != mine.port_values || theirs.attributes != mine.attributes)
    {
      return StoredMatch::Different;
    }
    hashes[i] = vantu::GetOwnHash(mine, models);
  }
  // GetHash mixes each node's children, in order, into its own content hash.
  for (std::size_t i = entries.size(); i-- > 0;)
  {
    auto child = static_cast<std::uint32_t>(i + 1);
    for (std::size_t k = 0; k < entries[i].children; ++k)
    {
      vantu::HashMix(hashes[i], hashes[child]);
      child = entries[child].end;
    }
  }
  rootHash = hashes.front();
  return StoredMatch::Same;
}
