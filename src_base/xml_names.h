#pragma once

#include "vantu2/node_attribute.h"
#include "vantu2/node_model.h"

namespace vantu
{
// The XML name of `attribute` on a node of `model` in the current format: format 3 writes the
// autoremap flag as "__autoremap" on SubTreePlus nodes and "__shared_blackboard" elsewhere.
const char* NodeAttributeXmlName(NodeAttribute attribute, const NodeModel& model);
}  // namespace vantu
