/*
 * Checks the structure of an XML document: the root element, at most one section of models, the
 * required "ID" attributes and the number of children of each node. VerifyXML handles the models
 * first and then passes each tree to CheckElement, which works its way down the elements. The
 * first check that fails ends the run, and all messages but the one about the root element carry a
 * line number.
 */
#include "vantu2/xml_verifier.h"

#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "xml_names.h"

namespace vantu
{
namespace
{
// The line comes from the XML parser, so it is meaningful only for elements that were parsed from
// text.
std::unexpected<std::string> ErrorAt(const tinyxml2::XMLElement& element, std::string_view message)
{
  return std::unexpected(fmt::format("Error at line {}:\n{}", element.GetLineNum(), message));
}

// Unlike the reader's function of the same name this includes "SubTree", because here the question
// is only whether "ID" is required.
bool IsGenericName(std::string_view name)
{
  return name == "Action" || name == "Decorator" || name == "SubTree" || name == "Condition" || name == "Control";
}

// Counts elements only, so comments and text between them do not matter.
int ChildCount(const tinyxml2::XMLElement& element)
{
  int count = 0;
  for (auto* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
  {
    ++count;
  }
  return count;
}

// Checks an element and then all those below it. The library may be null, and a model it does not
// have is no error here: the type then stays undefined and only the element name decides which
// rule applies.
Valid CheckElement(const tinyxml2::XMLElement& element, const NodeModelLibrary* library)
{
  const std::string_view name = element.Name();
  if (IsGenericName(name) && !element.Attribute("ID"))
  {
    return ErrorAt(element, fmt::format("When using <{}>, the attribute [ID] is mandatory", name));
  }

  // A node is checked against the model the reader gives it. The "ID" of a tree names no model,
  // and a sub-tree element gets a model of its own: both go by their element names.
  const bool byName = name == "BehaviorTree" || name == "SubTree" || name == "Subtree" || name == "SubTreePlus";
  BT::NodeType type = BT::NodeType::UNDEFINED;
  if (library)
  {
    const std::string model = byName ? std::string(name) : std::string(NamedModel(element));
    if (const auto found = library->find(model); found != library->end() && found->second)
    {
      type = found->second->type;
    }
  }

  const int n = ChildCount(element);
  // Either the element name or the type from the library can select a rule, and the first match
  // wins. An Action element whose "ID" names a decorator in the library is therefore held to
  // exactly one child. An element called by its model's name, such as "Say", gets its rule from
  // the library type alone.
  if (name == "Decorator" || type == BT::NodeType::DECORATOR)
  {
    if (n != 1)
    {
      return ErrorAt(element, "A Decorator node must have exactly 1 child");
    }
  }
  else if (name == "Action" || type == BT::NodeType::ACTION)
  {
    if (n != 0)
    {
      return ErrorAt(element, "An Action node must not have any child");
    }
  }
  else if (name == "Condition" || type == BT::NodeType::CONDITION)
  {
    if (n != 0)
    {
      return ErrorAt(element, "A Condition node must not have any child");
    }
  }
  else if (name == "Control" || type == BT::NodeType::CONTROL)
  {
    if (n < 1)
    {
      return ErrorAt(element, "A Control node must have at least 1 child");
    }
  }
  else if (name == "BehaviorTree")
  {
    if (n != 1)
    {
      return ErrorAt(element, "The node <BehaviorTree> must have exactly 1 child");
    }
  }
  else if (name == "SubTree" || name == "SubTreePlus")
  {
    if (n != 0)
    {
      // There is at least one child at this point, so the first child element is not null.
      const bool remap = std::strcmp(element.FirstChildElement()->Name(), "remap") == 0;
      return ErrorAt(element, remap ? "<remap> was deprecated" : "<SubTree> should not have any child");
    }
  }

  // The children come after the element's own check, so a wrong count is reported before any error
  // further down.
  for (auto* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
  {
    if (auto result = CheckElement(*child, library); !result)
    {
      return result;
    }
  }
  return {};
}
}  // namespace

// Without a library the elements in the trees are checked by their names alone. A document with no
// trees passes.
Valid VerifyXML(const tinyxml2::XMLElement* root, std::shared_ptr<NodeModelLibrary> library)
{
  if (!root || std::strcmp(root->Name(), "root") != 0)
  {
    return std::unexpected("The XML must have a root node called <root>");
  }

  // The section of models is optional, but a second one is refused.
  const tinyxml2::XMLElement* models = root->FirstChildElement("TreeNodesModel");
  if (models)
  {
    if (const auto* second = models->NextSiblingElement("TreeNodesModel"))
    {
      return ErrorAt(*second, "XML should have contain only one node called <TreeNodesModel>");
    }
    // Only the "ID" is checked here; the ports of a model are left to ParseNodeModel.
    for (auto* model = models->FirstChildElement(); model; model = model->NextSiblingElement())
    {
      if (IsGenericName(model->Name()) && !model->Attribute("ID"))
      {
        return ErrorAt(*model, "The attribute [ID] is mandatory");
      }
    }
  }

  for (auto* tree = root->FirstChildElement("BehaviorTree"); tree; tree = tree->NextSiblingElement("BehaviorTree"))
  {
    if (auto result = CheckElement(*tree, library.get()); !result)
    {
      return result;
    }
  }
  return {};
}
}  // namespace vantu
