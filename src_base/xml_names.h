#pragma once

#include <tinyxml2.h>

#include "vantu2/node_attribute.h"
#include "vantu2/node_model.h"

namespace vantu
{
// The XML name of `attribute` on a node of `model` in the current format: format 3 writes the
// autoremap flag as "__autoremap" on SubTreePlus nodes and "__shared_blackboard" elsewhere.
const char* NodeAttributeXmlName(NodeAttribute attribute, const NodeModel& model);

// The library model that a node element names: the one its "ID" names, else the one of its
// element name. The reader builds the node from it and the verifier counts the children against
// it, so a file that verifies is read, written and read again with the same models.
const char* NamedModel(const tinyxml2::XMLElement& element);
}  // namespace vantu
