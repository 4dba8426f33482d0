/*
 * Writes models, nodes and trees as XML that the reader can take in again, and prints documents as
 * text. The callers pass in an element, and the functions here rename it and fill it, which is why
 * new elements are first inserted under a passing name. SaveTreeToXML walks a tree through
 * SaveSubtree and SaveNodeToXML, while SaveModelsToXML picks and sorts the library's models and
 * hands each to SaveModelToXML.
 */
#include "vantu2/xml_writer.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "vantu2/bt_format.h"
#include "vantu2/custom_xml_printer.h"
#include "xml_names.h"

namespace vantu
{
namespace
{
// Gives null for a remap port, which has no element of its own: the reader makes such ports from
// the attributes of a sub-tree node.
const char* PortElementName(BT::PortDirection direction)
{
  switch (direction)
  {
    case BT::PortDirection::INPUT: return "input_port";
    case BT::PortDirection::OUTPUT: return "output_port";
    case BT::PortDirection::INOUT: return "inout_port";
    case BT::PortDirection::REMAP: break;
  }
  return nullptr;
}

// The rule of the XML parser we read with: a letter, '_', ':' or a non-ASCII byte first, then
// also digits, '.' and '-'.
bool IsXmlName(const std::string& name)
{
  // The parameter is unsigned because a non-ASCII byte may be negative as a char and would then
  // fail the comparison with 0x80. By these rules "go-to" is a name, while "2nd" and "my node" are
  // not.
  auto isStart = [](unsigned char c) {
    return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
  };
  auto isChar = [&isStart](unsigned char c) { return isStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; };
  return !name.empty() && isStart(static_cast<unsigned char>(name.front())) &&
         std::all_of(name.begin() + 1, name.end(), [&isChar](char c) { return isChar(static_cast<unsigned char>(c)); });
}

// Element names the reader takes for its own words, never for a model: a model of such a name is
// written in the generic form, or the file would not read back.
bool IsReaderKeyword(std::string_view name)
{
  constexpr std::array<std::string_view, 7> keywords = {"Action",  "Condition", "Control",    "Decorator",
                                                        "SubTree", "Subtree",   "SubTreePlus"};
  return std::find(keywords.begin(), keywords.end(), name) != keywords.end();
}

// Also true for a model without ports.
bool OnlyRemapPorts(const NodeModel& model)
{
  return std::all_of(model.ports.begin(), model.ports.end(),
                     [](const PortModel& port) { return port.direction == BT::PortDirection::REMAP; });
}

// Chooses between the compact form, where the element is called by the model's name, and the
// generic form, where it is called by the node type and the model goes into "ID". Sub-trees always
// carry an "ID", since the reader refuses them without one.
void SetElementName(const NodeModel& model, tinyxml2::XMLElement* element, const SaveXMLParams& params)
{
  if (model.type == BT::NodeType::SUBTREE)
  {
    // A format-3 SubTreePlus node stays one, or its autoremap flag would be read back under another name.
    const bool plus = BTFormat == BT::BRNCR_3 && model.hasOption(NodeModel::SubtreePlus);
    element->SetName(plus ? "SubTreePlus" : "SubTree");
    element->SetAttribute("ID", model.name.c_str());
    return;
  }
  // With vantu1_syntax only built-in models are written in the compact form. A name that is not
  // valid in XML, such as "my node", takes the generic form in either syntax.
  const bool compact = (!params.vantu1_syntax || model.hasOption(NodeModel::Builtin)) && IsXmlName(model.name) &&
                       !IsReaderKeyword(model.name);
  if (compact)
  {
    element->SetName(model.name.c_str());
    return;
  }
  const char* typeName = BT::toStr(model.type);
  element->SetName(typeName ? typeName : BT::toStr(BT::NodeType::UNDEFINED));
  element->SetAttribute("ID", model.name.c_str());
}

// Writes a node and everything below it, with one level of recursion for each level of the tree. A
// child reference that cannot be resolved is left out together with its branch.
void SaveSubtree(const TreeInstance& tree, const NodeInstance& node, tinyxml2::XMLElement* parent,
                 const SaveXMLParams& params)
{
  // The name "node" does not last: SetElementName replaces it in each of its forms.
  tinyxml2::XMLElement* element = parent->InsertNewChildElement("node");
  SaveNodeToXML(node, element, params);
  for (const NodeInstance::Ref& ref : node.children)
  {
    if (const NodeInstance::Ptr child = tree.find(ref))
    {
      SaveSubtree(tree, *child, element, params);
    }
  }
}
}  // namespace

// Throws for a model without a usable type, before the element is changed.
void SaveModelToXML(const NodeModel& model, tinyxml2::XMLElement* element)
{
  const char* typeName = BT::toStr(model.type);
  if (model.type == BT::NodeType::UNDEFINED || !typeName)
  {
    throw std::runtime_error(fmt::format("NodeType not recognized: {}", model.name));
  }
  element->SetName(typeName);
  element->SetAttribute("ID", model.name.c_str());
  if (model.hasOption(NodeModel::Editable))
  {
    element->SetAttribute("editable", "true");
  }
  if (!model.icon_name.empty())
  {
    element->SetAttribute("icon_name", model.icon_name.c_str());
  }
  for (const PortModel& port : model.ports)
  {
    const char* portElement = PortElementName(port.direction);
    if (!portElement)
    {
      continue;
    }
    tinyxml2::XMLElement* child = element->InsertNewChildElement(portElement);
    child->SetAttribute("name", port.name.c_str());
    // Empty fields are left out here and below. The reader turns a missing one into an empty
    // string, so nothing is lost on the way back.
    if (!port.default_value.empty())
    {
      child->SetAttribute("default", port.default_value.c_str());
    }
    if (!port.type_id.empty())
    {
      child->SetAttribute("type", port.type_id.c_str());
    }
    if (!port.description.empty())
    {
      child->SetText(port.description.c_str());
    }
  }
}

// Built-in models and null entries are not written. A sub-tree model with nothing but remap ports
// is left out too, because the reader makes those ports again from the nodes that use them.
void SaveModelsToXML(const NodeModelLibrary& library, tinyxml2::XMLElement* element)
{
  std::vector<const NodeModelLibrary::value_type*> entries;
  entries.reserve(library.size());
  for (const auto& entry : library)
  {
    const NodeModel* model = entry.second.get();
    if (!model || model->hasOption(NodeModel::Builtin) ||
        (model->type == BT::NodeType::SUBTREE && OnlyRemapPorts(*model)))
    {
      continue;
    }
    entries.push_back(&entry);
  }
  // Sorting by name makes the output independent of the order in which the library is stored.
  std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  for (const auto* entry : entries)
  {
    SaveModelToXML(*entry->second, element->InsertNewChildElement("model"));
  }
}

// The element is named first, so "ID" comes before the other attributes that are added here.
void SaveNodeToXML(const NodeInstance& node, tinyxml2::XMLElement* element, const SaveXMLParams& params)
{
  const NodeModel& model = *node.model;
  SetElementName(model, element, params);
  if (params.add_uid)
  {
    element->SetAttribute("_uid", node.uid);
  }
  if (!node.instance_name.empty() && node.instance_name != model.name)
  {
    element->SetAttribute("name", node.instance_name.c_str());
  }
  // Stops at the shorter of the two lists, so a node with fewer values than its model has ports is
  // still written.
  for (std::size_t i = 0; i < model.ports.size() && i < node.port_values.size(); ++i)
  {
    const PortModel& port = model.ports[i];
    const std::string& value = node.port_values[i];
    // An empty value is written only if omit_empty is off and the port has no default. With a
    // default of "1.0" and an empty value the attribute is left out, whereas an empty attribute
    // would be read back as a value that was set.
    if (!value.empty() || (!params.omit_empty && port.default_value.empty()))
    {
      element->SetAttribute(port.name.c_str(), value.c_str());
    }
  }
  for (const auto& [attribute, value] : node.attributes)
  {
    if (value.empty())
    {
      continue;
    }
    const char* name = NodeAttributeXmlName(attribute, model);
    // An attribute without an XML name cannot be written and is passed over.
    if (name)
    {
      element->SetAttribute(name, value.c_str());
    }
  }
}

// A tree without nodes gives an element without children, which ParseBehaviorTree does not accept.
void SaveTreeToXML(const TreeInstance& tree, tinyxml2::XMLElement* element, const SaveXMLParams& params)
{
  element->SetName("BehaviorTree");
  element->SetAttribute("ID", tree.tree_name.c_str());
  if (const NodeInstance::Ptr root = tree.root())
  {
    SaveSubtree(tree, *root, element, params);
  }
}

std::string PrintXML(const tinyxml2::XMLDocument& doc, bool indent)
{
  if (indent)
  {
    CustomXmlPrinter printer;
    doc.Print(&printer);
    // The text belongs to the printer, and the returned string is a copy made before the printer
    // goes.
    return printer.CStr();
  }
  BaseXmlPrinter printer;
  doc.Print(&printer);
  return printer.CStr();
}

// Prints one model as a document of its own, for which the string overload of ParseNodeModel is
// the counterpart. It throws for an undefined type, as SaveModelToXML does.
std::string PrintXML(const NodeModel& model, bool indent)
{
  tinyxml2::XMLDocument doc;
  tinyxml2::XMLElement* element = doc.NewElement("model");
  // The document owns the element, which has to be linked in to be printed; its name is replaced
  // by the next call.
  doc.InsertEndChild(element);
  SaveModelToXML(model, element);
  return PrintXML(doc, indent);
}
}  // namespace vantu
