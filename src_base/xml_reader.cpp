/*
 * Turns XML elements into node models, node instances and whole trees, returning a message when
 * the input does not fit. ParseBehaviorTree passes the root element to ReadNode, which parses a
 * node, adds it to the tree and then does the same for its children. For a node, one
 * ParseNodeInstance overload finds its model in the library, or builds one for a sub-tree, and the
 * other fills in ports, attributes and uid by that model. ParseNodeModel stands apart and reads
 * the declarations of models.
 */
#include "vantu2/xml_reader.h"

#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "vantu2/bt_format.h"
#include "vantu2/validators.h"
#include "xml_names.h"

namespace vantu
{
namespace
{
// Ties an element name to the node type and child range that a model declared with it gets.
struct ModelKind
{
  std::string_view element;
  BT::NodeType type;
  Range children;
};

// Both spellings of a sub-tree give the same type. The ranges become num_children of the parsed
// model, which ReadNode later compares with the real number of children.
constexpr std::array<ModelKind, 6> ModelKinds = {{
  {"Action", BT::NodeType::ACTION, {0, 0}},
  {"Condition", BT::NodeType::CONDITION, {0, 0}},
  {"Control", BT::NodeType::CONTROL, {1, Range::Unbounded}},
  {"Decorator", BT::NodeType::DECORATOR, {1, 1}},
  {"SubTree", BT::NodeType::SUBTREE, {0, 1}},
  {"Subtree", BT::NodeType::SUBTREE, {0, 1}},
}};

struct PortKind
{
  std::string_view element;
  BT::PortDirection direction;
};

constexpr std::array<PortKind, 3> PortKinds = {{
  {"input_port", BT::PortDirection::INPUT},
  {"output_port", BT::PortDirection::OUTPUT},
  {"inout_port", BT::PortDirection::INOUT},
}};

// These elements state only the kind of a node and leave the model to "ID". Sub-tree elements are
// kept out because they take a path of their own.
bool IsGenericName(std::string_view name)
{
  return name == "Action" || name == "Decorator" || name == "Condition" || name == "Control";
}

bool IsSubTreeName(std::string_view name)
{
  return name == "SubTree" || name == "Subtree" || name == "SubTreePlus";
}

// A missing attribute or text comes from the XML library as a null pointer, from which a
// std::string must not be built.
std::string Text(const char* text)
{
  return text ? std::string(text) : std::string();
}

// A value whose line feeds were written as "&#10;" but not decoded by the XML parser.
std::string ReadValue(const char* raw)
{
  const std::string_view text = raw ? raw : "";
  constexpr std::string_view escaped = "&#10;";
  std::string value;
  value.reserve(text.size());
  std::size_t start = 0;
  for (auto pos = text.find(escaped); pos != std::string_view::npos; pos = text.find(escaped, start))
  {
    value.append(text.substr(start, pos - start));
    value.push_back('\n');
    // Continues after the five characters of the escape. In "a&#10;b" it is found at 1, so "a" and
    // a line feed are added and start becomes 6, where "b" is left for the last append.
    start = pos + escaped.size();
  }
  value.append(text.substr(start));
  return value;
}

// Decimal, with leading white space and a sign, trailing text ignored. Anything that is not a
// number in the signed or unsigned 32-bit range gives nothing, so the node keeps its counter uid.
std::optional<UID> ReadUid(const char* text)
{
  std::string_view s(text);
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')))
  {
    ++i;
  }
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-'))
  {
    negative = s[i] == '-';
    ++i;
  }
  constexpr std::int64_t limit = std::numeric_limits<std::uint32_t>::max();
  std::int64_t value = 0;
  std::size_t digits = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits)
  {
    value = value * 10 + (s[i] - '0');
    // Tested after each digit, so the value stays below ten times the limit plus ten and cannot
    // overflow 64 bits, however long the text is.
    if (value > limit)
    {
      return std::nullopt;
    }
  }
  if (digits == 0)
  {
    return std::nullopt;
  }
  if (negative)
  {
    value = -value;
  }
  if (value < std::numeric_limits<std::int32_t>::min())
  {
    return std::nullopt;
  }
  // Negative numbers wrap into the unsigned range, so "-1" becomes 4294967295. "-3000000000" has
  // already been refused, being below the signed 32-bit minimum.
  return static_cast<UID>(static_cast<std::uint32_t>(value));
}

// Attributes of a sub-tree element that are read as what they are, never as remappings.
bool IsSubTreeOwnAttribute(std::string_view name)
{
  if (name == "_uid" || name == "_fullpath")
  {
    return true;
  }
  return BTFormat == BT::BRNCR_3 && (name == "__autoremap" || name == "__shared_blackboard");
}

bool HasPort(const NodeModel& model, std::string_view name)
{
  for (const PortModel& port : model.ports)
  {
    if (port.name == name)
    {
      return true;
    }
  }
  return false;
}

std::string PrintElement(const tinyxml2::XMLElement& element)
{
  tinyxml2::XMLPrinter printer;
  element.Accept(&printer);
  return printer.CStr();
}

// Adds the node before its children, so nodes are stored in document order with the root first,
// where TreeInstance::root() looks for it. The recursion goes as deep as the elements are nested.
// On an error the tree keeps the nodes read so far, and the caller has to drop it.
Valid ReadNode(const std::shared_ptr<NodeModelLibrary>& library, const tinyxml2::XMLElement* element,
               TreeInstance& tree)
{
  auto parsed = ParseNodeInstance(element, library);
  if (!parsed)
  {
    return std::unexpected(std::move(parsed.error()));
  }
  const NodeInstance::Ptr node = std::move(*parsed);
  tree.nodes.push_back(node);

  std::int64_t count = 0;
  for (auto* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
  {
    // The child will be stored at this index, because the nested call adds its own node before any
    // of its descendants.
    const std::size_t childIndex = tree.nodes.size();
    if (auto result = ReadNode(library, child, tree); !result)
    {
      return result;
    }
    // The reference is good only until the next child is read, as that adds to the list and may
    // move its elements.
    const NodeInstance::Ptr& childNode = tree.nodes[childIndex];
    childNode->parent.uid = node->uid;
    node->children.push_back({childNode->uid, childNode});
    ++count;
  }

  // The count is checked after the children are read, so an error inside a child is reported
  // before one about its parent.
  const NodeModel& model = *node->model;
  const bool accepted = model.type == BT::NodeType::SUBTREE || count == 1 ||
                        (count >= model.num_children.min && count <= model.num_children.max);
  if (!accepted)
  {
    return std::unexpected(
      fmt::format("The number of children ({}) in '{}' is not consistent with its model", count, node->instance_name));
  }
  return {};
}
}  // namespace

// Reads one model declaration. A port without a name fails the whole model, a port whose name
// CheckPortName refuses is left out, and child elements that are not ports are ignored.
Expected<NodeModel::Ptr> ParseNodeModel(const tinyxml2::XMLElement& element)
{
  const std::string_view elementName = element.Name();
  const ModelKind* kind = nullptr;
  for (const ModelKind& candidate : ModelKinds)
  {
    if (candidate.element == elementName)
    {
      kind = &candidate;
    }
  }
  if (!kind)
  {
    return std::unexpected(fmt::format("NodeType not recognized: {}", elementName));
  }
  const char* id = element.Attribute("ID");
  if (!id)
  {
    return std::unexpected(fmt::format("Mandatory attribute [ID] missing in {}", elementName));
  }

  auto model = std::make_shared<NodeModel>();
  model->name = id;
  model->icon_name = Text(element.Attribute("icon_name"));
  model->type = kind->type;
  model->num_children = kind->children;
  // Only the exact text "true" turns the option on; a missing attribute or "True" turns it off.
  model->setOption(NodeModel::Editable, Text(element.Attribute("editable")) == "true");

  for (auto* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
  {
    const std::string_view childName = child->Name();
    const PortKind* port = nullptr;
    for (const PortKind& candidate : PortKinds)
    {
      if (candidate.element == childName)
      {
        port = &candidate;
      }
    }
    if (!port)
    {
      continue;
    }
    const char* name = child->Attribute("name");
    if (!name)
    {
      return std::unexpected(fmt::format("Mandatory attribute [name] missing in {}", childName));
    }
    if (!CheckPortName(name))
    {
      continue;
    }
    model->ports.push_back({name, port->direction, Text(child->Attribute("default")),
                            Text(child->Attribute("type")), Text(child->GetText())});
  }
  return model;
}

Expected<NodeModel::Ptr> ParseNodeModel(std::string xml)
{
  // Entities are decoded, and white space is kept so that port descriptions come through as
  // written.
  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  if (doc.Parse(xml.c_str(), xml.size()) != tinyxml2::XML_SUCCESS)
  {
    return std::unexpected(fmt::format("Error parsing the XML:\n{}", Text(doc.ErrorStr())));
  }
  // Only the first element is read. The model holds copies of its strings, so the document can go
  // when this returns.
  const tinyxml2::XMLElement* element = doc.FirstChildElement();
  if (!element)
  {
    return std::unexpected("Error parsing the XML:\nno element found");
  }
  return ParseNodeModel(*element);
}

// Fills a node by a given model, which must not be null. The entries of port_values go by the
// index of the port in the model, and a port that the XML does not mention keeps the value the
// node was created with.
Expected<NodeInstance::Ptr> ParseNodeInstance(const tinyxml2::XMLElement* element, NodeModel::Ptr model)
{
  auto node = std::make_shared<NodeInstance>(model);
  if (const char* name = element->Attribute("name"))
  {
    node->instance_name = name;
  }

  for (std::size_t i = 0; i < model->ports.size(); ++i)
  {
    if (const char* value = element->Attribute(model->ports[i].name.c_str()))
    {
      node->port_values[i] = ReadValue(value);
    }
  }

  for (const auto* attr = element->FirstAttribute(); attr; attr = attr->Next())
  {
    const std::string_view name = attr->Name();
    // A name with a leading underscore is never reported as an unknown port. If the model does
    // have a port of that name, the loop above has already read it.
    if (name == "name" || name == "ID" || name.starts_with('_'))
    {
      continue;
    }
    if (!HasPort(*model, name))
    {
      return std::unexpected(fmt::format(
        "Node '{}' contains port '{}' in the XML that doesn't match a any of the ports in the model",
        node->instance_name, name));
    }
  }

  // The XML name can depend on the SubtreePlus option, so the model must have that option set
  // before it gets here.
  for (NodeAttribute attribute : AllNodeAttributes())
  {
    const char* xmlName = NodeAttributeXmlName(attribute, *model);
    if (const char* value = element->Attribute(xmlName))
    {
      node->attributes[attribute] = ReadValue(value);
    }
  }

  if (const char* uid = element->Attribute("_uid"))
  {
    if (const auto value = ReadUid(uid))
    {
      node->uid = *value;
    }
  }
  return node;
}

// Chooses the model for an element. A sub-tree gets a model of its own and need not be in the
// library, while any other node must be found there.
Expected<NodeInstance::Ptr> ParseNodeInstance(const tinyxml2::XMLElement* element,
                                              std::shared_ptr<NodeModelLibrary> library)
{
  const char* id = element->Attribute("ID");
  std::string_view kind = element->Name();
  if (IsGenericName(kind))
  {
    if (!id)
    {
      return std::unexpected("Missing attribute ID");
    }
    // From here on the node is judged by its "ID", so an Action element with the ID "Say" is
    // handled like an element called "Say".
    kind = id;
  }

  if (IsSubTreeName(kind))
  {
    if (!id)
    {
      return std::unexpected("Missing attribute ID");
    }
    // A library entry for the sub-tree supplies its declared ports; without one the node starts
    // with no ports.
    NodeModel::Ptr base;
    if (library)
    {
      if (const auto found = library->find(id); found != library->end())
      {
        base = found->second;
      }
    }
    auto model = createSubTreeModel(id, base);
    if (BTFormat == BT::BRNCR_3 && kind == "SubTreePlus")
    {
      model->setOption(NodeModel::SubtreePlus, true);
    }
    // Attributes that are not ports yet become remap ports, or the next call would refuse them as
    // unknown. A sub-tree with target="{goal}" gains a port "target", which then receives
    // "{goal}". Reserved names such as "ID" get no port, and a name like "a-b" gets none either
    // and is refused by the next call. HasPort keeps declared ports from being added twice.
    for (const auto* attr = element->FirstAttribute(); attr; attr = attr->Next())
    {
      const std::string name = attr->Name();
      if (!IsSubTreeOwnAttribute(name) && CheckPortName(name) && !HasPort(*model, name))
      {
        model->ports.push_back({name, BT::PortDirection::REMAP, "", "", ""});
      }
    }
    return ParseNodeInstance(element, std::move(model));
  }

  // The result is a std::string because it serves as the key for the library lookup.
  const std::string modelName = NamedModel(*element);
  if (library)
  {
    if (const auto found = library->find(modelName); found != library->end())
    {
      return ParseNodeInstance(element, found->second);
    }
  }
  return std::unexpected(fmt::format("Not found in NodeModelLibrary: {}", PrintElement(*element)));
}

// Builds a whole tree from a BehaviorTree element. A failure anywhere below gives only the
// message, and the partly filled tree is discarded.
Expected<TreeInstance> ParseBehaviorTree(std::shared_ptr<NodeModelLibrary> library,
                                         const tinyxml2::XMLElement* element)
{
  if (!element || std::strcmp(element->Name(), "BehaviorTree") != 0)
  {
    return std::unexpected("Function ParseBehaviorTree expectes tag <BehaviorTree>");
  }
  const char* id = element->Attribute("ID");
  if (!id)
  {
    return std::unexpected("Tag <BehaviorTree> must have attribute [ID]");
  }
  TreeInstance tree;
  tree.tree_name = id;
  tree.tree_fullpath = Text(element->Attribute("_fullpath"));
  tree.models_library = library;

  // Only the first child element is read as the root; VerifyXML is the place where a second one is
  // refused.
  const tinyxml2::XMLElement* rootElement = element->FirstChildElement();
  if (!rootElement)
  {
    return std::unexpected(fmt::format("The tree '{}' has no root node", tree.tree_name));
  }
  if (auto result = ReadNode(library, rootElement, tree); !result)
  {
    return std::unexpected(std::move(result.error()));
  }
  return tree;
}
}  // namespace vantu
