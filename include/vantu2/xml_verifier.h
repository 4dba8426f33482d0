#pragma once

#include <memory>

#include <tinyxml2.h>

#include "vantu2/expected.h"
#include "vantu2/node_model.h"

namespace vantu
{
// Checks the structure of a tree document before it is read: the document element, the model
// section and the number of children of every node. `library` tells the node type of compact
// elements. Returns the first error found, with its line number.
Valid VerifyXML(const tinyxml2::XMLElement* root, std::shared_ptr<NodeModelLibrary> library);
}  // namespace vantu
