#include "flatbuffer_tree.h"

#include <string_view>
#include <unordered_map>

#include <fmt/format.h>
#include <tinyxml2.h>

#include "vantu2/tree_instance.h"
#include "vantu2/validators.h"
#include "vantu2/xml_writer.h"

namespace vantu
{
namespace
{
// The deepest chain of nodes that the XML parser reads back below <root><BehaviorTree>. Deeper
// trees could not be replayed, and the writer's recursion stays bounded.
constexpr std::size_t kMaxTreeDepth = TINYXML2_MAX_ELEMENT_DEPTH - 4;

std::string Text(const flatbuffers::String* text)
{
  return text ? text->str() : std::string();
}

bool IsSubTree(std::string_view registration_name)
{
  return registration_name == "SubTree" || registration_name == "SubTreePlus";
}

Range ChildrenOf(BT::NodeType type)
{
  switch (type)
  {
    case BT::NodeType::CONTROL: return {1, Range::Unbounded};
    case BT::NodeType::DECORATOR: return {1, 1};
    default: return {0, 0};
  }
}

// The models of `node_models` by name, the first of a name kept; sub-tree models are left out,
// since sub-tree nodes get models of their own.
NodeModelLibrary ReadModels(const Serialization::BehaviorTree& root)
{
  NodeModelLibrary library;
  if (!root.node_models())
  {
    return library;
  }
  for (const Serialization::NodeModel* stored : *root.node_models())
  {
    const auto type = static_cast<BT::NodeType>(stored->type());
    if (type == BT::NodeType::SUBTREE)
    {
      continue;
    }
    auto model = std::make_shared<NodeModel>();
    model->name = stored->registration_name()->str();
    model->type = type;
    model->num_children = ChildrenOf(type);
    if (stored->ports())
    {
      for (const Serialization::PortModel* port : *stored->ports())
      {
        model->ports.push_back({Text(port->port_name()), static_cast<BT::PortDirection>(port->direction()), "",
                                Text(port->type_info()), Text(port->description())});
      }
    }
    library.emplace(model->name, std::move(model));
  }
  return library;
}

// The core's writer takes every type but UNDEFINED, and ports as far as they are not remaps.
// Port names go into the tree XML as attributes of the node: one that the tree reader would
// refuse there (it takes back only names that pass the port-name rule, and passes over the
// names that begin with an underscore) is told here with its node, rather than as an error
// about XML that nobody wrote, or no XML at all for an empty name.
Valid CheckModel(const std::string& node, const NodeModel& model)
{
  if (model.type < BT::NodeType::ACTION || model.type > BT::NodeType::DECORATOR)
  {
    return std::unexpected(fmt::format("NodeType not recognized: {}", model.name));
  }
  for (const PortModel& port : model.ports)
  {
    if (port.direction < BT::PortDirection::INPUT || port.direction > BT::PortDirection::INOUT)
    {
      return std::unexpected(fmt::format("The port '{}' of the model '{}' has no valid direction", port.name, model.name));
    }
    if (port.name.starts_with('_'))
    {
      continue;
    }
    if (Valid name = CheckPortName(port.name); !name)
    {
      return std::unexpected(fmt::format("The node '{}' has the invalid port name '{}': {}", node, port.name, name.error()));
    }
  }
  return {};
}

// A sub-tree node's own model. Its remaps are inout ports: the model writer leaves remap ports
// out, and the node's values would then name ports that its printed model lacks.
NodeModel::Ptr SubTreeModel(const Serialization::TreeNode& stored)
{
  auto model = std::make_shared<NodeModel>();
  model->name = stored.instance_name()->str();
  model->icon_name = "SubTree.svg";
  model->type = BT::NodeType::DECORATOR;
  model->num_children = {1, 1};
  if (stored.port_remaps())
  {
    for (const Serialization::PortConfig* remap : *stored.port_remaps())
    {
      model->ports.push_back({Text(remap->port_name()), BT::PortDirection::INOUT, "", "", ""});
    }
  }
  return model;
}

// The first port of that name, or the number of ports when there is none.
std::size_t PortIndex(const NodeModel& model, const std::string& name)
{
  std::size_t port = 0;
  while (port < model.ports.size() && model.ports[port].name != name)
  {
    ++port;
  }
  return port;
}

Expected<NodeInstance::Ptr> ReadNode(const Serialization::TreeNode& stored, const NodeModelLibrary& library)
{
  const std::string registration_name = stored.registration_name()->str();
  const std::string instance_name = stored.instance_name()->str();
  const bool sub_tree = IsSubTree(registration_name);
  NodeModel::Ptr model;
  if (sub_tree)
  {
    model = SubTreeModel(stored);
  }
  else if (const auto found = library.find(registration_name); found != library.end())
  {
    model = found->second;
  }
  else
  {
    return std::unexpected(fmt::format("The node '{}' uses the unknown model '{}'", instance_name, registration_name));
  }
  if (auto checked = CheckModel(instance_name, *model); !checked)
  {
    return std::unexpected(std::move(checked.error()));
  }

  auto node = std::make_shared<NodeInstance>(model);
  node->uid = stored.uid();
  node->instance_name = instance_name;
  node->state = static_cast<BT::NodeStatus>(stored.status());
  node->port_values.assign(model->ports.size(), std::string());
  if (const auto* remaps = stored.port_remaps())
  {
    for (flatbuffers::uoffset_t i = 0; i < remaps->size(); ++i)
    {
      const Serialization::PortConfig* remap = remaps->Get(i);
      // A sub-tree node's ports are its remaps in order; another node's are its model's.
      const std::size_t port = sub_tree ? i : PortIndex(*model, Text(remap->port_name()));
      if (port < node->port_values.size())
      {
        node->port_values[port] = Text(remap->remap());
      }
    }
  }
  if (stored.children_uid())
  {
    for (const uint16_t child : *stored.children_uid())
    {
      node->children.push_back({child, {}});
    }
  }
  return node;
}

// Walks the tree from its root as the writer does, without recursion: every node must be
// reached once at most, and no deeper than the XML parser reads back.
Valid CheckStructure(const TreeInstance& tree, const std::unordered_map<uint16_t, std::size_t>& index_of)
{
  enum class Visit : uint8_t { NotYet, OnPath, Done };
  std::vector<Visit> visits(tree.nodes.size(), Visit::NotYet);
  struct Step
  {
    std::size_t node;
    std::size_t next_child;
  };
  std::vector<Step> path{{0, 0}};
  visits[0] = Visit::OnPath;
  while (!path.empty())
  {
    Step& step = path.back();
    const NodeInstance& node = *tree.nodes[step.node];
    if (step.next_child == node.children.size())
    {
      visits[step.node] = Visit::Done;
      path.pop_back();
      continue;
    }
    const auto uid = static_cast<uint16_t>(node.children[step.next_child++].uid);
    const auto found = index_of.find(uid);
    if (found == index_of.end())
    {
      continue;  // the writer leaves out a child that names no node
    }
    if (visits[found->second] == Visit::OnPath)
    {
      return std::unexpected(fmt::format("The node {} is a child of itself or of a node below it", uid));
    }
    if (visits[found->second] == Visit::Done)
    {
      return std::unexpected(fmt::format("The node {} has more than one parent", uid));
    }
    if (path.size() == kMaxTreeDepth)
    {
      return std::unexpected(fmt::format("The tree is deeper than {} nodes", kMaxTreeDepth));
    }
    visits[found->second] = Visit::OnPath;
    path.push_back({found->second, 0});
  }
  return {};
}

std::string PrintTree(const TreeInstance& tree)
{
  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  doc.InsertEndChild(doc.NewDeclaration());
  tinyxml2::XMLElement* root = doc.NewElement("root");
  doc.InsertEndChild(root);
  root->SetAttribute("BRNCR_format", 3);
  SaveXMLParams params;
  params.add_uid = true;
  SaveTreeToXML(tree, root->InsertNewChildElement("BehaviorTree"), params);
  SaveModelsToXML(*tree.models_library, root->InsertNewChildElement("TreeNodesModel"));
  return PrintXML(doc, false);
}
}  // namespace

Expected<FlatBufferTree> RebuildFlatBufferTree(const Serialization::BehaviorTree& root)
{
  if (!root.nodes() || root.nodes()->size() == 0)
  {
    return std::unexpected("The log holds no tree nodes");
  }
  const NodeModelLibrary models = ReadModels(root);
  TreeInstance tree;
  tree.tree_name = "MainTree";
  tree.tree_fullpath = "MainTree";
  tree.models_library = std::make_shared<NodeModelLibrary>();
  FlatBufferTree result{{}, std::make_shared<std::vector<uint16_t>>()};
  std::unordered_map<uint16_t, std::size_t> index_of;
  for (const Serialization::TreeNode* stored : *root.nodes())
  {
    if (!index_of.emplace(stored->uid(), tree.nodes.size()).second)
    {
      return std::unexpected(fmt::format("The node uid {} is used twice", stored->uid()));
    }
    Expected<NodeInstance::Ptr> node = ReadNode(*stored, models);
    if (!node)
    {
      return std::unexpected(std::move(node.error()));
    }
    tree.models_library->emplace((*node)->model->name, (*node)->model);
    tree.nodes.push_back(std::move(*node));
    result.node_uids->push_back(stored->uid());
  }
  if (auto checked = CheckStructure(tree, index_of); !checked)
  {
    return std::unexpected(std::move(checked.error()));
  }
  result.xml = PrintTree(tree);
  return result;
}
}  // namespace vantu
