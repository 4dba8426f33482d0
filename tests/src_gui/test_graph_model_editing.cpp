/*
 * Edits are driven through GraphModel's public calls on a canvas loaded from the fixture's tree
 * "Main", and the effect is read back from the graph, the undo stack or the stored tree. A test
 * loads its own model, finds nodes by instance name with idOf, and takes its counts and spies
 * before the edit, so that the checks see the difference the edit makes. Refused edits are tested
 * beside accepted ones and must leave the node count or the edges as they were.
 */
#include "graph_lookups.h"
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
    return test_support::storedChildNames(tree, parent);
  }
};

TEST_F(GraphEditingTest, AddNodeByModelName)
{
  auto model = load("Main");
  const std::size_t before = model->allNodeIds().size();
  // The spy is attached after loading, so signals sent while the tree is built are not counted.
  QSignalSpy validity(model.get(), &GraphModel::treeValidityChanged);

  EXPECT_EQ(model->addNode(QStringLiteral("NoSuchModel")), BtGraphics::InvalidNodeId);
  EXPECT_EQ(model->allNodeIds().size(), before);
  EXPECT_EQ(validity.count(), 0);

  // An action starts with its model's defaults, unconnected, which makes the graph invalid.
  const NodeId action = model->addNode(QStringLiteral("Parallel"));
  const auto* info = model->getNodeInfo(action);
  // Stops the test on null, because the lines below dereference the pointer.
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->instance->instance_name, "Parallel");
  EXPECT_EQ(info->instance->port_values, (std::vector<std::string>{"1", "-1"}));
  EXPECT_EQ(model->nodePosition(action), QPointF(0, 0));
  EXPECT_TRUE(model->allConnectionIds(action).empty());
  // The count covers both addNode calls: the refused one added nothing, and the accepted one
  // reported a single change whose argument, the new validity, is false.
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
  // The port is pushed into the library's object in place. Had the node kept a pointer to that
  // same object, its own port list would now hold "later" too.
  library->ports.push_back({"later", BT::PortDirection::INPUT, "", "", ""});
  EXPECT_TRUE(own->ports.empty());
}

TEST_F(GraphEditingTest, DropNodeOutcomesAndTheirUndoSteps)
{
  auto model = load("Main");
  const NodeId top = idOf(*model, "top");
  const NodeId inv = idOf(*model, "inv");

  // The cases run on one model, so nodes dropped by earlier rows are still there for later ones. A
  // parent that cannot take another child does not block the drop: the node for "inv" is created
  // but stays unconnected. Just the unknown model creates nothing.
  const struct
  {
    const char* label;
    const char* modelName;
    NodeId parent;
    bool created;
    bool connected;
  } cases[] = {
      {"no parent", "AlwaysSuccess", BtGraphics::InvalidNodeId, true, false},
      {"control parent", "AlwaysFailure", top, true, true},
      {"full decorator", "AlwaysFailure", inv, true, false},
      {"unknown model", "NoSuchModel", top, false, false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.label);
    const int steps = model->undoStack()->count();
    // This has to be a copy of the ids, since the new node is found below as the id missing from
    // it.
    const auto before = model->allNodeIds();
    model->dropNode(QString::fromLatin1(c.modelName), QPointF(300, 40), c.parent);
    std::vector<NodeId> added;
    for (const NodeId id : model->allNodeIds())
    {
      if (!before.contains(id))
      {
        added.push_back(id);
      }
    }
    // Must hold before added.front() is used, which is undefined on an empty vector.
    ASSERT_EQ(added.size(), c.created ? 1u : 0u);
    ASSERT_EQ(model->undoStack()->count(), steps + (c.created ? 1 : 0));
    if (!c.created)
    {
      continue;
    }
    // Commands are indexed from zero, so the old count is the index of the step just pushed: with
    // 2 steps before the drop, the new one is command(2).
    EXPECT_EQ(model->undoStack()->command(steps)->text(), QStringLiteral("Add node"));
    EXPECT_EQ(model->nodePosition(added.front()), QPointF(300, 40));
    EXPECT_EQ(model->connectionExists({c.parent, added.front()}), c.connected);
  }
  // Two nodes were left without a parent.
  EXPECT_FALSE(model->isTreeStateValid());

  // With the stack disabled, dropping a valid model on a valid parent must not lengthen the
  // history.
  model->setUndoStackEnabled(false);
  const int steps = model->undoStack()->count();
  model->dropNode(QStringLiteral("AlwaysSuccess"), QPointF(), top);
  EXPECT_EQ(model->undoStack()->count(), steps);
}

TEST_F(GraphEditingTest, InsertIntoAnEdgeWritesTheTreeBackOnce)
{
  auto model = load("Main");
  const NodeId inner = idOf(*model, "inner");
  const NodeId deep = idOf(*model, "deep");
  model->setNodePosition(deep, QPointF(400, 200));
  // Runs the event loop for 150 ms, so that work queued by loading and by the move, if due in that
  // time, finishes before the spy is attached and the steps are counted. Otherwise it could be
  // taken for an effect of the insertion.
  QTest::qWait(150);
  QSignalSpy written(model.get(), &GraphModel::treeUpdated);
  const int steps = model->undoStack()->count();

  model->insertNodeInConnection({inner, deep}, QStringLiteral("Inverter"));

  EXPECT_FALSE(model->connectionExists({inner, deep}));
  // A connection names the parent first and the child second, so the inserted node is the
  // outNodeId of the single edge entering "deep". The size check has to come before begin() is
  // dereferenced.
  const auto parents = model->connections(deep, PortType::In);
  ASSERT_EQ(parents.size(), 1u);
  const NodeId inserted = parents.begin()->outNodeId;
  EXPECT_EQ(model->getNodeInfo(inserted)->model()->name, "Inverter");
  EXPECT_TRUE(model->connectionExists({inner, inserted}));
  // The new node is placed by its child: "deep" stands at (400, 200), and 5 less on both axes
  // gives (395, 195).
  EXPECT_EQ(model->nodePosition(inserted), QPointF(395, 195));
  // One edge goes and two appear, yet the tree may be written back just once, not once per edge.
  EXPECT_EQ(written.count(), 1);
  EXPECT_EQ(model->undoStack()->count(), steps);
  // Reads the stored tree instead of the canvas, which shows that the new parent was really
  // written back.
  const auto stored = storedTree("Main");
  EXPECT_EQ(storedChildren(*stored, "Inverter"), std::vector<std::string>{"deep"});
}

