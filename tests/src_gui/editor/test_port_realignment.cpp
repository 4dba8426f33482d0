/*
 * Checks that a node's port values follow their ports by name when the port list changes, and when
 * two port lists count as equal. The node is built on the new model while its values are still in
 * the old order; RealignPortValues gets the former ports and rewrites the values to fit.
 */
#include <gtest/gtest.h>

#include "editor/port_realignment.h"
#include "test_support.h"

namespace
{
TEST(PortRealignment, ValuesFollowTheirPortsByName)
{
  // Names and values pair up by position: values[i] belongs to former[i], and expected[i] to
  // now[i].
  struct Case
  {
    const char* what;
    std::vector<std::string> former;
    std::vector<std::string> values;
    std::vector<std::string> now;
    std::vector<std::string> expected;
  };
  // With former ports a, b and the single value "1", the new order b, a gives "" for b, which
  // never had a value, and "1" for a. The result has one entry per current port, so "stray" is
  // dropped.
  const std::vector<Case> cases{
    {"port added", {"a", "b"}, {"1", "2"}, {"a", "b", "c"}, {"1", "2", ""}},
    {"port renamed", {"a", "b"}, {"1", "2"}, {"a", "x"}, {"1", ""}},
    {"port removed in between", {"a", "b", "c"}, {"1", "2", "3"}, {"a", "c"}, {"1", "3"}},
    {"fewer values than ports", {"a", "b"}, {"1"}, {"b", "a"}, {"", "1"}},
    {"more values than ports", {"a"}, {"1", "stray"}, {"a"}, {"1"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    vantu::NodeInstance node(test_support::makeModel("Sub", BT::NodeType::SUBTREE, c.now));
    node.port_values = c.values;
    RealignPortValues(node, test_support::makeModel("Sub", BT::NodeType::SUBTREE, c.former)->ports);
    EXPECT_EQ(node.port_values, c.expected);
  }
}

TEST(PortRealignment, PortListsCompareByNameAndDirection)
{
  const auto model = test_support::makeModel("Sub", BT::NodeType::SUBTREE, {"a", "b"});
  auto described = model->ports;
  described[0].description = "only a text";
  EXPECT_TRUE(SamePortList(model->ports, described));
  auto turned = model->ports;
  turned[1].direction = BT::PortDirection::REMAP;
  EXPECT_FALSE(SamePortList(model->ports, turned));
  // The same ports in another order count as different, which matters because values are stored by
  // position.
  EXPECT_FALSE(SamePortList(model->ports, {model->ports[1], model->ports[0]}));
  EXPECT_FALSE(SamePortList(model->ports, {model->ports[0]}));
}
}  // namespace
