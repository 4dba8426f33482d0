/*
 * Checks that the snapshot kept with each undo step equals a full writing of the canvas, whichever
 * way the edit reached the model. A table of edits is run one by one on a freshly loaded tree:
 * each must add exactly one step, and its state is compared with stateText() after recording,
 * after undo and after redo. Every case ends with a move made right after a restore, because that
 * snapshot builds on what the restore left behind. Two more tests cover many restores in a row and
 * a change to a model shared by nodes.
 */
#include "graph_json_fixture.h"

#include <bt_graphics/bt_node_item.h>

#include <functional>

#include "widgets/node_widget.h"

namespace
{

class UndoSnapshots : public GraphJsonTest
{
protected:
  // Changes the widget only and records nothing, so the caller decides whether and how a step
  // follows.
  static void renameInWidget(GraphModel& model, NodeId id, const QString& name)
  {
    NodeWidget* widget = model.nodeWidget(id);
    QJsonObject edited = widget->saveState();
    edited.insert("_name", name);
    widget->loadState(edited);
  }

  static void move(GraphModel& model, NodeId id)
  {
    model.setNodePosition(id, model.nodePosition(id) + QPointF(40, 40));
    model.saveUndoState(MOVE_NODE, QVariant::fromValue(id));
  }

  // Undoes the last step back to `before` and records a move straight after the restore, with no
  // full writing between: that step's snapshot must still be exact, and its undo too.
  static void undoThenMove(GraphModel& model, const QByteArray& before, const std::string& moved)
  {
    model.undoStack()->undo();
    // The id is looked up by name after the undo, so it comes from the restored graph.
    move(model, idOf(model, moved));
    EXPECT_EQ(model.currentState()->toJson(), stateText(model));
    model.undoStack()->undo();
    EXPECT_EQ(stateText(model), before);
  }
};

// A step's snapshot looks again only at what changed since the last one; whatever way an edit
// comes, the snapshot must hold the canvas exactly as a full writing of it does.
TEST_F(UndoSnapshots, EachKindOfEditRecordsTheCanvasAsItIsAndUndoAndRedoBringBackEachState)
{
  struct Case
  {
    const char* name;
    // Has to leave exactly one new step, either by calling saveUndoState() or through a model
    // function that records by itself.
    std::function<void(GraphModel&)> edit;
  };
  const std::vector<Case> cases{
      {"add",
       [](GraphModel& m) {
         const NodeId id = m.addNode("MoveTo");
         m.setNodePosition(id, QPointF(300, 300));
         m.saveUndoState(ADD_NODE, QVariant::fromValue(id));
       }},
      {"move", [](GraphModel& m) { move(m, idOf(m, "approach")); }},
      {"drag",
       [](GraphModel& m) {
         const NodeId id = idOf(m, "ready");
         // Emits the signal of the graphics item in place of a mouse drag, so the new position
         // arrives from the scene side and not through setNodePosition().
         emit m.getNodeInfo(id)->item->moved(id, QPointF(-70, 90));
         m.saveUndoState(MOVE_NODE, QVariant::fromValue(id));
       }},
      {"delete",
       [](GraphModel& m) {
         m.deleteNodes({idOf(m, "inv"), idOf(m, "ok")});
         m.saveUndoState(REMOVE_SELECTION, QVariant());
       }},
      {"disconnect",
       [](GraphModel& m) {
         m.deleteConnection({idOf(m, "choice"), idOf(m, "ready")});
         m.saveUndoState(REMOVE_CONNECTION, QVariant());
       }},
      {"connect elsewhere",
       [](GraphModel& m) {
         m.deleteConnection({idOf(m, "choice"), idOf(m, "ready")});
         m.addConnection({idOf(m, "mission"), idOf(m, "ready")});
         m.saveUndoState(ADD_CONNECTION, QVariant());
       }},
      {"widget edit",
       [](GraphModel& m) {
         const NodeId id = idOf(m, "approach");
         renameInWidget(m, id, "renamed");
         // No saveUndoState() here: the widget's signal alone must lead to the step.
         emit m.nodeWidget(id)->undoableChange();
       }},
      {"widget edit without a step, then a move elsewhere",
       [](GraphModel& m) {
         // The rename records nothing, so the step of the following move, made on another node,
         // must also contain the new name.
         renameInWidget(m, idOf(m, "approach"), "renamed");
         move(m, idOf(m, "ok"));
       }},
      {"instance edited from outside",
       [](GraphModel& m) {
         const NodeId id = idOf(m, "ok");
         m.getNodeInfo(id)->instance->attributes[vantu::NodeAttribute::comment] = "noted";
         // This call tells the model about the direct edit above and is expected to record the
         // step as well.
         m.onNodeInstanceUpdated(id);
       }},
      {"state without a widget",
       [](GraphModel& m) {
         const NodeId id = idOf(m, "ready");
         m.setNodeState(id, QJsonObject{{"_name", "steady"}});
         m.saveUndoState(EDIT_NODE, QVariant::fromValue(id));
       }},
      {"status, then a move",
       [](GraphModel& m) {
         const vantu::UID uid = m.getNodeInfo(idOf(m, "inv"))->uid();
         // Statuses are keyed by the low 16 bits of the uid: a uid of 0x10002 would be passed as
         // 2.
         m.setNodeStatus({{static_cast<std::uint16_t>(uid & 0xFFFFu), BT::NodeStatus::RUNNING}});
         move(m, idOf(m, "approach"));
       }},
      {"model replaced",
       [](GraphModel& m) {
         const NodeId id = idOf(m, "ready");
         // A failed ASSERT inside a lambda leaves only the lambda; the step count checked by the
         // caller then fails too.
         ASSERT_TRUE(m.replaceNodeModel(id, "IsReady"));
         m.saveUndoState(EDIT_NODE, QVariant::fromValue(id));
       }},
      {"paste",
       [](GraphModel& m) {
         QJsonObject copy = m.saveNodesAndConnections({idOf(m, "inv"), idOf(m, "ok")}, m.ConnectionIdsOrdered(), false);
         // Pasting records its own step, so none is saved here.
         ASSERT_TRUE(m.pasteNodes(copy, QPointF(500, 500)).has_value());
       }},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const auto model = load("Main");
    const QByteArray before = stateText(*model);
    const int steps = model->undoStack()->count();
    c.edit(*model);
    ASSERT_EQ(model->undoStack()->count(), steps + 1);
    const QByteArray recorded = model->currentState()->toJson();
    // Guards against an edit that did nothing, for which all the later comparisons would pass
    // without meaning.
    EXPECT_NE(recorded, before);
    EXPECT_EQ(recorded, stateText(*model));

    model->undoStack()->undo();
    EXPECT_EQ(stateText(*model), before);
    model->undoStack()->redo();
    EXPECT_EQ(stateText(*model), recorded);
    // The redo above left the edit applied, so the undo that this helper begins with leads back to
    // `before`.
    undoThenMove(*model, before, "mission");
  }
}

TEST_F(UndoSnapshots, AStepUndoneAndRedoneManyTimesLeavesTheNextStepExact)
{
  const auto model = load("Main");
  const QByteArray before = stateText(*model);
  model->deleteNodes({idOf(*model, "inv"), idOf(*model, "ok")});
  model->saveUndoState(REMOVE_SELECTION, QVariant());
  // Each restore tells the nodes it touches again, far more often than the tree has nodes.
  for (int i = 0; i < 40; ++i)
  {
    model->undoStack()->undo();
    model->undoStack()->redo();
  }
  undoThenMove(*model, before, "ok");
}

TEST_F(UndoSnapshots, AModelChangedInPlaceIsSeenInEveryNodeOfItByTheNextStep)
{
  const auto model = load("Main");
  // Adds the port to the shared model directly, with no notice to the graph.
  model->nodeModel("MoveTo")->ports.push_back({"speed", BT::PortDirection::INPUT, "", "", ""});
  move(*model, idOf(*model, "ok"));
  const QJsonObject recorded = model->currentState()->object();
  EXPECT_EQ(model->currentState()->toJson(), stateText(*model));
  // The step moved only "ok", yet the text kept for "approach" must name the new port: the
  // snapshot may not reuse what it wrote earlier for that node.
  EXPECT_TRUE(nodeObject(recorded, idOf(*model, "approach")).value("node-model-backup").toString().contains("speed"));
}

}  // namespace
