/*
 * Checks the undo stack of a GraphModel: which edits become steps, which steps merge, and that
 * undo and redo bring back the exact graph. An edit changes the model first and becomes a step
 * only when saveUndoState() is called with a kind and its data. Tests then walk the stack and
 * compare the canvas, as text or by single values, with what they noted before. Undo and redo also
 * write to the stored tree, so a test that loads the tree again has to undo its edits first.
 */
#include "graph_json_fixture.h"

#include <functional>
#include <set>
#include <vector>

#include "undocommands.h"
#include "widgets/node_widget.h"

namespace
{

class UndoSteps : public GraphJsonTest
{
protected:
  void SetUp() override
  {
    GraphJsonTest::SetUp();
    model = load("Main");
    stack = model->undoStack();
  }

  // Adds to the present position, so repeated calls add up: three moves by (10, 0) end at (30, 0)
  // from the start.
  void move(const std::string& name, QPointF by)
  {
    const NodeId id = idOf(*model, name);
    model->setNodePosition(id, model->nodePosition(id) + by);
    model->saveUndoState(MOVE_NODE, id);
  }

  // Takes the widget's whole state and changes just "_name", so the other fields are loaded back
  // as they were.
  void rename(const std::string& name, const QString& newName)
  {
    const NodeId id = idOf(*model, name);
    NodeWidget* widget = model->nodeWidget(id);
    QJsonObject state = widget->saveState();
    state.insert("_name", newName);
    widget->loadState(state);
    model->saveUndoState(EDIT_NODE, id);
  }

  std::unique_ptr<GraphModel> model;
  // Owned by the model. A test that loads another model must fetch the stack again, or this
  // pointer dangles.
  QUndoStack* stack = nullptr;
};

TEST_F(UndoSteps, EachKindRecordsOneStepWithItsText)
{
  struct Case
  {
    UndoType type;
    const char* text;
  };
  const Case cases[] = {{ADD_NODE, "Add node"},           {REMOVE_SELECTION, "Delete selection"},
                        {EDIT_NODE, "Edit node"},         {ADD_CONNECTION, "Connecting nodes"},
                        {REMOVE_CONNECTION, "Disconnecting nodes"}, {MOVE_NODE, "Move node"}};
  int index = 0;
  for (const Case& c : cases)
  {
    // A different node each time, so no two moves merge.
    model->setNodePosition(idOf(*model, "ok"), QPointF(index, index));
    model->saveUndoState(c.type, index + 1000);
    ASSERT_EQ(stack->count(), index + 1) << c.text;
    EXPECT_EQ(stack->text(index), c.text);
    ++index;
  }
  // The value 7 stands for no kind that records, so the count must stay at the six steps made
  // above.
  model->saveUndoState(static_cast<UndoType>(7), 0);
  EXPECT_EQ(stack->count(), index);
}

TEST_F(UndoSteps, StepSharesItsSnapshotsWithTheCurrentStateAndPushDoesNotReload)
{
  // The checks below compare the snapshot handles themselves, not their JSON, so an equal copy
  // would not pass.
  const auto initial = model->currentState();
  NodeWidget* widget = model->nodeWidget(idOf(*model, "ok"));
  move("ok", {5, 0});
  const auto* step = dynamic_cast<const UndoadbleCommand*>(stack->command(0));
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->previousState(), initial);
  EXPECT_EQ(step->currentState(), model->currentState());
  move("inv", {5, 0});
  // The steps form a chain: the state where one ends is the very object where the next begins.
  EXPECT_EQ(dynamic_cast<const UndoadbleCommand*>(stack->command(1))->previousState(), step->currentState());
  // QUndoStack::push() calls redo() on the new command. If that loaded the state, the nodes would
  // be rebuilt; the unchanged widget pointer shows that they were not.
  EXPECT_EQ(model->getNodeInfo(idOf(*model, "ok"))->widget, widget);
}