TEST_F(GraphEditingTest, InsertWithAnUnknownModelKeepsTheEdge)
{
  auto model = load("Main");
  const NodeId inner = idOf(*model, "inner");
  const NodeId deep = idOf(*model, "deep");
  const std::size_t before = model->allNodeIds().size();
  // Watching for deletions rules out an edge that is removed and then made again, which the check
  // on connectionExists alone would miss.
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

  // "inner" starts as a Sequence. AlwaysSuccess is refused for being of another node type,
  // NoSuchModel for being unknown, and Fallback is accepted as another control node. The accepted
  // row must stay last, because the refused rows expect the name to be "Sequence" still.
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
    // A replacement keeps the NodeId but brings a new uid, so a uid remembered from before the
    // call no longer finds this node.
    EXPECT_EQ(info->uid() != oldUid, c.replaced);
    EXPECT_EQ(model->nodePosition(inner), position);
    EXPECT_EQ(model->allConnectionIds(inner), edges);
  }
  EXPECT_FALSE(model->replaceNodeModel(BtGraphics::InvalidNodeId, "Fallback"));
  EXPECT_TRUE(model->isTreeStateValid());
}

TEST_F(GraphEditingTest, EditedModelReachesEveryNodeWithoutAnUndoStep)
{
  auto model = load("Main");
  const int steps = model->undoStack()->count();
  // Works on a copy, so the nodes on the canvas keep their old model, without the extra port,
  // until editNodesWithModel hands them the new one.
  auto changed = std::make_shared<vantu::NodeModel>(*model->nodeModel("Script"));
  changed->ports.push_back({"extra", BT::PortDirection::INPUT, "7", "int", ""});
  // As the data facade does before it tells the canvases.
  (*model->modelLibrary())["Script"] = changed;

  model->editNodesWithModel(QStringLiteral("Script"), changed);

  for (const char* name : {"writer", "lonely"})
  {
    SCOPED_TRACE(name);
    const auto& instance = instanceOf(*model, name);
    // Compares pointers: the nodes must share this very object, not an equal copy.
    EXPECT_EQ(instance.model, changed);
    // The one port value from before plus one for "extra" makes two, and the added value is the
    // new port's default, "7".
    ASSERT_EQ(instance.port_values.size(), 2u);
    EXPECT_EQ(instance.port_values.back(), "7");
  }
  EXPECT_EQ(model->undoStack()->count(), steps);
  // The next step starts from the state with the new model.
  model->saveUndoState(UndoType::MOVE_NODE, QVariant::fromValue(idOf(*model, "writer")));
  // Undo goes back to the state recorded before this step. If that were still the state from
  // before the model edit, "writer" would return with one port value instead of two.
  model->undoStack()->undo();
  EXPECT_EQ(instanceOf(*model, "writer").port_values.size(), 2u);
}

TEST_F(GraphEditingTest, HasNodesWithModelSeesExpansionsAndExactNames)
{
  auto model = load("Main");
  EXPECT_TRUE(model->hasNodesWithModel(QStringLiteral("Script")));
  EXPECT_FALSE(model->hasNodesWithModel(QStringLiteral("script")));
  // "Sleep" is used only inside the sub-tree.
  EXPECT_FALSE(model->hasNodesWithModel(QStringLiteral("Sleep")));
  // Expanding puts the sub-tree's nodes on the canvas, which is why the same question about
  // "Sleep" now gets the opposite answer.
  model->onNodeExpanded(idOf(*model, "sub"));
  EXPECT_TRUE(model->hasNodesWithModel(QStringLiteral("Sleep")));
}

TEST_F(GraphEditingTest, InstanceUpdatedFromOutsideRefreshesAndRecordsAnEdit)
{
  auto model = load("Main");
  const NodeId id = idOf(*model, "writer");
  // Writes straight into the instance, so the widget keeps the old text until the model is told of
  // the change.
  instanceOf(*model, "writer").port_values[0] = "{changed}";
  const int steps = model->undoStack()->count();

  model->onNodeInstanceUpdated(id);
  // An invalid id has to be ignored: the two calls together may add just one step.
  model->onNodeInstanceUpdated(BtGraphics::InvalidNodeId);

  ASSERT_EQ(model->undoStack()->count(), steps + 1);
  EXPECT_EQ(model->undoStack()->command(steps)->text(), QStringLiteral("Edit node"));
  const auto edits = model->nodeWidget(id)->findChildren<PortEdit*>();
  EXPECT_TRUE(std::ranges::any_of(edits, [](const PortEdit* edit) { return edit->text() == "{changed}"; }));
}

}  // namespace
