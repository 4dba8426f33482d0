/*
 * Gives the names under which attributes and models appear in the XML, in one place so that
 * reading and writing use the same ones.
 */
#include "xml_names.h"

#include "vantu2/bt_format.h"

namespace vantu
{
const char* NodeAttributeXmlName(NodeAttribute attribute, const NodeModel& model)
{
  if (attribute == NodeAttribute::sub_autoremap && BTFormat == BT::BRNCR_3)
  {
    return model.hasOption(NodeModel::SubtreePlus) ? "__autoremap" : "__shared_blackboard";
  }
  return toStr(attribute);
}

const char* NamedModel(const tinyxml2::XMLElement& element)
{
  const char* id = element.Attribute("ID");
  return id ? id : element.Name();
}
}  // namespace vantu
