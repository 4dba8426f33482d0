/*
 * Checks that a canvas can be turned into JSON and back without loss. Most tests load the tree
 * "Main", change it on the canvas, then compare the saved JSON, or the canvas after a snapshot has
 * been loaded again. Loading works as a difference: nodes equal to the snapshot keep their
 * widgets, changed ones are rebuilt and missing ones are created. Undo, redo and reload are held
 * to the same standard, and the readers for nodes and connections are also fed JSON made by hand.
 */
#include "graph_json_fixture.h"

#include <bt_graphics/bt_node_item.h>
#include <vantu2/xml_reader.h>
#include <vantu2/xml_writer.h>

#include <QSignalSpy>

#include <algorithm>
#include <functional>

#include "widgets/node_widget.h"

namespace
{

using BtGraphics::PortLayout;

// Adds nothing to the shared fixture but a suite name of its own for these tests.
class GraphJsonSaveLoad : public GraphJsonTest
{
};

TEST_F(GraphJsonSaveLoad, SnapshotHoldsTheTreeWithoutTheRootAndRebuildsItExactly)
{
  const auto model = load("Main");
  const NodeId root = model->getRootNodeId();
  const NodeId mission = idOf(*model, "mission");
  const NodeId ok = idOf(*model, "ok");
  // A uid of 0 is left out when writing and must still come back as 0.
  model->getNodeInfo(ok)->instance->uid = 0;
  model->getNodeInfo(mission)->instance->state = BT::NodeStatus::RUNNING;
  // Writes the new uid and status back first, so that the hash below is taken of the tree as the
  // canvas holds it.
  model->updateTree();
  const auto stored = _data.findTree(treeId("Main"), true);
  const std::size_t storedHash = vantu::GetHash(*stored->root(), true);

  const QJsonDocument before = model->saveCurrentState();
  const QJsonObject graph = before.object();
  EXPECT_TRUE(graph.contains("root-position"));
  // The default of -1 tells a missing "layout" from the horizontal one, which is written as 0.
  EXPECT_EQ(graph.value("layout").toInt(-1), 0);
  EXPECT_EQ(graph.value("nodes").toArray().size(), 8);
  // The root gets a position but no node object, while the edge to "mission" still names it as the
  // parent.
  EXPECT_TRUE(nodeObject(graph, root).isEmpty());
  EXPECT_TRUE(graph.value("connections").toArray().contains(QJsonObject{{"outNodeId", static_cast<qint64>(root)},
                                                                        {"inNodeId", static_cast<qint64>(mission)}}));
  EXPECT_FALSE(nodeObject(graph, ok).contains("uid"));
  EXPECT_EQ(nodeObject(graph, mission).value("status").toInt(), 1);

  const QJsonObject approach = nodeObject(graph, idOf(*model, "approach"));
  EXPECT_EQ(approach.value("node-model").toString(), "MoveTo");
  const QJsonObject state = approach.value("internal-data").toObject();
  EXPECT_EQ(state.value("_name").toString(), "approach");
  EXPECT_EQ(state.value("_ports").toObject().value("goal").toString(), "{target}");
  EXPECT_EQ(state.value("_skipIf").toString(), "battery < 10");
  // The backup is the node model as XML text. Parsed again, it has to equal the model the canvas
  // uses for "MoveTo".
  const auto backup = vantu::ParseNodeModel(approach.value("node-model-backup").toString().toStdString());
  ASSERT_TRUE(backup.has_value()) << backup.error();
  EXPECT_TRUE((*backup)->isSame(*model->nodeModel("MoveTo")));

  // Deletes down to the root, which thisTreeNodeIds() leaves out, so the load below has to create
  // the other nodes from the JSON alone.
  for (const NodeId id : model->thisTreeNodeIds())
  {
    model->deleteNode(id);
  }
  ASSERT_EQ(model->allNodeIds().size(), 1u);
  model->loadState(std::make_shared<QJsonDocument>(before));

  // Ids are part of the JSON, so equality also shows that the nodes came back under their old ids.
  // The lookups by `ok` and `mission` depend on that.
  EXPECT_EQ(model->saveCurrentState(), before);
  EXPECT_EQ(model->getNodeInfo(ok)->uid(), 0u);
  EXPECT_EQ(model->getNodeInfo(mission)->instance->state, BT::NodeStatus::RUNNING);
  EXPECT_TRUE(model->isTreeStateValid());
  // Written back once rebuilt, the stored tree is what it was.
  stored->nodes.clear();
  model->loadState(std::make_shared<QJsonDocument>(before));
  ASSERT_NE(stored->root(), nullptr);
  EXPECT_EQ(vantu::GetHash(*stored->root(), true), storedHash);
  EXPECT_TRUE(std::ranges::any_of(stored->nodes, [](const auto& node) { return node->uid == 0; }));
}

TEST_F(GraphJsonSaveLoad, EverySnapshotSeesChangesMadeInPlaceSinceTheLastOne)
{
  // A case edits the node's data directly, without a setter or signal that could tell the model
  // about it. A snapshot that reused its earlier result for the node would miss the change.
  struct Case
  {
    const char* name;
    std::function<void(GraphModel&, NodeId)> change;
  };
  // The move by 1e-9 has to show up too, so positions may not count as equal when they are merely
  // close.
  const std::vector<Case> cases{
      {"instance name", [](GraphModel& m, NodeId id) { m.getNodeInfo(id)->instance->instance_name = "other"; }},
      {"port value", [](GraphModel& m, NodeId id) { m.getNodeInfo(id)->instance->port_values[0] = "{t2}"; }},
      {"attribute",
       [](GraphModel& m, NodeId id) { m.getNodeInfo(id)->instance->attributes[vantu::NodeAttribute::comment] = "c"; }},
      {"uid", [](GraphModel& m, NodeId id) { m.getNodeInfo(id)->instance->uid = 77; }},
      {"status", [](GraphModel& m, NodeId id) { m.getNodeInfo(id)->instance->state = BT::NodeStatus::FAILURE; }},
      {"full name", [](GraphModel& m, NodeId id) { m.getNodeInfo(id)->subtree_fullname = "Main/inspect"; }},
      {"tiny move", [](GraphModel& m, NodeId id) { m.getNodeInfo(id)->geometry_data.pos += QPointF(1e-9, 0); }},
      {"model changed in place",
       [](GraphModel& m, NodeId id) {
         // The port is added to the node model behind the instance, so none of the instance's own
         // fields change.
         m.getNodeInfo(id)->instance->model->ports.push_back({"late", BT::PortDirection::INPUT, "", "", ""});
       }},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // A new canvas for each case keeps the canvas edits of one out of the next.
    const auto model = load("Main");
    const NodeId inspect = idOf(*model, "inspect");
    const QJsonObject before = nodeObject(model->saveCurrentState().object(), inspect);
    c.change(*model, inspect);
    const QJsonObject after = nodeObject(model->saveCurrentState().object(), inspect);
    EXPECT_NE(after, before);
    // saveNode() is a second way to the same JSON, so this also checks that the snapshot is
    // complete and not just different.
    EXPECT_EQ(after, model->saveNode(inspect));
  }
}

TEST_F(GraphJsonSaveLoad, BasePositionIsTheFirstLeftmostOrTopmostNode)
{
  struct Case
  {
    PortLayout layout;
    QPointF base;
  };
  // Horizontal takes the smallest x: "ready" and "inspect" tie at -20, and "ready", passed first,
  // gives (-20, 30). Vertical takes the smallest y, which is the 5 of "inspect", and gives (-20,
  // 5).
  for (const Case& c : {Case{PortLayout::Horizontal, {-20, 30}}, Case{PortLayout::Vertical, {-20, 5}}})
  {
    const auto model = load("Main");
    model->setPortLayout(c.layout);
    const NodeId choice = idOf(*model, "choice");
    const NodeId ready = idOf(*model, "ready");
    const NodeId inspect = idOf(*model, "inspect");
    model->setNodePosition(choice, {50, 10});
    model->setNodePosition(ready, {-20, 30});
    model->setNodePosition(inspect, {-20, 5});

    const QJsonObject graph =
        model->saveNodesAndConnections({choice, ready, inspect}, model->ConnectionIdsOrdered(), false);
    EXPECT_EQ(graph.value("base-position").toObject(), (QJsonObject{{"x", c.base.x()}, {"y", c.base.y()}}));
    EXPECT_EQ(graph.value("layout").toInt(-1), static_cast<int>(c.layout));
    // The nodes written here do not include the root, and no position is written for it.
    EXPECT_FALSE(graph.contains("root-position"));
    // Only the edges between written nodes; the one from "mission" stays out.
    EXPECT_EQ(graph.value("connections").toArray().size(), 2);
  }
}

TEST_F(GraphJsonSaveLoad, ConnectionReadsTheChildFromInNodeIdElseIntNodeId)
{
  const auto model = load("Main");
  const NodeId ok = idOf(*model, "ok");
  const NodeId inv = idOf(*model, "inv");
  const NodeId ready = idOf(*model, "ready");
  // Ids are cast to qint64, one of the integer types a QJsonValue can be built from.
  const auto p = [](NodeId id) { return static_cast<qint64>(id); };
  model->deleteConnection({inv, ok});
  // With "intNodeId" as the sole key for the child, the edge is still made, so JSON with that
  // spelling stays readable.
  model->loadConnection(QJsonObject{{"outNodeId", p(inv)}, {"intNodeId", p(ok)}});
  EXPECT_TRUE(model->connectionExists({inv, ok}));

  model->deleteConnection({inv, ok});
  // With both keys present "inNodeId" wins: the edge goes to "ok" and not to "ready".
  model->loadConnection(QJsonObject{{"outNodeId", p(inv)}, {"inNodeId", p(ok)}, {"intNodeId", p(ready)}});
  EXPECT_TRUE(model->connectionExists({inv, ok}));
  EXPECT_FALSE(model->connectionExists({inv, ready}));

  model->deleteConnection({inv, ok});
  // An id given as text names no node, so no edge is made and "ok" stays without a parent.
  model->loadConnection(QJsonObject{{"outNodeId", "inv"}, {"inNodeId", p(ok)}});
  EXPECT_TRUE(model->connections(ok, BtGraphics::PortType::In).empty());
}

TEST_F(GraphJsonSaveLoad, EqualSnapshotKeepsEveryWidgetAndAnEditedNodeAloneIsRebuilt)
{
  const auto model = load("Main");
  std::map<NodeId, NodeWidget*> widgets;
  for (const NodeId id : model->thisTreeNodeIds())
  {
    // Asking for a widget builds it if the node has none yet. The checks below read the plain
    // `widget` field instead, which builds nothing.
    widgets[id] = model->nodeWidget(id);
  }
  const auto edges = model->ConnectionIdsOrdered();
  const auto snapshot = model->currentState();
  const QPointF rootPosition = model->nodePosition(model->getRootNodeId());
  // The root is not among the snapshot's nodes, so this shows that its position is restored
  // separately.
  model->setNodePosition(model->getRootNodeId(), rootPosition + QPointF(7, 7));

  model->loadState(snapshot);
  for (const auto& [id, widget] : widgets)
  {
    EXPECT_EQ(model->getNodeInfo(id)->widget, widget) << id;
  }
  EXPECT_EQ(model->ConnectionIdsOrdered(), edges);
  EXPECT_EQ(model->nodePosition(model->getRootNodeId()), rootPosition);
  // Compares pointers: the document that was loaded is itself the current state, not a copy of it.
  EXPECT_EQ(model->currentState(), snapshot);

  const NodeId approach = idOf(*model, "approach");
  QJsonObject edited = widgets[approach]->saveState();
  edited.insert("_name", "renamed");
  // Edits the node through its widget, so that "approach" alone differs from the snapshot at the
  // next load.
  widgets[approach]->loadState(edited);
  model->loadState(snapshot);
  for (const auto& [id, widget] : widgets)
  {
    // The two sides are equal when "approach" has lost its old widget and the other nodes have
    // kept theirs.
    EXPECT_EQ(model->getNodeInfo(id)->widget == widget, id != approach) << id;
  }
  EXPECT_EQ(model->getNodeInfo(approach)->instance->instance_name, "approach");
  EXPECT_EQ(model->ConnectionIdsOrdered(), edges);
}

TEST_F(GraphJsonSaveLoad, SnapshotWithItsNodesInAnyOrderRestoresTheSameAndKeepsEqualNodes)
{
  // Not one written here: its node ids and edges are read from it.
  const auto model = load("Main");
  const QJsonDocument before = model->saveCurrentState();
  QJsonObject graph = before.object();
  QJsonArray reversed;
  for (const QJsonValue& node : graph.value("nodes").toArray())
  {
    // Prepending turns the list round, so the nodes are read in the opposite order to the one they
    // were written in.
    reversed.prepend(node);
  }
  graph.insert("nodes", reversed);
  const NodeId ready = idOf(*model, "ready");
  NodeWidget* kept = model->nodeWidget(ready);
  const NodeId ok = idOf(*model, "ok");
  // One load now meets three situations: "ok" is missing and must be created, "approach" differs
  // and must be restored, "ready" is equal and must keep its widget.
  model->deleteNodes({ok});
  const NodeId approach = idOf(*model, "approach");
  QJsonObject renamed = model->saveNode(approach).value("internal-data").toObject();
  renamed.insert("_name", "renamed");
  model->setNodeState(approach, renamed);

  model->loadState(std::make_shared<QJsonDocument>(graph));
  // The order in the loaded JSON leaves no trace: saving gives the nodes in their original order
  // again.
  EXPECT_EQ(model->saveCurrentState(), before);
  EXPECT_EQ(model->nodeWidget(ready), kept);
  EXPECT_TRUE(model->nodeExists(ok));
}

TEST_F(GraphJsonSaveLoad, UndoingARemovalRestoresOnlyWhatWentAndWhatChangedWithoutAStep)
{
  const auto model = load("Main");
  const NodeId inv = idOf(*model, "inv");
  const NodeId ok = idOf(*model, "ok");
  NodeWidget* ready = model->nodeWidget(idOf(*model, "ready"));
  const auto edges = model->ConnectionIdsOrdered();
  const QPointF approach = model->nodePosition(idOf(*model, "approach"));
  model->deleteNodes({inv, ok});
  // The step is recorded after both nodes have gone, so a single undo brings back the two of them
  // with their edges.
  model->saveUndoState(REMOVE_SELECTION, QVariant());
  // Moved without a step of its own: the snapshot puts it back.
  model->setNodePosition(idOf(*model, "approach"), approach + QPointF(40, 40));

  model->undoStack()->undo();
  EXPECT_TRUE(model->nodeExists(inv));
  EXPECT_TRUE(model->nodeExists(ok));
  EXPECT_EQ(model->ConnectionIdsOrdered(), edges);
  EXPECT_EQ(model->nodePosition(idOf(*model, "approach")), approach);
  EXPECT_EQ(model->nodeWidget(idOf(*model, "ready")), ready) << "a node the step did not touch stays as it is";
  // "ready" is the one node whose widget has been asked for so far, hence 1.
  EXPECT_EQ(model->nodeWidgetCount(), 1u) << "and the restored nodes wait until they are seen";

  // Redo has to remove the same two nodes again, again without touching the widget of "ready".
  model->undoStack()->redo();
  EXPECT_FALSE(model->nodeExists(inv));
  EXPECT_FALSE(model->nodeExists(ok));
  EXPECT_EQ(model->nodeWidget(idOf(*model, "ready")), ready);
}

TEST_F(GraphJsonSaveLoad, SnapshotOfTheOtherLayoutIsTransposedAndArranged)
{
  const auto model = load("Main");
  const auto snapshot = model->currentState();
  // The snapshot was taken in the horizontal layout, so its stored layout now differs from that of
  // the model. After loading, depth has to grow along y: the root on top, then "mission", then
  // "choice".
  model->setPortLayout(PortLayout::Vertical);
  model->loadState(snapshot);

  const NodeId mission = idOf(*model, "mission");
  const NodeId choice = idOf(*model, "choice");
  EXPECT_GT(model->nodePosition(choice).y(), model->nodePosition(mission).y());
  EXPECT_GT(model->nodePosition(mission).y(), model->nodePosition(model->getRootNodeId()).y());
  for (const NodeId id : model->thisTreeNodeIds())
  {
    EXPECT_EQ(model->getNodeInfo(id)->item->geometry().layout(), PortLayout::Vertical);
  }
  EXPECT_EQ(model->saveCurrentState().object().value("layout").toInt(), 1);
}

TEST_F(GraphJsonSaveLoad, UnparsableBackupLeavesTheNodeAndItsEdgesOutAndLoadsTheRest)
{
  const auto model = load("Main");
  const NodeId good = GraphModel::newNodeId();
  const NodeId bad = GraphModel::newNodeId();
  // "Nowhere" is no known model name, which leaves the backup as the source of the model, and this
  // one is a tag cut off before its end.
  QJsonObject badNode{{"id", static_cast<qint64>(bad)}, {"node-model", "Nowhere"}, {"node-model-backup", "<Action"}};
  // "Sequence" is a known model, so this node loads without a backup.
  QJsonObject goodNode{{"id", static_cast<qint64>(good)}, {"node-model", "Sequence"}};
  const QJsonObject graph{
      {"nodes", QJsonArray{badNode, goodNode}},
      {"connections", QJsonArray{QJsonObject{{"outNodeId", static_cast<qint64>(good)},
                                             {"inNodeId", static_cast<qint64>(bad)}}}}};
  QSignalSpy needed(model.get(), &GraphModel::nodeModelNeeded);

  model->loadNodesAndConnections(graph);
  EXPECT_FALSE(model->nodeExists(bad));
  ASSERT_TRUE(model->nodeExists(good));
  EXPECT_TRUE(model->connections(good, BtGraphics::PortType::Out).empty());
  // No model could be read from the backup, so there is none to announce through the signal.
  EXPECT_EQ(needed.count(), 0);
}

}  // namespace

