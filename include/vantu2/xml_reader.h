#pragma once

#include <memory>
#include <string>

#include <tinyxml2.h>

#include "vantu2/expected.h"
#include "vantu2/node_instance.h"
#include "vantu2/node_model.h"
#include "vantu2/tree_instance.h"

namespace vantu
{
// Reads one model element of a TreeNodesModel section.
Expected<NodeModel::Ptr> ParseNodeModel(const tinyxml2::XMLElement& element);
// Parses `xml` as a document and reads its first element as a model.
Expected<NodeModel::Ptr> ParseNodeModel(std::string xml);

// A node of `model` built from the element's attributes.
Expected<NodeInstance::Ptr> ParseNodeInstance(const tinyxml2::XMLElement* element, NodeModel::Ptr model);
// A node whose model is chosen by the element's form (compact, generic or sub-tree).
Expected<NodeInstance::Ptr> ParseNodeInstance(const tinyxml2::XMLElement* element,
                                              std::shared_ptr<NodeModelLibrary> library);

// One BehaviorTree element with all its nodes, root first, in depth-first pre-order.
Expected<TreeInstance> ParseBehaviorTree(std::shared_ptr<NodeModelLibrary> library,
                                         const tinyxml2::XMLElement* element);
}  // namespace vantu