TEST_F(UndoSteps, AdjacentMovesOfOneNodeMergeIntoOneStep)
{
  const NodeId ok = idOf(*model, "ok");
  const QPointF start = model->nodePosition(ok);
  move("ok", {10, 0});
  move("ok", {10, 0});
  move("ok", {10, 0});
  ASSERT_EQ(stack->count(), 1);
  stack->undo();
  EXPECT_EQ(model->nodePosition(ok), start);
  stack->redo();
  EXPECT_EQ(model->nodePosition(ok), start + QPointF(30, 0));

  // Moving another node starts step 2. The next move of "ok" is step 3, since its earlier step is
  // no longer on top; the rename is step 4 and keeps the last move apart as step 5.
  move("inv", {0, 10});
  EXPECT_EQ(stack->count(), 2);
  move("ok", {1, 0});
  rename("ok", "ok2");
  move("ok2", {1, 0});
  EXPECT_EQ(stack->count(), 5);
}

TEST_F(UndoSteps, ReordersMergeAndLeaveNoStepWhenNothingMoved)
{
  const auto arrange = [this] {
    model->autoArrangeNodes(model->getRootNodeId());
    model->saveUndoState(REORDER, QVariant());
  };
  // The loaded tree already lies as arranging would put it, so this reorder changes nothing and
  // must leave no step.
  arrange();
  EXPECT_EQ(stack->count(), 0);

  const NodeId ok = idOf(*model, "ok");
  const QPointF arranged = model->nodePosition(ok);
  // Two reorders in a row, to 300 and then to 600, merge into one step that still begins at the
  // arranged position.
  model->setNodePosition(ok, arranged + QPointF(300, 300));
  model->saveUndoState(REORDER, QVariant());
  model->setNodePosition(ok, arranged + QPointF(600, 600));
  model->saveUndoState(REORDER, QVariant());
  ASSERT_EQ(stack->count(), 1);
  EXPECT_EQ(stack->text(0), "Reorder");
  // Arranging back to where the step began leaves no step at all.
  arrange();
  EXPECT_EQ(stack->count(), 0);
  EXPECT_EQ(model->nodePosition(ok), arranged);
}

TEST_F(UndoSteps, UndoAndRedoRestoreTheExactGraphAndWriteTheTreeBack)
{
  const auto stored = _data.findTree(treeId("Main"), true);
  const QByteArray start = stateText(*model);
  const std::size_t startCount = stored->nodes.size();

  const NodeId ok = idOf(*model, "ok");
  model->deleteNode(ok);
  model->saveUndoState(REMOVE_SELECTION, QVariant());
  const QByteArray deleted = stateText(*model);
  // The graph must be invalid at this point, or the check after the undo would not show that
  // validity comes back.
  ASSERT_FALSE(model->isTreeStateValid());

  stack->undo();
  EXPECT_EQ(stateText(*model), start);
  EXPECT_TRUE(model->isTreeStateValid());
  EXPECT_EQ(stored->nodes.size(), startCount);
  // The restored node answers to the id it had before it was deleted, so ids held from earlier
  // remain usable.
  EXPECT_EQ(model->getNodeInfo(ok)->instance->instance_name, "ok");

  stack->redo();
  EXPECT_EQ(stateText(*model), deleted);
  EXPECT_FALSE(model->nodeExists(ok));

  // Recording after an undo drops the step that was undone.
  stack->undo();
  move("inv", {3, 3});
  EXPECT_FALSE(stack->canRedo());
  stack->undo();
  EXPECT_EQ(stateText(*model), start);
}

