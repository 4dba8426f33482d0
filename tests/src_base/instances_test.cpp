/*
 * Checks node and tree instances: how a node takes its name and port values from a model, how it
 * is moved to another model, how a tree finds and visits its nodes, and what its hash covers.
 * Children are linked by uid and by a pointer that can expire, and many checks turn on which of
 * the two still resolves. The tree keeps its hash as a stored value, so updateHash() has to run
 * after a change before hash is compared. The small helpers build models and links by hand,
 * without any XML or factory.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vantu2/node_instance.h"
#include "vantu2/tree_instance.h"

using vantu::NodeAttribute;
using vantu::NodeInstance;
using vantu::NodeModel;
using vantu::PortModel;
using vantu::TreeInstance;

namespace
{
NodeModel::Ptr Model(const std::string& name, BT::NodeType type, std::vector<PortModel> ports)
{
  auto model = std::make_shared<NodeModel>();
  model->name = name;
  model->type = type;
  model->ports = std::move(ports);
  return model;
}

PortModel In(const std::string& name, const std::string& def = "")
{
  return {name, BT::PortDirection::INPUT, def, "", ""};
}

// Ports of direction REMAP get the suffix "(R)", so one list of strings can check order, names and
// which ports were carried over as remaps.
std::vector<std::string> PortNames(const NodeModel& model)
{
  std::vector<std::string> names;
  for (const PortModel& p : model.ports)
  {
    names.push_back(p.name + (p.direction == BT::PortDirection::REMAP ? "(R)" : ""));
  }
  return names;
}

// The child receives only the parent's uid and its parent pointer stays unset, while the parent
// records both the uid and the pointer of the child.
void Link(const NodeInstance::Ptr& parent, const NodeInstance::Ptr& child)
{
  child->parent.uid = parent->uid;
  parent->children.push_back({child->uid, child});
}

// root(Sequence) -> a, b(Inverter) -> c
struct SmallTree
{
  TreeInstance tree;
  NodeInstance::Ptr root, a, b, c;

  SmallTree()
  {
    // Nodes a and c share the model "Act", so an edit made through a->model reaches both.
    const auto seq = Model("Sequence", BT::NodeType::CONTROL, {});
    const auto act = Model("Act", BT::NodeType::ACTION, {In("x", "1")});
    const auto inv = Model("Inverter", BT::NodeType::DECORATOR, {});
    root = std::make_shared<NodeInstance>(seq);
    a = std::make_shared<NodeInstance>(act);
    b = std::make_shared<NodeInstance>(inv);
    c = std::make_shared<NodeInstance>(act);
    Link(root, a);
    Link(root, b);
    Link(b, c);
    tree.tree_name = "Main";
    // The nodes are stored root first and in pre-order, so index 2 is b. A test below erases b by
    // that position.
    tree.nodes = {root, a, b, c};
  }
};

std::vector<vantu::UID> Visit(const TreeInstance& tree)
{
  std::vector<vantu::UID> order;
  tree.forEachNode([&order](const NodeInstance::Ptr& node) { order.push_back(node->uid); });
  return order;
}
}  // namespace

TEST(NodeAttribute, NamesAndKinds)
{
  // The list follows the enum's numeric order, since the loop requires the value of the entry at
  // index i to be i. Indices 1 to 4 are preconditions, 5 to 8 are postconditions, and 0, 9 and 10
  // are neither.
  const std::vector<std::string> names = {"_description", "_skipIf",    "_successIf", "_failureIf",
                                          "_while",       "_onSuccess", "_onFailure", "_onHalted",
                                          "_post",        "_autoremap", "_fullpath"};
  const auto& all = vantu::AllNodeAttributes();
  ASSERT_EQ(all.size(), names.size());
  for (std::size_t i = 0; i < all.size(); ++i)
  {
    EXPECT_EQ(static_cast<std::size_t>(all[i]), i);
    EXPECT_EQ(vantu::toStr(all[i]), names[i]);
    EXPECT_EQ(vantu::IsPrecondition(all[i]), i >= 1 && i <= 4) << i;
    EXPECT_EQ(vantu::IsPostcondition(all[i]), i >= 5 && i <= 8) << i;
  }
  // Values outside the attributes, on either side, give a null pointer and no text, so callers
  // must check before they build a string from it.
  EXPECT_EQ(vantu::toStr(NodeAttribute::COUNT), nullptr);
  EXPECT_EQ(vantu::toStr(static_cast<NodeAttribute>(-1)), nullptr);
  // Repeated calls return the same container, so references to it can be kept.
  EXPECT_EQ(&vantu::AllNodeAttributes(), &all);
}

TEST(NodeInstance, StartsFromModel)
{
  const auto model = Model("MoveTo", BT::NodeType::ACTION, {In("goal", "0;0"), In("speed")});
  const NodeInstance node(model);
  EXPECT_EQ(node.instance_name, "MoveTo");
  EXPECT_EQ(node.model, model);
  // There is one value per model port, in port order, filled from the port's default: "0;0" for
  // goal and an empty string for speed.
  EXPECT_EQ(node.port_values, (std::vector<std::string>{"0;0", ""}));
  EXPECT_EQ(node.state, BT::NodeStatus::IDLE);
  // This is the largest 32-bit unsigned value and marks a node without a parent.
  EXPECT_EQ(node.parent.uid, 4294967295u);
  EXPECT_TRUE(node.parent.ptr.expired());
  EXPECT_TRUE(node.children.empty());
  EXPECT_TRUE(node.attributes.empty());
  // Uids come from a running counter, so the next instance built gets the next number. Creating
  // another node between the two would break this check.
  EXPECT_EQ(NodeInstance(model).uid, node.uid + 1);
}

TEST(NodeInstance, UpdateModelKeepsValuesByName)
{
  const auto oldModel = Model("Old", BT::NodeType::ACTION, {In("a"), In("b")});
  const auto plain = Model("New", BT::NodeType::ACTION, {In("b"), In("c", "x")});
  const auto sub = Model("Sub", BT::NodeType::SUBTREE, {In("b"), In("c", "x")});
  sub->icon_name = "sub-icon";

  struct Case
  {
    NodeModel::Ptr target;
    std::string renamedTo;  // empty: never renamed
    std::string expectedName;
    std::vector<std::string> values;
    std::vector<std::string> ports;
  };
  // The old node holds a=1 and b=2. Port b exists in both models and keeps "2", and c is new and
  // takes its default "x". Port a is dropped for an action, but a subtree keeps it as a remap port
  // at the end with its value "1". The instance name follows the model unless the node had been
  // renamed.
  const std::vector<Case> cases = {
    {plain, "", "New", {"2", "x"}, {"b", "c"}},
    {plain, "mine", "mine", {"2", "x"}, {"b", "c"}},
    {sub, "", "Sub", {"2", "x", "1"}, {"b", "c", "a(R)"}},
    {sub, "mine", "mine", {"2", "x", "1"}, {"b", "c", "a(R)"}},
  };
  for (const Case& c : cases)
  {
    NodeInstance node(oldModel);
    node.port_values = {"1", "2"};
    if (!c.renamedTo.empty())
    {
      node.instance_name = c.renamedTo;
    }
    node.updateModel(c.target);
    EXPECT_EQ(node.instance_name, c.expectedName);
    EXPECT_EQ(node.port_values, c.values);
    EXPECT_EQ(PortNames(*node.model), c.ports);
  }
  EXPECT_EQ(PortNames(*sub), (std::vector<std::string>{"b", "c"})) << "the shared model is untouched";
}

TEST(NodeInstance, SubTreeRebindKeepsPreviousModelTraitsAndPortOrder)
{
  // The old ports are deliberately out of alphabetical order, so the checks can tell original
  // order from sorted order.
  auto oldModel = Model("Old", BT::NodeType::SUBTREE, {In("d"), In("a"), In("c"), In("b")});
  oldModel->icon_name = "old-icon";
  oldModel->num_children = {0, 1};
  oldModel->options = NodeModel::SubtreePlus;
  const auto sub = Model("Sub", BT::NodeType::SUBTREE, {In("c")});
  sub->icon_name = "sub-icon";

  NodeInstance node(oldModel);
  node.port_values = {"4", "1", "3", "2"};
  node.updateModel(sub);
  // The node ends up with a model of its own, since the carried-over remap ports must not appear
  // in the shared one.
  EXPECT_NE(node.model, sub);
  EXPECT_EQ(node.model->name, "Sub");
  // The name comes from the new model, while icon, child range and options stay those of the old
  // subtree model.
  EXPECT_EQ(node.model->icon_name, "old-icon");
  EXPECT_EQ(node.model->num_children, (vantu::Range{0, 1}));
  EXPECT_EQ(node.model->options, NodeModel::SubtreePlus);
  EXPECT_EQ(PortNames(*node.model), (std::vector<std::string>{"c", "d(R)", "a(R)", "b(R)"}));
  // Values move with their ports. From d=4, a=1, c=3, b=2 the new model's c comes first with "3",
  // followed by the leftovers d, a and b in their old order with "4", "1" and "2".
  EXPECT_EQ(node.port_values, (std::vector<std::string>{"3", "4", "1", "2"}));

  // A second rebind to the same model changes nothing: the remaps are carried over as they are.
  const auto before = vantu::GetHash(node, false);
  node.updateModel(sub);
  EXPECT_EQ(PortNames(*node.model), (std::vector<std::string>{"c", "d(R)", "a(R)", "b(R)"}));
  EXPECT_EQ(vantu::GetHash(node, false), before);
}

TEST(TreeInstance, FindByPointerThenByUid)
{
  SmallTree t;
  EXPECT_EQ(t.tree.find({t.c->uid, t.c}), t.c);
  // With no pointer given, the uid alone finds the node, and an unknown uid gives null.
  EXPECT_EQ(t.tree.find({t.b->uid, {}}), t.b);
  EXPECT_EQ(t.tree.find({424242, {}}), nullptr);
  // A live pointer wins even when it is not in this tree.
  const auto stranger = std::make_shared<NodeInstance>(t.a->model);
  EXPECT_EQ(t.tree.find({t.a->uid, stranger}), stranger);
  EXPECT_EQ(t.tree.root(), t.root);
}

TEST(TreeInstance, ForEachNodeIsPreOrderAndSkipsUnresolvable)
{
  SmallTree t;
  EXPECT_EQ(Visit(t.tree), (std::vector<vantu::UID>{t.root->uid, t.a->uid, t.b->uid, t.c->uid}));

  // Resolved by uid when the pointer is gone.
  t.root->children[1].ptr.reset();
  EXPECT_EQ(Visit(t.tree), (std::vector<vantu::UID>{t.root->uid, t.a->uid, t.b->uid, t.c->uid}));

  // A node missing from the tree is skipped with its subtree.
  t.tree.nodes.erase(t.tree.nodes.begin() + 2);
  t.b.reset();
  // Node c is still stored in the tree, but the walk follows child links from the root and c hangs
  // only below b, so it is not reached.
  EXPECT_EQ(Visit(t.tree), (std::vector<vantu::UID>{t.root->uid, t.a->uid}));
}

TEST(TreeInstance, EmptyTreeIsSafe)
{
  TreeInstance tree;
  tree.tree_name = "Empty";
  EXPECT_EQ(tree.root(), nullptr);
  EXPECT_TRUE(Visit(tree).empty());
  // Hashing must cope with a null root. The name still counts, so two empty trees with different
  // names differ.
  tree.updateHash();
  const auto emptyHash = tree.hash;
  tree.tree_name = "Other";
  tree.updateHash();
  EXPECT_NE(tree.hash, emptyHash);
}

TEST(TreeInstance, HashTracksContentNotIdentity)
{
  struct Case
  {
    const char* what;
    std::function<void(SmallTree&)> change;
    bool changesHash;
  };
  // Changes to what a node does, shows or is called alter the hash, as does the order of children.
  // Identity and bookkeeping do not: after c's uid is set to 7 the link from b still reaches c
  // through its live pointer, and the result is the same. A model counts through its port
  // descriptions but not through its icon.
  const std::vector<Case> cases = {
    {"status", [](SmallTree& t) { t.c->state = BT::NodeStatus::RUNNING; }, true},
    {"port value", [](SmallTree& t) { t.c->port_values[0] = "2"; }, true},
    {"attribute", [](SmallTree& t) { t.a->attributes[NodeAttribute::comment] = "hi"; }, true},
    {"instance name", [](SmallTree& t) { t.b->instance_name = "Not"; }, true},
    {"tree name", [](SmallTree& t) { t.tree.tree_name = "Other"; }, true},
    {"child order", [](SmallTree& t) { std::swap(t.root->children[0], t.root->children[1]); }, true},
    {"model port description", [](SmallTree& t) { t.a->model->ports[0].description = "d"; }, true},
    {"fullpath", [](SmallTree& t) { t.tree.tree_fullpath = "a/b"; }, false},
    {"uid", [](SmallTree& t) { t.c->uid = 7; }, false},
    {"parent", [](SmallTree& t) { t.a->parent.uid = 9; }, false},
    {"model icon", [](SmallTree& t) { t.a->model->icon_name = "icon"; }, false},
    {"library", [](SmallTree& t) { t.tree.models_library = std::make_shared<vantu::NodeModelLibrary>(); }, false},
  };
  for (const Case& c : cases)
  {
    // A new tree is built for every case because the changes also write into the shared models.
    SmallTree t;
    t.tree.updateHash();
    const auto before = t.tree.hash;
    EXPECT_NE(before, 0u);
    c.change(t);
    t.tree.updateHash();
    EXPECT_EQ(t.tree.hash != before, c.changesHash) << c.what;
  }

  // The attribute's kind counts, not only its text.
  SmallTree x, y;
  // The two trees differ in their uids, which the hash ignores, and otherwise match, so the
  // attribute's kind is the only possible cause of a difference.
  x.a->attributes[NodeAttribute::pre_skipIf] = "cond";
  y.a->attributes[NodeAttribute::pre_whileDo] = "cond";
  EXPECT_NE(vantu::GetHash(*x.a, false), vantu::GetHash(*y.a, false));
}

TEST(TreeInstance, NodeHashRecursesOnlyThroughLivePointers)
{
  SmallTree t;
  const auto shallow = vantu::GetHash(*t.b, false);
  const auto deep = vantu::GetHash(*t.b, true);
  EXPECT_NE(shallow, deep);
  // GetHash() receives a node without its tree and so cannot look a child up by uid, as
  // forEachNode() does. Once the pointer is gone, the deep hash equals the shallow one.
  t.b->children[0].ptr.reset();
  EXPECT_EQ(vantu::GetHash(*t.b, true), shallow);
}
