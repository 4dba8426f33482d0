/*
 * Pins down the basic vocabulary of the node library: the texts of enum values, the order of
 * ports, and the two ways of comparing node models, isSame and GetHash. MoveModel() supplies a
 * filled model, and the comparison tests change one thing in a fresh copy for each table row. The
 * two comparisons do not look at the same fields, so a change to a model's fields has to be
 * weighed against both tables. The last tests cover copying, option bits and the making of
 * sub-tree models.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "vantu2/core.h"

using vantu::NodeModel;
using vantu::PortModel;

namespace
{
// toStr returns a null pointer for values without a name. Building a std::string from null is
// undefined, so it becomes a visible marker first.
std::string Text(const char* text)
{
  return text ? text : "<null>";
}

// The two ports differ in every field, so swapping them or changing one of them cannot go
// unnoticed by accident.
NodeModel MoveModel()
{
  NodeModel model;
  model.name = "MoveTo";
  model.icon_name = "arrow";
  model.type = BT::NodeType::ACTION;
  model.num_children = {0, 0};
  model.ports = {{"goal", BT::PortDirection::INPUT, "0;0", "Pose", "where to go"},
                 {"result", BT::PortDirection::OUTPUT, "", "int", ""}};
  return model;
}
}  // namespace

TEST(BasicTypes, StatusTextsIncludingGaps)
{
  // The named idle values are 10 plus the status before them, as in 12 for SUCCESS. SKIPPED has no
  // such name, so 14 gives null like the gap from 5 to 10.
  const std::vector<std::pair<int, std::string>> cases = {
    {0, "IDLE"}, {1, "RUNNING"}, {2, "SUCCESS"}, {3, "FAILURE"}, {4, "SKIPPED"},
    {5, "<null>"}, {10, "<null>"}, {11, "IDLE_FROM_RUNNING"}, {12, "IDLE_FROM_SUCCESS"},
    {13, "IDLE_FROM_FAILURE"}, {14, "<null>"}, {-1, "<null>"}};
  for (const auto& [value, text] : cases)
  {
    EXPECT_EQ(Text(BT::toStr(static_cast<BT::NodeStatus>(value))), text) << value;
  }
}

TEST(BasicTypes, TypeAndDirectionTexts)
{
  // The position in the list is the enum value. The last item lies one past the final enumerator
  // and must give null.
  const std::vector<std::string> types = {"Undefined", "Action", "Condition", "Control", "Decorator", "SubTree",
                                          "<null>"};
  for (int i = 0; i < static_cast<int>(types.size()); ++i)
  {
    EXPECT_EQ(Text(BT::toStr(static_cast<BT::NodeType>(i))), types[i]) << i;
  }
  const std::vector<std::string> directions = {"Input", "Output", "InOut", "Remapping", "<null>"};
  for (int i = 0; i < static_cast<int>(directions.size()); ++i)
  {
    EXPECT_EQ(Text(BT::toStr(static_cast<BT::PortDirection>(i))), directions[i]) << i;
  }
}

// Text that is not accepted must leave the target as it was. That includes IDLE_FROM_RUNNING,
// although toStr produces it, as well as other letter case and trailing spaces.
TEST(BasicTypes, FromStringAcceptsOnlyExactBasicStatuses)
{
  const std::vector<std::pair<std::string, BT::NodeStatus>> cases = {
    {"IDLE", BT::NodeStatus::IDLE},
    {"RUNNING", BT::NodeStatus::RUNNING},
    {"SUCCESS", BT::NodeStatus::SUCCESS},
    {"FAILURE", BT::NodeStatus::FAILURE},
    {"SKIPPED", BT::NodeStatus::SKIPPED},
    {"IDLE_FROM_RUNNING", BT::NodeStatus::IDLE_FROM_FAILURE},
    {"running", BT::NodeStatus::IDLE_FROM_FAILURE},
    {"", BT::NodeStatus::IDLE_FROM_FAILURE},
    {"SUCCESS ", BT::NodeStatus::IDLE_FROM_FAILURE},
  };
  for (const auto& [text, expected] : cases)
  {
    // This start value is none of the five accepted results, so finding it afterwards shows that
    // nothing was written.
    BT::NodeStatus status = BT::NodeStatus::IDLE_FROM_FAILURE;
    BT::fromString(text, status);
    EXPECT_EQ(status, expected) << text;
  }
}

TEST(BasicTypes, FormatStartsAtFourAndRangeBoundIsInt32Max)
{
  // The format is read without being set first, so this relies on earlier tests in the process
  // having left it at its initial value.
  EXPECT_EQ(vantu::BTFormat, BT::BRNCR_4);
  EXPECT_EQ(vantu::Range::Unbounded, 2147483647);
}

TEST(PortModel, SortsByDirectionThenName)
{
  std::vector<PortModel> ports = {{"b", BT::PortDirection::REMAP},  {"z", BT::PortDirection::INPUT},
                                  {"a", BT::PortDirection::INOUT},  {"B", BT::PortDirection::OUTPUT},
                                  {"a", BT::PortDirection::OUTPUT}, {"a", BT::PortDirection::INPUT}};
  // Direction sorts by enum value, not by its text, which puts Input first and Remapping last.
  // Names compare by character code, so "B" (66) comes before "a" (97).
  std::sort(ports.begin(), ports.end());
  std::vector<std::string> order;
  for (const PortModel& p : ports)
  {
    order.push_back(std::string(BT::toStr(p.direction)) + ":" + p.name);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Input:a", "Input:z", "Output:B", "Output:a", "InOut:a",
                                             "Remapping:b"}));
  // Type, default and description take no part in the order. Ports that agree in direction and
  // name are equivalent, so neither is less.
  const PortModel x{"a", BT::PortDirection::INPUT, "1", "int", "d1"};
  const PortModel y{"a", BT::PortDirection::INPUT, "2", "bool", "d2"};
  EXPECT_FALSE(x < y);
  EXPECT_FALSE(y < x);
}

TEST(NodeModel, ValueInitialisedIsEmpty)
{
  const NodeModel model{};
  EXPECT_TRUE(model.name.empty());
  EXPECT_EQ(model.type, BT::NodeType::UNDEFINED);
  EXPECT_EQ(model.num_children, (vantu::Range{0, 0}));
  EXPECT_TRUE(model.ports.empty());
  EXPECT_EQ(model.options, NodeModel::NoOption);
}

TEST(NodeModel, IsSameComparesOnlyIdentityFields)
{
  struct Case
  {
    const char* what;
    std::function<void(NodeModel&)> change;
    bool same;
  };
  // The rows marked true list what isSame ignores: icon, options and port descriptions. Port order
  // counts, so the same ports swapped make a different model.
  const std::vector<Case> cases = {
    {"icon", [](NodeModel& m) { m.icon_name = "other"; }, true},
    {"options", [](NodeModel& m) { m.options = NodeModel::Builtin | NodeModel::Editable; }, true},
    {"port description", [](NodeModel& m) { m.ports[0].description = "changed"; }, true},
    {"name", [](NodeModel& m) { m.name = "MoveFast"; }, false},
    {"type", [](NodeModel& m) { m.type = BT::NodeType::CONDITION; }, false},
    {"min children", [](NodeModel& m) { m.num_children.min = 1; }, false},
    {"max children", [](NodeModel& m) { m.num_children.max = 1; }, false},
    {"port name", [](NodeModel& m) { m.ports[1].name = "res"; }, false},
    {"port type", [](NodeModel& m) { m.ports[0].type_id = "string"; }, false},
    {"port direction", [](NodeModel& m) { m.ports[0].direction = BT::PortDirection::INOUT; }, false},
    {"port default", [](NodeModel& m) { m.ports[0].default_value = "1;1"; }, false},
    {"port order", [](NodeModel& m) { std::swap(m.ports[0], m.ports[1]); }, false},
    {"port count", [](NodeModel& m) { m.ports.pop_back(); }, false},
  };
  const NodeModel base = MoveModel();
  for (const Case& c : cases)
  {
    NodeModel other = base;
    c.change(other);
    // Checked from both sides, because the result must not depend on which model is asked.
    EXPECT_EQ(base.isSame(other), c.same) << c.what;
    EXPECT_EQ(other.isSame(base), c.same) << c.what;
  }
}

TEST(NodeModel, HashFollowsContributingFieldsOnly)
{
  struct Case
  {
    const char* what;
    std::function<void(NodeModel&)> change;
    bool sameHash;
  };
  // Unlike isSame, the hash takes in port descriptions. Two models can therefore be the same by
  // isSame and still hash differently, so unequal hashes do not prove that isSame is false.
  const std::vector<Case> cases = {
    {"icon", [](NodeModel& m) { m.icon_name = "other"; }, true},
    {"options", [](NodeModel& m) { m.setOption(NodeModel::Editable, true); }, true},
    {"port description", [](NodeModel& m) { m.ports[0].description = "changed"; }, false},
    {"name", [](NodeModel& m) { m.name = "MoveFast"; }, false},
    {"type", [](NodeModel& m) { m.type = BT::NodeType::CONDITION; }, false},
    {"min/max swapped meaning", [](NodeModel& m) { m.num_children = {0, 1}; }, false},
    {"port order", [](NodeModel& m) { std::swap(m.ports[0], m.ports[1]); }, false},
    {"port type", [](NodeModel& m) { m.ports[1].type_id = "double"; }, false},
  };
  const NodeModel base = MoveModel();
  for (const Case& c : cases)
  {
    NodeModel other = base;
    c.change(other);
    EXPECT_EQ(vantu::GetHash(base) == vantu::GetHash(other), c.sameHash) << c.what;
  }
  // Port fields must not be interchangeable: swapping two texts changes the hash.
  PortModel p{"x", BT::PortDirection::INPUT, "y", "", ""};
  // Name and default value trade places compared with p, while direction, type and description
  // stay equal.
  PortModel q{"y", BT::PortDirection::INPUT, "x", "", ""};
  EXPECT_NE(vantu::GetHash(p), vantu::GetHash(q));
}

TEST(NodeModel, HashOfEmptyModelMatchesCombiningRule)
{
  // Empty texts hash to std::hash<std::string>{}(""), integers to their value.
  std::size_t seed = 0;
  // The old seed enters shifted both ways, so the result depends on the order of the calls as well
  // as on their values.
  auto mix = [&seed](std::uint64_t h) { seed ^= h + 0x9e3779b9ULL + (seed << 6) + (seed >> 2); };
  // The order is name, minimum, maximum, type, and a model without ports adds nothing after that.
  // CONTROL has the value 3.
  mix(std::hash<std::string>{}("Root"));
  mix(0);
  mix(static_cast<std::uint64_t>(-1));  // a negative bound is sign-extended
  mix(3);
  NodeModel model;
  model.name = "Root";
  model.num_children = {0, -1};
  model.type = BT::NodeType::CONTROL;
  EXPECT_EQ(vantu::GetHash(model), seed);
}

TEST(NodeModel, CopyFromKeepsOwnIcon)
{
  const NodeModel source = MoveModel();
  NodeModel target;
  target.icon_name = "mine";
  target.copyFrom(source);
  // The icon is the one field kept. It is not hashed either, so the hashes below still agree.
  EXPECT_EQ(target.icon_name, "mine");
  EXPECT_TRUE(target.isSame(source));
  EXPECT_EQ(target.options, source.options);
  EXPECT_EQ(target.ports[0].description, "where to go");
  EXPECT_EQ(vantu::GetHash(target), vantu::GetHash(source));
}

TEST(NodeModel, OptionsAreBitFlags)
{
  NodeModel model;
  model.setOption(NodeModel::Builtin | NodeModel::SubtreePlus, true);
  EXPECT_TRUE(model.hasOption(NodeModel::Builtin));
  EXPECT_TRUE(model.hasOption(NodeModel::SubtreePlus));
  EXPECT_FALSE(model.hasOption(NodeModel::Editable));
  // A mask of several bits asks whether at least one is set: Editable is not, SubtreePlus is, so
  // the answer is true. NoOption has no bits and therefore gives false.
  EXPECT_TRUE(model.hasOption(NodeModel::Editable | NodeModel::SubtreePlus));
  model.setOption(NodeModel::Builtin, false);
  EXPECT_EQ(model.options, NodeModel::SubtreePlus);
  EXPECT_FALSE(model.hasOption(NodeModel::NoOption));
}

TEST(NodeModel, CreateSubTreeModel)
{
  // Without a base, the new model has no ports and is Editable.
  const auto bare = vantu::createSubTreeModel("T", nullptr);
  EXPECT_EQ(bare->name, "T");
  EXPECT_EQ(bare->type, BT::NodeType::SUBTREE);
  EXPECT_EQ(bare->num_children, (vantu::Range{0, 0}));
  EXPECT_TRUE(bare->ports.empty());
  EXPECT_EQ(bare->options, NodeModel::Editable);

  auto base = std::make_shared<NodeModel>(MoveModel());
  base->type = BT::NodeType::SUBTREE;
  base->num_children = {0, 1};
  base->options = NodeModel::Builtin;
  // From the base come ports and options. The name is the given one, the icon "arrow" is not taken
  // over, and the child range goes from {0, 1} back to {0, 0}.
  const auto derived = vantu::createSubTreeModel("Other", base);
  EXPECT_EQ(derived->name, "Other");
  EXPECT_TRUE(derived->icon_name.empty());
  EXPECT_EQ(derived->num_children, (vantu::Range{0, 0}));
  EXPECT_EQ(derived->options, NodeModel::Builtin);
  ASSERT_EQ(derived->ports.size(), 2u);
  EXPECT_EQ(derived->ports[0].name, "goal");
  // Emptying the derived ports shows that they were copied and are not shared with the base.
  derived->ports.clear();
  EXPECT_EQ(base->ports.size(), 2u) << "the base keeps its own ports";
}
