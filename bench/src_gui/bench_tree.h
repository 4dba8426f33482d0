#pragma once

#include "data_controller.h"

#include <vantu2/node_instance.h>
#include <vantu2/tree_instance.h>

#include <memory>
#include <string>

// Grows a tree of the project's models node by node for the benchmarks; every node is named
// after its model and its index.
class BenchTree
{
public:
  BenchTree(const DataController& data, const QString& treeName) : _tree(std::make_shared<vantu::TreeInstance>())
  {
    _tree->tree_name = treeName.toStdString();
    _tree->models_library = data.modelLibrary();
  }

  vantu::NodeInstance::Ptr add(const vantu::NodeModel::Ptr& model, const vantu::NodeInstance::Ptr& parent)
  {
    auto node = std::make_shared<vantu::NodeInstance>(model);
    node->instance_name = model->name + "_" + std::to_string(_tree->nodes.size());
    if (parent)
    {
      node->parent = {parent->uid, parent};
      parent->children.push_back({node->uid, node});
    }
    _tree->nodes.push_back(node);
    return node;
  }

  std::size_t size() const { return _tree->nodes.size(); }

  // The finished tree, with its hash.
  vantu::TreeInstance::Ptr finish()
  {
    _tree->updateHash();
    return _tree;
  }

private:
  vantu::TreeInstance::Ptr _tree;
};
