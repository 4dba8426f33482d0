/*
 * Checks how the port values of several trees are gathered into one completion list. Each test
 * step hands a tree to update() under its TreeID, then compares the set kept for that tree and the
 * merged list. publish() comes last, because it hands the merged list to the shared
 * PortsDictionary completer, where the test reads it back.
 */
#include <QStringListModel>

#include <gtest/gtest.h>

#include "editor/project_port_values.h"
#include "test_support.h"
#include "utils/ports_dictionary.h"

using test_support::makeModel;
using test_support::makeTree;

namespace
{
vantu::TreeInstance::Ptr treeWithValues(const std::vector<std::string>& values)
{
  const auto model = makeModel("Act", BT::NodeType::ACTION, {"a", "b", "c"});
  auto tree = makeTree("t", {model, model});
  // Values fill two nodes of three ports in turn, so value 4 lands on port 1 of node 1. A seventh
  // value would index past the nodes.
  for (std::size_t i = 0; i < values.size(); ++i)
  {
    tree->nodes[i / 3]->port_values[i % 3] = values[i];
  }
  return tree;
}

TEST(ProjectPortValues, OffersValidValuesOnce)
{
  ProjectPortValues values;
  const TreeID first{"/f.xml", "A"};
  const TreeID second{"/f.xml", "B"};
  values.update(first, treeWithValues({"{goal}", "{open", "", "line\nbreak", "literal", "close}"}).get());
  values.update(second, treeWithValues({"literal", "linebreak", "{=}", "zeta"}).get());

  EXPECT_EQ(values.values().at(first), (std::set<QString>{"line\nbreak", "literal", "{goal}"}));
  EXPECT_EQ(values.completionList(), (QStringList{"linebreak", "literal", "{goal}", "zeta", "{=}"}));

  // A recomputed tree replaces its own values; a missing one drops them.
  values.update(first, treeWithValues({"fresh"}).get());
  EXPECT_EQ(values.completionList(), (QStringList{"fresh", "linebreak", "literal", "zeta", "{=}"}));
  values.update(first, nullptr);
  EXPECT_FALSE(values.values().contains(first));

  values.publish();
  const auto* model = qobject_cast<QStringListModel*>(PortsDictionary::Instance().completerDictionary());
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->stringList(), (QStringList{"linebreak", "literal", "zeta", "{=}"}));
}
}  // namespace
