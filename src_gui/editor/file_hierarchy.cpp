/*
 * Maps each tree of one file to the names of the trees it calls, taking a shown tree's set from
 * its canvas and working out the others from their stored SUBTREE nodes.
 */
#include "editor/file_hierarchy.h"

vantu::SubtreeRefMap FileSubtreeReferences(const ProjectData::TreeInstanceMap& trees, const QString& filePath,
                                           const ShownSubtreeReferences& shown)
{
  vantu::SubtreeRefMap references;
  ForEachTreeOfFile(trees, filePath, [&](const TreeID& id, const vantu::TreeInstance::Ptr& tree) {
    const std::string name = id.treeName.toStdString();
    if (auto onCanvas = shown ? shown(id) : std::nullopt)
    {
      references.insert_or_assign(name, std::move(*onCanvas));
      return;
    }
    vantu::TreeNameSet called;
    if (tree)
    {
      for (const auto& node : tree->nodes)
      {
        if (node && node->model && node->model->type == BT::NodeType::SUBTREE)
        {
          called.insert(node->model->name);
        }
      }
    }
    // A null tree still gets an entry, with an empty set.
    references.insert_or_assign(name, std::move(called));
  });
  return references;
}
