/*
 * Round-trips a node's name, port values and attributes through a QJsonObject, writing with
 * NodeInternalData and reading back with LoadNodeInternalData. A load replaces what the target
 * node held instead of merging into it, and port values are matched by port name, so the data
 * still fits a model whose ports have changed. Several targets already hold data before the load,
 * so leftovers would show up in the comparisons.
 */
#include <gtest/gtest.h>

#include <QJsonObject>

#include "node_widget_fixture.h"
#include "widgets/node_internal_data.h"

using namespace node_widget_fixture;
using vantu::NodeAttribute;

namespace
{

vantu::NodeInstance::Ptr sampleNode()
{
  auto node = makeNode(makeModel("Move", BT::NodeType::SUBTREE, {{"goal"}, {"speed"}}), {"{goal}", "1.5\n"});
  node->instance_name = "move_to_goal";
  // An empty comment is still an entry in the map. The round trip has to tell it apart from an
  // attribute that is not set, such as pre_skipIf.
  node->attributes[NodeAttribute::comment] = "";
  node->attributes[NodeAttribute::pre_whileDo] = "busy";
  node->attributes[NodeAttribute::post_postScript] = "done := true";
  node->attributes[NodeAttribute::sub_autoremap] = "true";
  node->attributes[NodeAttribute::sub_fullpath] = "main/move";
  return node;
}

TEST(NodeInternalData, RoundTripKeepsNameValuesAndAttributes)
{
  const auto saved = sampleNode();
  const QJsonObject data = NodeInternalData(*saved);
  EXPECT_EQ(data.value("_description").toString(), "");
  EXPECT_TRUE(data.contains("_description"));
  EXPECT_EQ(data.value("_while").toString(), "busy");
  EXPECT_EQ(data.value("_ports").toObject().value("speed").toString(), "1.5\n");
  EXPECT_FALSE(data.contains("_skipIf"));

  auto loaded = makeNode(saved->model);
  // The data has no _skipIf, so this entry must be gone after the load for the attribute maps to
  // match.
  loaded->attributes[NodeAttribute::pre_skipIf] = "stale";
  LoadNodeInternalData(*loaded, data);
  EXPECT_EQ(loaded->instance_name, saved->instance_name);
  EXPECT_EQ(loaded->port_values, saved->port_values);
  EXPECT_EQ(loaded->attributes, saved->attributes);
}

TEST(NodeInternalData, MissingOrMistypedMembersReadAsEmpty)
{
  struct Case
  {
    const char* label;
    QJsonObject data;
    std::vector<std::string> values;
  };
  const Case cases[] = {
      {"empty object", QJsonObject{}, {"", ""}},
      {"ports not an object", QJsonObject{{"_name", "n"}, {"_ports", "goal"}}, {"", ""}},
      {"number value", QJsonObject{{"_ports", QJsonObject{{"goal", 5}, {"speed", "2"}}}}, {"", "2"}},
      {"unknown port", QJsonObject{{"_ports", QJsonObject{{"other", "x"}, {"goal", "{g}"}}}}, {"{g}", ""}},
  };
  for (const Case& c : cases)
  {
    // The node is filled before the load, so an empty expected value proves that the old one was
    // cleared. The number 5 is not converted to "5"; it reads as empty.
    auto node = sampleNode();
    LoadNodeInternalData(*node, c.data);
    EXPECT_EQ(node->port_values, c.values) << c.label;
    EXPECT_TRUE(node->attributes.empty()) << c.label;
    EXPECT_EQ(node->instance_name, c.data.contains("_name") ? "n" : "") << c.label;
  }

  auto node = sampleNode();
  // Presence and type count separately: the mistyped _description still creates a comment entry,
  // with empty text.
  LoadNodeInternalData(*node, QJsonObject{{"_name", 7}, {"_description", false}});
  EXPECT_EQ(node->instance_name, "");
  EXPECT_EQ(node->attributes, (std::map<NodeAttribute, std::string>{{NodeAttribute::comment, ""}}));
}

TEST(NodeInternalData, LoadsIntoAModelThatGainedOrLostPorts)
{
  const QJsonObject data = NodeInternalData(*sampleNode());

  auto gained = makeNode(makeModel("Move", BT::NodeType::SUBTREE, {{"goal"}, {"added"}, {"speed"}}));
  LoadNodeInternalData(*gained, data);
  EXPECT_EQ(gained->port_values, (std::vector<std::string>{"{goal}", "", "1.5\n"}));

  auto lost = makeNode(makeModel("Move", BT::NodeType::SUBTREE, {{"speed"}}));
  LoadNodeInternalData(*lost, data);
  EXPECT_EQ(lost->port_values, (std::vector<std::string>{"1.5\n"}));
}

TEST(NodeInternalData, PortsSharingANameShareOneMember)
{
  // Both values go to the member goal and the later one, "second", stays; loading then gives it to
  // both ports.
  auto node = makeNode(makeModel("Move", BT::NodeType::ACTION, {{"goal"}, {"goal"}}), {"first", "second"});
  const QJsonObject data = NodeInternalData(*node);
  EXPECT_EQ(data.value("_ports").toObject().size(), 1);
  LoadNodeInternalData(*node, data);
  EXPECT_EQ(node->port_values, (std::vector<std::string>{"second", "second"}));
}

}  // namespace
