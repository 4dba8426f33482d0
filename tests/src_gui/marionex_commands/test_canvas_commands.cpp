/*
 * Sends JSON parameters to the canvas commands and compares their answers with the graph model,
 * the scene items and the undo stack of an open tree. The fixture shows the main tree in a
 * graphics widget, and its helpers hand the shared views to the commands, so an edit acts on the
 * same canvas that the test reads afterwards. Node ids belong to that canvas, which is why a test
 * opens the tree first and takes the ids from it. The stored tree follows the graph model with a
 * delay, so checks on it wait in the event loop.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <bt_graphics/bt_connection_item.h>
#include <bt_graphics/bt_graphics_scene.h>
#include <bt_graphics/bt_node_item.h>

#include "marionex_commands/canvas_commands.h"
#include "marionex_commands/canvas_edits.h"
#include "tree_views_fixture.h"
#include "widgets/drop_graphics_scene.h"

namespace
{

using NodeId = BtGraphics::NodeId;
using Command = QJsonObject (*)(const ViewController&, const QJsonObject&);

// The ids of the fixture tree: Root -> seq -> {inv -> leaf, fail, nap}.
struct Ids
{
  // idsOf overwrites these defaults. The signed 64-bit type matches QJsonValue::toInteger, so ids
  // compare directly with the answers, while calls on the graph model need the cast to NodeId. The
  // node "nap" has no field and is looked up where it is needed.
  qint64 root = -1;
  qint64 seq = -1;
  qint64 inv = -1;
  qint64 leaf = -1;
  qint64 fail = -1;
};

// A successful answer has no error object. The chained conversions then yield an empty string, so
// a comparison with an expected text fails normally instead of crashing.
QString failure(const QJsonObject& result)
{
  return result.value("error").toObject().value("message").toString();
}

// Reduces the connections to (from, to) pairs. As a set, the result does not depend on the order
// in which the command lists them.
std::set<std::pair<qint64, qint64>> edges(const QJsonObject& structure)
{
  std::set<std::pair<qint64, qint64>> result;
  for (const QJsonValue& edge : structure.value("connections").toArray())
  {
    result.emplace(edge["from"].toInteger(), edge["to"].toInteger());
  }
  return result;
}

// Keeps just the ids, so two structures compare equal even if node positions or the listing order
// differ.
std::set<qint64> nodeIds(const QJsonObject& structure)
{
  std::set<qint64> result;
  for (const QJsonValue& node : structure.value("nodes").toArray())
  {
    result.insert(node["id"].toInteger());
  }
  return result;
}

class CanvasCommandsTest : public TreeViewsTest
{
protected:
  // Uses EXPECT because a gtest ASSERT returns without a value and so cannot stand in a function
  // that returns a pointer.
  GraphicsWidget* openMain()
  {
    GraphicsWidget* canvas = show(mainTree());
    EXPECT_NE(canvas, nullptr);
    return canvas;
  }

  // The root is asked from the model and the others are found by name. The result is valid for
  // this canvas only, so call it after openMain.
  static Ids idsOf(const GraphicsWidget* canvas)
  {
    return Ids{canvas->graphModel()->getRootNodeId(), idOf(canvas, "seq"), idOf(canvas, "inv"), idOf(canvas, "leaf"),
               idOf(canvas, "fail")};
  }

  // These helpers name no canvas: the commands reach the open tree through the views object.
  QJsonObject edit(const QJsonObject& params) { return vantu2::performEdit(*_views, params); }
  QJsonObject structure() { return vantu2::getGraphStructure(*_views, {}); }
  QJsonObject undoStack() { return vantu2::getUndoStack(*_views, {}); }
};

// Checks three read commands against the model and the items they describe, so that JSON and
// canvas cannot drift apart.
TEST_F(CanvasCommandsTest, StructureDetailsAndEndpointsDescribeTheCanvas)
{
  GraphicsWidget* canvas = openMain();
  const Ids ids = idsOf(canvas);
  const QJsonObject graph = structure();

  EXPECT_EQ(graph["root_id"].toInteger(), ids.root);
  EXPECT_EQ(graph["port_layout"].toString(), "Horizontal");
  // Root, seq, inv, leaf, fail and nap make six nodes; as a tree they are held together by the
  // five edges listed below.
  EXPECT_EQ(nodeIds(graph).size(), 6U);
  const std::set<std::pair<qint64, qint64>> expectedEdges{
      {ids.root, ids.seq}, {ids.seq, ids.inv}, {ids.inv, ids.leaf},
      {ids.seq, ids.fail}, {ids.seq, idOf(canvas, "nap")}};
  EXPECT_EQ(edges(graph), expectedEdges);
  for (const QJsonValue& node : graph["nodes"].toArray())
  {
    // The inverter stands in for the per-node fields. Its size is only required to be positive,
    // since the exact numbers are not fixed here.
    if (node["id"].toInteger() == ids.inv)
    {
      EXPECT_EQ(node["model"].toString(), "Inverter");
      EXPECT_EQ(node["type"].toString(), "Decorator");
      EXPECT_GT(node["w"].toDouble(), 0);
      EXPECT_GT(node["h"].toDouble(), 0);
    }
  }

  // The expected values come from the live node info, so the answered position must be that of the
  // scene item, not a stored copy that could lag behind.
  const QJsonObject details = vantu2::getNodeDetails(*_views, {{"id", ids.inv}});
  const auto* info = canvas->graphModel()->getNodeInfo(static_cast<NodeId>(ids.inv));
  EXPECT_EQ(details["model"].toString(), "Inverter");
  EXPECT_EQ(details["uid"].toInteger(), info->instance->uid);
  EXPECT_EQ(details["position"]["x"].toDouble(), info->item->pos().x());
  EXPECT_EQ(details["position"]["y"].toDouble(), info->item->pos().y());
  EXPECT_TRUE(details["has_input"].toBool());
  EXPECT_TRUE(details["has_output"].toBool());
  EXPECT_FALSE(details["is_root"].toBool());
  EXPECT_FALSE(details["selected"].toBool());
  EXPECT_TRUE(vantu2::getNodeDetails(*_views, {{"id", ids.root}})["is_root"].toBool());

  // A connection leaves its "from" node at the Out port and enters its "to" node at the In port.
  // Both points are in scene coordinates, as portScenePosition gives them.
  const QJsonObject ends = vantu2::getConnectionEndpoints(*_views, {{"from", ids.seq}, {"to", ids.inv}});
  const auto* seq = canvas->graphModel()->getNodeInfo(static_cast<NodeId>(ids.seq));
  const QPointF out = seq->item->portScenePosition(BtGraphics::PortType::Out);
  const QPointF in = info->item->portScenePosition(BtGraphics::PortType::In);
  EXPECT_EQ(ends["from_id"].toInteger(), ids.seq);
  EXPECT_EQ(ends["to_id"].toInteger(), ids.inv);
  EXPECT_EQ(QPointF(ends["out_port"]["x"].toDouble(), ends["out_port"]["y"].toDouble()), out);
  EXPECT_EQ(QPointF(ends["in_port"]["x"].toDouble(), ends["in_port"]["y"].toDouble()), in);
}

// The tree view stays open while its scene and model are emptied, so the command must answer an
// empty graph here and not the error for a missing tree.
TEST_F(CanvasCommandsTest, ACanvasWithoutRootAnswersRootIdMinusOne)
{
  GraphicsWidget* canvas = openMain();
  canvas->scene()->clear();
  canvas->graphModel()->clearModel();
  const QJsonObject graph = structure();
  // -1 marks the missing root. A plain cast of an unsigned 32-bit invalid id would show up as a
  // large positive number instead.
  EXPECT_EQ(graph["root_id"].toInteger(), -1);
  EXPECT_EQ(graph["nodes"].toArray(), QJsonArray());
}

// Every failure answers its text and leaves the graph and its undo stack as they were.
TEST_F(CanvasCommandsTest, FailuresAnswerTheirTextAndChangeNothing)
{
  // One row of the table. The parameters are a function of the ids because the table is built
  // before the canvas is open and its ids are known.
  struct Case
  {
    const char* what;
    Command command;
    std::function<QJsonObject(const Ids&)> params;
    QString message;
  };
  // For the rows that send no parameters at all.
  const auto none = [](const Ids&) { return QJsonObject{}; };
  // Wraps fixed parameters into the function type of a row and ignores the ids. It hides the
  // fixture's edit helper inside this test. Rows that refer to a real node write their own lambda.
  const auto edit = [](QJsonObject params) {
    return [params](const Ids&) { return params; };
  };
  // Ids are unsigned 32-bit numbers. A whole negative id wraps: -1 is reported as 4294967295 and
  // -2 as 4294967294. The value 4294967296 is 2 to the power of 32, the first one that no longer
  // fits, so it is refused as no node id, as are text and 0.5. move_node differs: it answers a
  // negative id as a missing one.
  const Case cases[] = {
      {"node without id", &vantu2::getNodeDetails, none, "Missing 'id' parameter"},
      {"unknown node", &vantu2::getNodeDetails, [](const Ids&) { return QJsonObject{{"id", -1}}; },
       "Node 4294967295 not found"},
      {"id as text", &vantu2::getNodeDetails,
       [](const Ids& ids) { return QJsonObject{{"id", QString::number(ids.seq)}}; },
       "Invalid 'id' parameter: not a node id"},
      {"id not whole", &vantu2::getNodeDetails, [](const Ids&) { return QJsonObject{{"id", 0.5}}; },
       "Invalid 'id' parameter: not a node id"},
      {"id beyond 32 bits", &vantu2::getNodeDetails, [](const Ids&) { return QJsonObject{{"id", 4294967296.0}}; },
       "Invalid 'id' parameter: not a node id"},
      {"endpoints without to", &vantu2::getConnectionEndpoints,
       [](const Ids& ids) { return QJsonObject{{"from", ids.seq}}; }, "Missing 'from' and/or 'to' parameters"},
      {"swapped ids", &vantu2::getConnectionEndpoints,
       [](const Ids& ids) { return QJsonObject{{"from", ids.inv}, {"to", ids.seq}}; }, "Connection not found"},
      {"endpoints as text", &vantu2::getConnectionEndpoints,
       [](const Ids& ids) { return QJsonObject{{"from", "x"}, {"to", ids.seq}}; },
       "Invalid 'from' and/or 'to' parameters: not node ids"},
      {"no action", &vantu2::performEdit, none, "Missing 'action' parameter"},
      {"unknown action", &vantu2::performEdit, edit({{"action", "fly"}}), "Unknown action 'fly'"},
      {"add without model", &vantu2::performEdit, edit({{"action", "add_node"}}), "Missing 'model_name' parameter"},
      {"add unknown model", &vantu2::performEdit, edit({{"action", "add_node"}, {"model_name", "Nope"}}),
       "Failed to add node"},
      {"add at a text position", &vantu2::performEdit,
       edit({{"action", "add_node"}, {"model_name", "AlwaysSuccess"}, {"x", "1"}, {"y", 2}}),
       "Invalid 'x' and/or 'y' parameters: not numbers"},
      {"move without id", &vantu2::performEdit, edit({{"action", "move_node"}, {"x", 1}, {"y", 2}}),
       "Missing 'id' parameter"},
      {"move negative id", &vantu2::performEdit, edit({{"action", "move_node"}, {"id", -3}, {"x", 1}, {"y", 2}}),
       "Missing 'id' parameter"},
      {"move x without y", &vantu2::performEdit,
       [](const Ids& ids) { return QJsonObject{{"action", "move_node"}, {"id", ids.seq}, {"x", 1}}; },
       "Missing 'x' and/or 'y' parameters"},
      {"move id as text", &vantu2::performEdit,
       edit({{"action", "move_node"}, {"id", "0"}, {"x", 1}, {"y", 2}}), "Invalid 'id' parameter: not a node id"},
      {"connect without to", &vantu2::performEdit,
       [](const Ids& ids) { return QJsonObject{{"action", "connect_nodes"}, {"from", ids.seq}}; },
       "Missing 'from' and/or 'to' parameters"},
      {"connect to itself", &vantu2::performEdit,
       [](const Ids& ids) { return QJsonObject{{"action", "connect_nodes"}, {"from", ids.seq}, {"to", ids.seq}}; },
       "Connection not possible"},
      {"connect into a cycle", &vantu2::performEdit,
       [](const Ids& ids) { return QJsonObject{{"action", "connect_nodes"}, {"from", ids.inv}, {"to", ids.seq}}; },
       "Connection not possible"},
      {"second child of a decorator", &vantu2::performEdit,
       [](const Ids& ids) { return QJsonObject{{"action", "connect_nodes"}, {"from", ids.inv}, {"to", ids.fail}}; },
       "Connection not possible"},
      {"connect ids as text", &vantu2::performEdit,
       edit({{"action", "connect_nodes"}, {"from", "0"}, {"to", "1"}}),
       "Invalid 'from' and/or 'to' parameters: not node ids"},
      {"select without id", &vantu2::performEdit, edit({{"action", "select_node"}}), "Missing 'id' parameter"},
      {"attributes without id", &vantu2::performEdit,
       edit({{"action", "set_node_attributes"}, {"attributes", QJsonObject{}}}), "Missing 'id' parameter"},
      {"attributes missing", &vantu2::performEdit,
       [](const Ids& ids) { return QJsonObject{{"action", "set_node_attributes"}, {"id", ids.leaf}}; },
       "Missing 'attributes' parameter"},
      {"attributes of unknown node", &vantu2::performEdit,
       edit({{"action", "set_node_attributes"}, {"id", -2}, {"attributes", QJsonObject{}}}),
       "Node 4294967294 not found"},
      {"unknown attribute", &vantu2::performEdit,
       [](const Ids& ids) {
         // One name is valid and one is not. The edit must be refused as a whole, so "_skipIf" may
         // not reach the leaf either; the check after the loop relies on this.
         return QJsonObject{{"action", "set_node_attributes"},
                            {"id", ids.leaf},
                            {"attributes", QJsonObject{{"_skipIf", "done"}, {"_nope", "x"}}}};
       },
       "Unknown attribute '_nope'"},
  };

  GraphicsWidget* canvas = openMain();
  const Ids ids = idsOf(canvas);
  BehaviorTreeInstanceGraphModel& model = *canvas->graphModel();
  // The snapshot is taken once and compared after each row, so a row that changes the graph is
  // reported under its own name.
  const QJsonDocument before = model.saveCurrentState();
  for (const Case& c : cases)
  {
    EXPECT_EQ(failure(c.command(*_views, c.params(ids))), c.message) << c.what;
    EXPECT_EQ(model.saveCurrentState(), before) << c.what;
    // The state alone would not reveal a command that pushed a step without effect, so the count
    // is checked too.
    EXPECT_EQ(model.undoStack()->count(), 0) << c.what;
  }
  // Reads the instance directly, in addition to the saved state, to show that the valid half of
  // the last row was not applied.
  EXPECT_TRUE(model.getNodeInfo(static_cast<NodeId>(ids.leaf))->instance->attributes.empty());
}

// No canvas is opened here, which is the condition under test.
TEST_F(CanvasCommandsTest, EveryCommandNeedsAnOpenTree)
{
  const std::pair<const char*, Command> commands[] = {
      {"get_graph_structure", &vantu2::getGraphStructure}, {"get_node_details", &vantu2::getNodeDetails},
      {"get_connection_endpoints", &vantu2::getConnectionEndpoints}, {"get_selection", &vantu2::getSelection},
      {"get_undo_stack", &vantu2::getUndoStack}, {"perform_edit", &vantu2::performEdit},
      {"auto_arrange", &vantu2::autoArrange},
  };
  // One object that satisfies the parameter checks of the whole list: an action for perform_edit,
  // an id for the details, and both ends for the endpoints. A missing parameter therefore cannot
  // be the reason for the failure.
  const QJsonObject params{{"action", "undo"}, {"id", 0}, {"from", 0}, {"to", 1}};
  for (const auto& [name, command] : commands)
  {
    EXPECT_EQ(failure(command(*_views, params)), "No tree view is currently open") << name;
  }
}

// Each automated edit is one undo step of its own, so undo takes back exactly that edit.
TEST_F(CanvasCommandsTest, AddConnectUndoRedoRoundTrip)
{
  GraphicsWidget* canvas = openMain();
  const Ids ids = idsOf(canvas);
  const QJsonObject original = structure();

  // Undo on an empty stack is no error: it succeeds, stays at index 0 and leaves the graph alone.
  const QJsonObject fresh = edit({{"action", "undo"}});
  EXPECT_EQ(fresh, (QJsonObject{{"success", true}, {"can_undo", false}, {"can_redo", false}, {"index", 0}}));
  EXPECT_EQ(structure(), original);

  // With both coordinates given, the node must land exactly there. The negative y shows that the
  // sign is kept.
  const QJsonObject added = edit({{"action", "add_node"}, {"model_name", "AlwaysSuccess"}, {"x", 400}, {"y", -50}});
  // The steps below need a real node id, so the test stops here if the add failed, and prints the
  // reason.
  ASSERT_TRUE(added["success"].toBool()) << failure(added).toStdString();
  const qint64 node = added["node_id"].toInteger();
  const auto* info = canvas->graphModel()->getNodeInfo(static_cast<NodeId>(node));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->item->pos(), QPointF(400, -50));
  EXPECT_EQ(undoStack()["current_text"].toString(), "Add node");

  // Connecting is a second step on the stack. The add and the connect are not merged, which the
  // count of 2 below confirms.
  const QJsonObject connected = edit({{"action", "connect_nodes"}, {"from", ids.seq}, {"to", node}});
  ASSERT_TRUE(connected["success"].toBool()) << failure(connected).toStdString();
  EXPECT_EQ(connected["connection"].toObject(), (QJsonObject{{"from", ids.seq}, {"to", node}}));
  // Kept as the target state for the two redos at the end. The canvas now holds seven nodes
  // including the root, while the stored tree is expected to reach six.
  const QJsonObject edited = structure();
  EXPECT_TRUE(edges(edited).contains({ids.seq, node}));
  const QJsonObject stack = undoStack();
  EXPECT_EQ(stack["count"].toInt(), 2);
  EXPECT_EQ(stack["current_text"].toString(), "Connecting nodes");

  // The stored tree takes the new child through the graph model's delayed write-back.
  EXPECT_TRUE(QTest::qWaitFor([&] { return _data->findTree(mainTree(), true)->nodes.size() == 6; }, 2000));

  // Index 2 becomes 1. Just the connection goes; the new node stays on the canvas without a
  // parent, and a step remains in both directions.
  const QJsonObject undone = edit({{"action", "undo"}});
  EXPECT_TRUE(undone["can_undo"].toBool());
  EXPECT_TRUE(undone["can_redo"].toBool());
  EXPECT_EQ(undone["index"].toInt(), 1);
  EXPECT_FALSE(edges(structure()).contains({ids.seq, node}));
  EXPECT_TRUE(nodeIds(structure()).contains(node));

  // The second undo removes the node itself and brings back the original ids and edges.
  edit({{"action", "undo"}});
  EXPECT_EQ(nodeIds(structure()), nodeIds(original));
  EXPECT_EQ(edges(structure()), edges(original));
  // A third undo finds nothing left and stays at index 0 instead of failing or going below it.
  const QJsonObject bottom = edit({{"action", "undo"}});
  EXPECT_FALSE(bottom["can_undo"].toBool());
  EXPECT_EQ(bottom["index"].toInt(), 0);

  // Two redos replay the add and then the connect, from index 0 up to 2.
  edit({{"action", "redo"}});
  const QJsonObject top = edit({{"action", "redo"}});
  EXPECT_FALSE(top["can_redo"].toBool());
  EXPECT_EQ(top["index"].toInt(), 2);
  // The node must return under its old id. With a new one, the redone connection would name a node
  // that does not exist, and these sets would differ.
  EXPECT_EQ(nodeIds(structure()), nodeIds(edited));
  EXPECT_EQ(edges(structure()), edges(edited));
}

// A single coordinate counts as no position for add_node, while move_node refuses it with an
// error.
TEST_F(CanvasCommandsTest, AddWithHalfAPositionKeepsThePlaceTheModelChose)
{
  GraphicsWidget* canvas = openMain();
  // The add without coordinates supplies the reference: the place the model picks by itself. The
  // second add sends x alone and must end up at the same place.
  const QJsonObject plain = edit({{"action", "add_node"}, {"model_name", "AlwaysFailure"}});
  const QJsonObject half = edit({{"action", "add_node"}, {"model_name", "AlwaysFailure"}, {"x", 900}});
  const auto position = [canvas](const QJsonObject& result) {
    return canvas->graphModel()->nodePosition(static_cast<NodeId>(result["node_id"].toInteger()));
  };
  EXPECT_EQ(position(half), position(plain));
  // Guards against x being taken over on its own.
  EXPECT_NE(position(half).x(), 900);
}

// Compares the two ways a node changes place: a move can be undone, while arranging leaves the
// undo stack as it is.
TEST_F(CanvasCommandsTest, MoveIsOneUndoStepAndArrangingIsNone)
{
  GraphicsWidget* canvas = openMain();
  const Ids ids = idsOf(canvas);
  BehaviorTreeInstanceGraphModel& model = *canvas->graphModel();
  // The place after loading. The test later expects arranging to bring the leaf back to exactly
  // this point.
  const QPointF start = model.nodePosition(static_cast<NodeId>(ids.leaf));

  // The fractional x shows that positions are not rounded to whole units.
  const QJsonObject moved = edit({{"action", "move_node"}, {"id", ids.leaf}, {"x", 700.5}, {"y", 300}});
  EXPECT_EQ(moved, (QJsonObject{{"success", true}, {"node_id", ids.leaf}}));
  EXPECT_EQ(model.nodePosition(static_cast<NodeId>(ids.leaf)), QPointF(700.5, 300));
  EXPECT_EQ(undoStack()["current_text"].toString(), "Move node");
  // Moving a node that is not there, or to where it stands, takes no step.
  EXPECT_TRUE(edit({{"action", "move_node"}, {"id", 999999}, {"x", 1}, {"y", 1}})["success"].toBool());
  // The same target again succeeds but adds nothing, so the count below is still 1 after three
  // move requests.
  EXPECT_TRUE(edit({{"action", "move_node"}, {"id", ids.leaf}, {"x", 700.5}, {"y", 300}})["success"].toBool());
  EXPECT_EQ(undoStack()["count"].toInt(), 1);

  // Arranging moves the leaf from (700.5, 300) back to its start, yet the stack keeps its single
  // move.
  EXPECT_EQ(vantu2::autoArrange(*_views, {}), (QJsonObject{{"success", true}}));
  EXPECT_EQ(model.nodePosition(static_cast<NodeId>(ids.leaf)), start);
  EXPECT_EQ(undoStack()["count"].toInt(), 1);

  // The leaf already stands at its start, so the position cannot tell whether the undo ran. The
  // index can: it falls from 1 to 0.
  edit({{"action", "undo"}});
  EXPECT_EQ(model.nodePosition(static_cast<NodeId>(ids.leaf)), start);
  EXPECT_EQ(undoStack()["index"].toInt(), 0);
}

// Follows a selection through reading, deleting and undoing, first with nodes and then with a
// connection.
TEST_F(CanvasCommandsTest, SelectionIsReadAndDeletedWithoutTheRoot)
{
  GraphicsWidget* canvas = openMain();
  const Ids ids = idsOf(canvas);
  BehaviorTreeInstanceGraphModel& model = *canvas->graphModel();

  // Deleting an empty selection succeeds with zero counts and must not leave an empty step on the
  // stack.
  const QJsonObject nothing = edit({{"action", "delete_selection"}});
  EXPECT_EQ(nothing, (QJsonObject{{"success", true}, {"deleted_nodes", 0}, {"deleted_connections", 0}}));
  EXPECT_EQ(undoStack()["count"].toInt(), 0);

  // The canvas never lets its root be selected; one that is selected anyway must stay and not count.
  model.getNodeInfo(static_cast<NodeId>(ids.root))->item->setFlag(QGraphicsItem::ItemIsSelectable, true);
  // Without keep_selection the new node replaces the selection; the next two calls pass it and so
  // add to what is selected.
  EXPECT_EQ(edit({{"action", "select_node"}, {"id", ids.root}}), (QJsonObject{{"success", true}}));
  edit({{"action", "select_node"}, {"id", ids.leaf}, {"keep_selection", true}});
  // An unknown id is ignored. It neither clears the selection nor adds to it, so two ids remain
  // below.
  edit({{"action", "select_node"}, {"id", 999999}, {"keep_selection", true}});
  const QJsonObject selection = vantu2::getSelection(*_views, {});
  // Size and membership are checked separately because the order of the selected ids is not fixed.
  EXPECT_EQ(selection["node_ids"].toArray().size(), 2);
  EXPECT_TRUE(selection["node_ids"].toArray().contains(ids.root));
  EXPECT_TRUE(selection["node_ids"].toArray().contains(ids.leaf));
  EXPECT_EQ(selection["connection_ids"].toArray(), QJsonArray());
  EXPECT_TRUE(vantu2::getNodeDetails(*_views, {{"id", ids.leaf}})["selected"].toBool());

  // Root and leaf are selected, but only the leaf counts. The edge from inv to leaf goes with it
  // and still leaves deleted_connections at 0, since that number covers the connections selected
  // themselves.
  const QJsonObject deleted = edit({{"action", "delete_selection"}});
  EXPECT_EQ(deleted, (QJsonObject{{"success", true}, {"deleted_nodes", 1}, {"deleted_connections", 0}}));
  EXPECT_TRUE(model.nodeExists(static_cast<NodeId>(ids.root)));
  EXPECT_FALSE(model.nodeExists(static_cast<NodeId>(ids.leaf)));
  EXPECT_EQ(undoStack()["current_text"].toString(), "Delete selection");

  // One undo restores the leaf and also the edge that disappeared with it.
  edit({{"action", "undo"}});
  EXPECT_TRUE(model.nodeExists(static_cast<NodeId>(ids.leaf)));
  EXPECT_TRUE(edges(structure()).contains({ids.inv, ids.leaf}));

  const BtGraphics::ConnectionId cut{static_cast<NodeId>(ids.seq), static_cast<NodeId>(ids.fail)};
  // The edit commands used here select nodes only, so the connection is selected on its scene
  // item. The scene returns items of several kinds, and the cast picks out the connections.
  for (QGraphicsItem* item : model.scene()->items())
  {
    auto* connection = dynamic_cast<BtGraphics::BtConnectionItem*>(item);
    if (connection != nullptr && connection->connectionId() == cut)
    {
      connection->setSelected(true);
    }
  }
  EXPECT_EQ(vantu2::getSelection(*_views, {})["connection_ids"].toArray(),
            (QJsonArray{QJsonObject{{"from", ids.seq}, {"to", ids.fail}}}));
  // Zero deleted nodes also shows that the leaf restored by the undo is not selected any more.
  EXPECT_EQ(edit({{"action", "delete_selection"}}),
            (QJsonObject{{"success", true}, {"deleted_nodes", 0}, {"deleted_connections", 1}}));
  EXPECT_FALSE(model.connectionExists(cut));
  // Deleting a connection must leave the node at its In end in place.
  EXPECT_TRUE(model.nodeExists(cut.inNodeId));

  // Something has to be selected first, or clearing would prove nothing.
  edit({{"action", "select_node"}, {"id", ids.seq}});
  EXPECT_EQ(edit({{"action", "clear_selection"}}), (QJsonObject{{"success", true}}));
  EXPECT_EQ(vantu2::getSelection(*_views, {})["node_ids"].toArray(), QJsonArray());
}

// Covers setting two attributes at once, removing one with an empty value, and the write to the
// stored tree.
TEST_F(CanvasCommandsTest, AttributesAreSetAndRemovedAsOneEdit)
{
  GraphicsWidget* canvas = openMain();
  const Ids ids = idsOf(canvas);
  // A reference to the live map of the instance, so the checks below see each edit without
  // fetching the node again.
  const auto& attributes = canvas->graphModel()->getNodeInfo(static_cast<NodeId>(ids.leaf))->instance->attributes;

  const QJsonObject set = edit({{"action", "set_node_attributes"},
                                {"id", ids.leaf},
                                {"attributes", QJsonObject{{"_skipIf", "done"}, {"_description", "a leaf"}}}});
  // QJsonObject keeps its keys sorted, so "_description" comes first although "_skipIf" was
  // written first.
  EXPECT_EQ(set["modified"].toArray(), (QJsonArray{"_description", "_skipIf"}));
  // The JSON names map to enum keys: "_skipIf" to pre_skipIf and "_description" to comment.
  EXPECT_EQ(attributes.at(vantu::NodeAttribute::pre_skipIf), "done");
  EXPECT_EQ(attributes.at(vantu::NodeAttribute::comment), "a leaf");
  EXPECT_EQ(undoStack()["current_text"].toString(), "Edit node");

  // An empty value removes the attribute instead of storing an empty text, and it is still listed
  // as modified.
  const QJsonObject cleared = edit(
      {{"action", "set_node_attributes"}, {"id", ids.leaf}, {"attributes", QJsonObject{{"_description", ""}}}});
  EXPECT_EQ(cleared["modified"].toArray(), (QJsonArray{"_description"}));
  EXPECT_FALSE(attributes.contains(vantu::NodeAttribute::comment));
  // Two edits make two steps, so the first one, with its two attributes, took just one.
  EXPECT_EQ(undoStack()["count"].toInt(), 2);

  // The stored tree takes the attribute too.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        // The tree is looked up anew on each pass, because the delayed write may happen between
        // two passes.
        for (const auto& node : _data->findTree(mainTree(), true)->nodes)
        {
          if (node->instance_name == "leaf")
          {
            return node->attributes.contains(vantu::NodeAttribute::pre_skipIf);
          }
        }
        // A stored tree without the leaf counts as not ready, so the wait goes on until its two
        // seconds are over.
        return false;
      },
      2000));
}

}  // namespace