namespace
{

TEST_F(GraphJsonSaveLoad, ReloadRestoresTheCurrentSnapshotAndKeepsStatuses)
{
  const auto model = load("Main");
  const NodeId mission = idOf(*model, "mission");
  const NodeId approach = idOf(*model, "approach");
  // Copies the document, so the comparison at the end does not depend on what the model holds as
  // its current state by then.
  const QJsonDocument snapshot = *model->currentState();
  // Set after the snapshot was taken, so RUNNING is still there after the reload only if statuses
  // are carried over from the canvas.
  model->getNodeInfo(mission)->instance->state = BT::NodeStatus::RUNNING;
  model->deleteNode(approach);

  model->reload(false);

  ASSERT_NE(model->getNodeInfo(approach), nullptr);
  EXPECT_EQ(model->getNodeInfo(mission)->instance->state, BT::NodeStatus::RUNNING);
  // The status is part of the JSON. It is put back to IDLE, as it was in the snapshot, so that the
  // rest can be compared as a whole.
  model->getNodeInfo(mission)->instance->state = BT::NodeStatus::IDLE;
  EXPECT_EQ(model->saveCurrentState(), snapshot);
}

TEST_F(GraphJsonSaveLoad, ReloadWithoutASnapshotDoesNothing)
{
  const auto model = load("Main");
  const auto nodes = model->thisTreeNodeIds();
  // With no snapshot to rebuild from, reload() has to leave the nodes alone; clearing the canvas
  // first would lose the tree.
  model->setCurrentState(nullptr);
  model->reload(true);
  EXPECT_EQ(model->thisTreeNodeIds(), nodes);
}

}  // namespace

namespace
{

TEST_F(GraphJsonSaveLoad, UndoableWidgetEditRecordsOneStepThatUndoReverts)
{
  const auto model = load("Main");
  const NodeId approach = idOf(*model, "approach");
  NodeWidget* widget = model->nodeWidget(approach);
  const int steps = model->undoStack()->count();

  QJsonObject edited = widget->saveState();
  edited.insert("_name", "renamed");
  widget->loadState(edited);
  // Emitted by hand, as for a finished edit in the widget. The changed state and this signal
  // together must give one step, not two.
  emit widget->undoableChange();

  ASSERT_EQ(model->undoStack()->count(), steps + 1);
  // Commands are indexed from 0, so the old count is the index of the new step.
  EXPECT_EQ(model->undoStack()->command(steps)->text(), "Edit node");
  model->undoStack()->undo();
  EXPECT_EQ(model->getNodeInfo(approach)->instance->instance_name, "approach");
}

}  // namespace
