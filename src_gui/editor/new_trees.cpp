/*
 * Builds tree instances in memory, either around one freshly made node or from copies of nodes
 * that belong to another tree. The result is only handed back; entering it into a project is left
 * to the caller.
 */
#include "editor/new_trees.h"

#include <optional>
#include <unordered_map>

vantu::Expected<vantu::TreeInstance::Ptr> NewTreeWithDefaultNode(const QString& name,
                                                                 std::shared_ptr<vantu::NodeModelLibrary> library)
{
  // With a null library this is a mere placeholder, so the test below must check the library
  // before it compares the iterator.
  const auto model = library ? library->find("AlwaysSuccess") : vantu::NodeModelLibrary::iterator();
  if (!library || model == library->end() || !model->second)
  {
    return std::unexpected(std::string("The node model \"AlwaysSuccess\" is missing."));
  }
  auto tree = std::make_shared<vantu::TreeInstance>();
  tree->tree_name = name.toStdString();
  tree->models_library = std::move(library);
  // The iterator is still good after the move, because the tree now holds the library.
  tree->nodes.push_back(std::make_shared<vantu::NodeInstance>(model->second));
  return tree;
}

vantu::TreeInstance::Ptr TreeFromSelection(const QString& name, std::shared_ptr<vantu::NodeModelLibrary> library,
                                           const std::vector<vantu::NodeInstance::Ptr>& nodes)
{
  auto tree = std::make_shared<vantu::TreeInstance>();
  tree->tree_name = name.toStdString();
  tree->models_library = std::move(library);

  // Keyed by the original's uid, since the links inside the copies still carry the old uids.
  std::unordered_map<vantu::UID, vantu::NodeInstance::Ptr> copies;
  for (const auto& node : nodes)
  {
    if (!node)
    {
      continue;
    }
    auto copy = std::make_shared<vantu::NodeInstance>(*node);
    copy->uid = vantu::GetUID();
    copies.emplace(node->uid, copy);
    tree->nodes.push_back(std::move(copy));
  }
  const auto follow = [&copies](const vantu::NodeInstance::Ref& ref) -> std::optional<vantu::NodeInstance::Ref> {
    const auto it = copies.find(ref.uid);
    if (it == copies.end())
    {
      return std::nullopt;
    }
    return vantu::NodeInstance::Ref{it->second->uid, it->second};
  };
  // A second pass, because a child can be copied later than its parent. If A has children B and C
  // and only A and B are given, A's copy ends with one child, B's copy.
  for (const auto& copy : tree->nodes)
  {
    copy->parent = follow(copy->parent).value_or(vantu::NodeInstance::Ref{});
    std::vector<vantu::NodeInstance::Ref> children;
    for (const auto& child : copy->children)
    {
      if (auto moved = follow(child))
      {
        children.push_back(std::move(*moved));
      }
    }
    copy->children = std::move(children);
  }
  return tree;
}
