#include "graph_edit_fixture.h"

#include "widgets/node_widget.h"
#include "widgets/port_edit.h"

#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <vector>

namespace
{

class GraphEditingTest : public GraphEditTest
{
protected:
  static std::vector<QString> undoTexts(GraphModel& model)
  {
    std::vector<QString> texts;
    for (int i = 0; i < model.undoStack()->count(); ++i)
    {
      texts.push_back(model.undoStack()->command(i)->text());
    }
    return texts;
  }

  static std::vector<std::string> storedChildren(const vantu::TreeInstance& tree, const std::string& parent)
  {
    std::vector<std::string> names;
    for (const auto& node : tree.nodes)
    {
      if (node->instance_name == parent)
      {
        for (const auto& ref : node->children)
        {
          names.push_back(tree.find(ref)->instance_name);
        }
      }
    }
    return names;
  }
};

TEST_F(GraphEditingTest, AddNodeByModelName)
{
  auto model = load("Main");
  const std::size_t before = model->allNodeIds().size();
  QSignalSpy validity(model.get(), &GraphModel::treeValidityChanged);

  EXPECT_EQ(model->addNode(QStringLiteral("NoSuchModel")), BtGraphics::InvalidNodeId);
  EXPECT_EQ(model->allNodeIds().size(), before);
  EXPECT_EQ(validity.count(), 0);

  // An action starts with its model's defaults, unconnected, which makes the graph invalid.
  const NodeId action = model->addNode(QStringLiteral("Parallel"));
  const auto* info = model->getNodeInfo(action);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->instance->instance_name, "Parallel");
  EXPECT_EQ(info->instance->port_values, (std::vector<std::string>{"1", "-1"}));
  EXPECT_EQ(model->nodePosition(action), QPointF(0, 0));
  EXPECT_TRUE(model->allConnectionIds(action).empty());
  ASSERT_EQ(validity.count(), 1);
  EXPECT_FALSE(validity.at(0).at(0).toBool());

  // A sub-tree node owns its model: changing the library's model leaves it alone.
  const auto library = model->nodeModel("Sub");
  ASSERT_NE(library, nullptr);
  const NodeId sub = model->addNode(QStringLiteral("Sub"));
  const auto own = model->getNodeInfo(sub)->model();
  EXPECT_NE(own, library);
  EXPECT_EQ(own->name, "Sub");
  EXPECT_EQ(own->type, BT::NodeType::SUBTREE);
  library->ports.push_back({"later", BT::PortDirection::INPUT, "", "", ""});
  EXPECT_TRUE(own->ports.empty());
}

TEST_F(GraphEditingTest, InsertIntoAnEdgeWritesTheTreeBackOnce)
{
  auto model = load("Main");
  const NodeId inner = idOf(*model, "inner");
  const NodeId deep = idOf(*model, "deep");
  model->setNodePosition(deep, QPointF(400, 200));
  QTest::qWait(150);
  QSignalSpy written(model.get(), &GraphModel::treeUpdated);
  const int steps = model->undoStack()->count();

  model->insertNodeInConnection({inner, deep}, QStringLiteral("Inverter"));

  EXPECT_FALSE(model->connectionExists({inner, deep}));
  const auto parents = model->connections(deep, PortType::In);
  ASSERT_EQ(parents.size(), 1u);
  const NodeId inserted = parents.begin()->outNodeId;
  EXPECT_EQ(model->getNodeInfo(inserted)->model()->name, "Inverter");
  EXPECT_TRUE(model->connectionExists({inner, inserted}));
  EXPECT_EQ(model->nodePosition(inserted), QPointF(395, 195));
  EXPECT_EQ(written.count(), 1);
  EXPECT_EQ(model->undoStack()->count(), steps);
  const auto stored = storedTree("Main");
  EXPECT_EQ(storedChildren(*stored, "Inverter"), std::vector<std::string>{"deep"});
}

TEST_F(GraphEditingTest, InsertWithAnUnknownModelKeepsTheEdge)
{
  auto model = load("Main");
  const NodeId inner = idOf(*model, "inner");
  const NodeId deep = idOf(*model, "deep");
  const std::size_t before = model->allNodeIds().size();
  QSignalSpy deleted(model.get(), &GraphModel::connectionDeleted);

  model->insertNodeInConnection({inner, deep}, QStringLiteral("NoSuchModel"));

  EXPECT_TRUE(model->connectionExists({inner, deep}));
  EXPECT_EQ(model->allNodeIds().size(), before);
  EXPECT_EQ(deleted.count(), 0);
  EXPECT_TRUE(model->isTreeStateValid());
}

TEST_F(GraphEditingTest, ReplaceNodeModelKeepsIdPlaceAndEdgesOnlyWithinOneType)
{
  auto model = load("Main");
  const NodeId inner = idOf(*model, "inner");
  const QPointF position = model->nodePosition(inner);
  const auto edges = model->allConnectionIds(inner);
  const vantu::UID oldUid = model->getNodeInfo(inner)->uid();

  const struct
  {
    const char* modelName;
    bool replaced;
  } cases[] = {{"AlwaysSuccess", false}, {"NoSuchModel", false}, {"Fallback", true}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.modelName);
    EXPECT_EQ(model->replaceNodeModel(inner, c.modelName), c.replaced);
    const auto* info = model->getNodeInfo(inner);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->model()->name, c.replaced ? "Fallback" : "Sequence");
    EXPECT_EQ(info->uid() != oldUid, c.replaced);
    EXPECT_EQ(model->nodePosition(inner), position);
    EXPECT_EQ(model->allConnectionIds(inner), edges);
  }
  EXPECT_FALSE(model->replaceNodeModel(BtGraphics::InvalidNodeId, "Fallback"));
  EXPECT_TRUE(model->isTreeStateValid());
}

TEST_F(GraphEditingTest, HasNodesWithModelSeesExpansionsAndExactNames)
{
  auto model = load("Main");
  EXPECT_TRUE(model->hasNodesWithModel(QStringLiteral("Script")));
  EXPECT_FALSE(model->hasNodesWithModel(QStringLiteral("script")));
  // "Sleep" is used only inside the sub-tree.
  EXPECT_FALSE(model->hasNodesWithModel(QStringLiteral("Sleep")));
  model->onNodeExpanded(idOf(*model, "sub"));
  EXPECT_TRUE(model->hasNodesWithModel(QStringLiteral("Sleep")));
}

}  // namespace
