/*
 * Finds the nodes of a tree, walks them from the root and refreshes the tree's hash. The first
 * element of nodes is the root, while the walk follows the child references, resolving each
 * through find(), and not the order of nodes. The hash mixes the tree's name with the hash of its
 * root.
 */
#include "vantu2/tree_instance.h"

#include "vantu2/hash.h"

namespace vantu
{
NodeInstance::Ptr TreeInstance::find(NodeInstance::Ref ref) const
{
  if (auto ptr = ref.ptr.lock())
  {
    return ptr;
  }
  // An expired pointer is not the end: the uid can still lead to a node in the list, at the cost
  // of a scan.
  for (const NodeInstance::Ptr& node : nodes)
  {
    if (node->uid == ref.uid)
    {
      return node;
    }
  }
  return nullptr;
}

NodeInstance::Ptr TreeInstance::root() const
{
  return nodes.empty() ? nullptr : nodes.front();
}

void TreeInstance::forEachNode(const std::function<void(const NodeInstance::Ptr&)>& callback) const
{
  const NodeInstance::Ptr first = root();
  if (!first)
  {
    return;
  }
  // An explicit stack keeps deep trees off the call stack.
  std::vector<NodeInstance::Ptr> pending{first};
  while (!pending.empty())
  {
    const NodeInstance::Ptr node = std::move(pending.back());
    pending.pop_back();
    callback(node);
    // Children are pushed last to first, so the first one is on top and is visited next, with its
    // whole branch before its siblings. They are read after the callback, so changes it makes to
    // them are followed.
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
    {
      if (auto child = find(*it))
      {
        pending.push_back(std::move(child));
      }
    }
  }
}

namespace
{
std::size_t nameSeed(const std::string& treeName)
{
  std::size_t seed = 0;
  HashCombine(seed, treeName);
  return seed;
}
}  // namespace

void TreeInstance::updateHash()
{
  if (const NodeInstance::Ptr first = root())
  {
    updateHash(GetHash(*first, true));
    return;
  }
  // A tree without nodes is hashed by its name alone.
  hash = nameSeed(tree_name);
}

void TreeInstance::updateHash(std::size_t rootHash)
{
  std::size_t seed = nameSeed(tree_name);
  HashMix(seed, rootHash);
  hash = seed;
}
}  // namespace vantu