// Snapshots take over what the last one wrote for a node or an edge; a step must still hold every
// edit made in place since then, whatever it changed.
TEST_F(UndoSteps, StepsOfEditsMadeInPlaceUndoAndRedoExactlyThoseEdits)
{
  struct Case
  {
    const char* name;
    // On the node "inspect".
    std::function<void(GraphModel&, NodeId)> edit;
    // Tells whether the edit is present. It must be false after undo and true after redo, which
    // also rules out an edit that had no effect.
    std::function<bool(const GraphModel&, NodeId)> edited;
  };
  const auto node = [](const GraphModel& m, NodeId id) { return m.getNodeInfo(id)->instance; };
  const std::vector<Case> cases{
      {"instance name", [&](GraphModel& m, NodeId id) { node(m, id)->instance_name = "other"; },
       [&](const GraphModel& m, NodeId id) { return node(m, id)->instance_name == "other"; }},
      {"port value", [&](GraphModel& m, NodeId id) { node(m, id)->port_values[0] = "{t2}"; },
       [&](const GraphModel& m, NodeId id) { return node(m, id)->port_values[0] == "{t2}"; }},
      {"attribute", [&](GraphModel& m, NodeId id) { node(m, id)->attributes[vantu::NodeAttribute::comment] = "c"; },
       [&](const GraphModel& m, NodeId id) { return node(m, id)->attributes.contains(vantu::NodeAttribute::comment); }},
      {"position", [](GraphModel& m, NodeId id) { m.getNodeInfo(id)->geometry_data.pos = QPointF(0.5, 7); },
       [](const GraphModel& m, NodeId id) { return m.nodePosition(id) == QPointF(0.5, 7); }},
      {"edge to another parent, as many edges",
       [](GraphModel& m, NodeId) {
         // One edge goes and another comes, so the number of edges stays the same and comparing
         // counts would miss the change.
         m.deleteConnection({idOf(m, "inv"), idOf(m, "ok")});
         m.addConnection({idOf(m, "choice"), idOf(m, "ok")});
       },
       [](const GraphModel& m, NodeId) { return m.connectionExists({idOf(m, "choice"), idOf(m, "ok")}); }},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    model = load("Main");
    stack = model->undoStack();
    const NodeId inspect = idOf(*model, "inspect");
    const QByteArray before = stateText(*model);
    c.edit(*model, inspect);
    model->saveUndoState(EDIT_NODE, inspect);
    ASSERT_EQ(stack->count(), 1);
    stack->undo();
    EXPECT_FALSE(c.edited(*model, inspect));
    EXPECT_EQ(stateText(*model), before);
    stack->redo();
    EXPECT_TRUE(c.edited(*model, inspect));
    // The next case loads the stored tree, which each step wrote back.
    stack->undo();
  }
}

// Restoring a snapshot takes its edges from what was known of it when it was written or last
// restored; going back and forth over more steps than are kept in mind must still give each
// step's own edges.
TEST_F(UndoSteps, UndoAndRedoAcrossManyEdgeStepsGiveEachStepItsEdges)
{
  const NodeId ok = idOf(*model, "ok");
  const NodeId inv = idOf(*model, "inv");
  const NodeId choice = idOf(*model, "choice");
  // states[i] holds the edges after i steps, with the loaded graph at index 0, so six steps give
  // seven entries.
  std::vector<std::set<ConnectionId>> states{model->ConnectionIdsOrdered()};
  for (int i = 0; i < 6; ++i)
  {
    // Even rounds put "ok" under "choice", odd rounds put it back under "inv", so neighbouring
    // states always differ.
    const bool underChoice = i % 2 == 0;
    model->deleteConnection({underChoice ? inv : choice, ok});
    model->addConnection({underChoice ? choice : inv, ok});
    model->saveUndoState(underChoice ? ADD_CONNECTION : REMOVE_CONNECTION, QVariant());
    states.push_back(model->ConnectionIdsOrdered());
  }
  ASSERT_EQ(stack->count(), 6);
  ASSERT_NE(states[0], states[1]);
  // The second round starts from states that redo restored, not from the ones first recorded.
  for (int round = 0; round < 2; ++round)
  {
    for (int step = 5; step >= 0; --step)
    {
      stack->undo();
      EXPECT_EQ(model->ConnectionIdsOrdered(), states[static_cast<std::size_t>(step)]) << "undo to " << step;
    }
    for (int step = 1; step <= 6; ++step)
    {
      stack->redo();
      EXPECT_EQ(model->ConnectionIdsOrdered(), states[static_cast<std::size_t>(step)]) << "redo to " << step;
    }
  }
}

TEST_F(UndoSteps, NothingIsRecordedWhileRecordingIsOff)
{
  model->setUndoStackEnabled(false);
  const auto state = model->currentState();
  move("ok", {10, 10});
  EXPECT_EQ(stack->count(), 0);
  // The node did move, but the recorded state stays the old object: with recording off,
  // saveUndoState() takes no snapshot.
  EXPECT_EQ(model->currentState(), state);
}

}  // namespace
