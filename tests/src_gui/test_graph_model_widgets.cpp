// A node's widget exists only while the node can be seen; whatever the widget shows comes from
// the node, so a node looks and measures the same whether its widget is made yet or not.
#include "graph_lookups.h"
#include "behaviortreegraphmodel.h"
#include "data_controller.h"
#include "view_controller.h"
#include "widgets/node_widget.h"
#include "widgets/port_edit.h"

#include <bt_graphics/bt_graphics_scene.h>
#include <bt_graphics/bt_graphics_view.h>
#include <bt_graphics/bt_node_item.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

using BtGraphics::NodeId;
using GraphModel = BehaviorTreeInstanceGraphModel;
using vantu::NodeAttribute;

// Each load() stores its tree under this one id, so a later load in the same test works on the
// newly inserted tree.
const TreeID kTree{"/widgets/tree.xml", "Tree"};
// Shared by the tests because a decoration is compared with the one already shown, and that needs
// the same icon and text.
const QString kDecoration = QStringLiteral(":/resources/icons_svg/comment.svg");

// Builds small trees in memory and loads them into a model on a scene without a view, so no node
// counts as seen until a test adds a view or asks for a widget. Widget state and node state can
// then be compared before and after the widget is made.
class GraphModelWidgets : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Settings persist between runs and steer how nodes are drawn, so leftovers of another test
    // would change the measured sizes.
    QSettings().clear();
    _data.init();
    _views.setModeFlags(CopyPaste | UndoRedo | DropNode | ContextMenuNode | ModifyTreeId);
    _move = std::make_shared<vantu::NodeModel>();
    _move->name = "MoveTo";
    _move->type = BT::NodeType::ACTION;
    // The order matters: goal is 0, speed is 1 and result is 2, both in the port values and in
    // editor().
    _move->ports = {{"goal", BT::PortDirection::INPUT, "", "int", "where to go"},
                    {"speed", BT::PortDirection::INPUT, "1.0", "double", "metres per second"},
                    {"result", BT::PortDirection::OUTPUT, "", "bool", "the outcome"}};
    _data.addModel(_move);
  }

  // A Sequence over the given nodes, stored as the tree and loaded into a new model.
  std::unique_ptr<GraphModel> load(const std::vector<vantu::NodeInstance::Ptr>& children)
  {
    auto tree = std::make_shared<vantu::TreeInstance>();
    tree->tree_name = kTree.treeName.toStdString();
    tree->models_library = _data.modelLibrary();
    auto top = std::make_shared<vantu::NodeInstance>(_data.findModel(QString("Sequence")).value());
    tree->nodes.push_back(top);
    for (const auto& child : children)
    {
      // The link is set in both directions, by uid and by pointer, before the tree is stored.
      child->parent = {top->uid, top};
      top->children.push_back({child->uid, child});
      tree->nodes.push_back(child);
    }
    // The hash is taken once the nodes are complete and before the tree is handed over, so it
    // describes what is stored.
    tree->updateHash();
    _data.insertTree(kTree, tree);
    auto model = std::make_unique<GraphModel>(&_data.instance(), &_views);
    model->setScene(&_scene);
    // Expected and not asserted, since the fatal form needs a function that returns void.
    EXPECT_TRUE(model->initializeTree(kTree).has_value());
    model->setTreeSyncEnabled(true);
    model->setUndoStackEnabled(true);
    return model;
  }

  // The values are matched to the ports by position, so they must come in the order goal, speed,
  // result.
  vantu::NodeInstance::Ptr move(const std::string& name, std::vector<std::string> values)
  {
    auto node = std::make_shared<vantu::NodeInstance>(_move);
    node->instance_name = name;
    node->port_values = std::move(values);
    return node;
  }

  // Reads the size the model keeps for a node, which exists with or without a widget.
  std::map<NodeId, QSize> sizes(const GraphModel& model) const
  {
    std::map<NodeId, QSize> result;
    for (const NodeId id : model.allNodeIds())
    {
      result[id] = model.getNodeInfo(id)->geometry_data.size;
    }
    return result;
  }

  // Asking for the widget makes it if the node has none yet, so this call raises
  // nodeWidgetCount(). The index relies on the editors being found in port order.
  static PortEdit* editor(GraphModel& model, NodeId id, int port)
  {
    return model.nodeWidget(id)->findChildren<PortEdit*>().at(port);
  }

  // Declared before the view controller, which holds a pointer to it, so it is also destroyed
  // after it.
  DataController _data{nullptr};
  ViewController _views{&_data, nullptr};
  BtGraphics::BtGraphicsScene _scene;
  vantu::NodeModel::Ptr _move;
};

TEST_F(GraphModelWidgets, NodesWithoutWidgetsTakeTheRoomTheirWidgetsTake)
{
  // The first node of each look is measured on a widget; the others of the row take the room
  // measured for the first, unless what tells them apart counts.
  const std::vector<std::string> ports{"{goal}", "1.5", "{out}"};
  // A function and not a list, because load() links the nodes into a tree and each round of
  // settings needs unlinked ones.
  const auto nodes = [&] {
    std::vector<vantu::NodeInstance::Ptr> made{
        move("move_1", ports), move("move_2", ports), move("MoveTo", ports),
        move("a rather longer name than any port row of the node", ports), move("<b>rich</b>", ports),
        move("values", {"{goal_1}", "2.5", "{out_1}"}), move("values", {"{goal_7}", "3.5", "{out_7}"}),
        move("values", {"", "", ""}), move("values", {"first line\nsecond line", "1.5", "{out}"}),
        move("values", {"a value far wider than any name or header of the node", "1.5", "{out}"})};
    // A short script, one wider than any port row and one of two lines, so that the conditions can
    // leave the size alone, widen the node or make it taller.
    for (const char* script : {"x > 1", "a_much_longer_condition > the_widest_port_row_of_all", "a := 1\nb := 2"})
    {
      auto conditions = move("conditions", ports);
      conditions->attributes[NodeAttribute::pre_skipIf] = script;
      conditions->attributes[NodeAttribute::post_onSuccess] = script;
      made.push_back(conditions);
    }
    // Same name and values as the first node, so the presence of an empty comment is all that sets
    // it apart.
    auto commented = move("move_1", ports);
    commented->attributes[NodeAttribute::comment] = "";
    made.push_back(commented);
    auto sequence = std::make_shared<vantu::NodeInstance>(_data.findModel(QString("Sequence")).value());
    sequence->instance_name = "group";
    made.push_back(sequence);
    return made;
  };
  struct Settings
  {
    bool ports_show;
    bool multirow;
    bool adaptive;
    bool prepost;
  };
  // Each differs from the one before it in one setting.
  for (const Settings s : {Settings{true, false, false, true}, Settings{false, false, false, true},
                           Settings{true, true, false, true}, Settings{true, true, true, true},
                           Settings{true, true, true, false}})
  {
    // Written before load(), because the sizes compared below are those the model works out under
    // these settings.
    QSettings settings;
    settings.setValue("Settings::ports_show", s.ports_show);
    settings.setValue("Settings::multirow_ports", s.multirow);
    settings.setValue("Settings::multirow_adaptive", s.adaptive);
    settings.setValue("Settings::prepost_show", s.prepost);
    const auto model = load(nodes());
    model->setNodeDecoration(test_support::nodeIdByName(*model, "move_2"), kDecoration, "marked");
    // Fifteen nodes made above, the Sequence from load() and one more that the model itself has.
    // The deletion test shows the same surplus: 32 for 30 nodes.
    ASSERT_EQ(model->allNodeIds().size(), 17u);
    const std::string context = std::to_string(s.ports_show) + std::to_string(s.multirow) +
                                std::to_string(s.adaptive) + std::to_string(s.prepost);
    EXPECT_EQ(model->nodeWidgetCount(), 0u) << "no view shows the tree " << context;
    // Taken while no widget exists, so these are the sizes the model arrived at without one.
    const auto before = sizes(*model);

    model->makeAllNodeWidgets();
    // Layout requests are posted events. They must be handled before measuring, or a widget that
    // resizes late would go unnoticed.
    QCoreApplication::processEvents();
    EXPECT_EQ(model->nodeWidgetCount(), model->allNodeIds().size());
    for (const auto& [id, size] : sizes(*model))
    {
      EXPECT_EQ(size, before.at(id)) << model->getNodeInfo(id)->instance->instance_name << " " << context;
      // The item embeds the widget, and a difference between the two sizes would show as clipping
      // or as an empty margin.
      EXPECT_EQ(model->getNodeInfo(id)->item->embeddedWidget()->size(),
                model->getNodeInfo(id)->widget->size());
    }
  }
}

TEST_F(GraphModelWidgets, AWidgetMadeLaterShowsWhatItsNodeHolds)
{
  // goal is an int read from {clash}, which a bool output writes: a type mismatch.
  const auto model = load({move("reader", {"{clash}", "1", "{done}"}), move("writer", {"{x}", "1", "{clash}"}),
                           move("other", {"{x}", "1", "{y}"})});
  const NodeId reader = test_support::nodeIdByName(*model, "reader");
  const NodeId other = test_support::nodeIdByName(*model, "other");
  // The check, the decoration and the highlight are all requested while no widget exists. The
  // model has to keep the results and apply them when a widget is made.
  model->checkPortTypeMismatches();
  model->setNodeDecoration(reader, kDecoration, "marked");
  model->onHighlightPortsRequested("{x}");
  ASSERT_EQ(model->nodeWidgetCount(), 0u);

  EXPECT_TRUE(editor(*model, reader, 0)->errorsAsToolTipText().contains("Type mismatch with result"));
  // Setting a decoration returns false when it changes nothing, which proves that the new widget
  // already had it.
  EXPECT_FALSE(model->nodeWidget(reader)->setDecoration(kDecoration, "marked")) << "the decoration is shown";
  EXPECT_FALSE(model->nodeWidget(reader)->property("locked").toBool());
  EXPECT_TRUE(editor(*model, other, 0)->property("highlighted").toBool())
      << "highlighted with the writer, whose widget is not made";
  // Only the reader and the other node were asked for. The writer took part in both the mismatch
  // and the highlight without getting a widget.
  EXPECT_EQ(model->nodeWidgetCount(), 2u);

  // The writer stops clashing: the reader's widget hears of it, the model keeps it for others.
  model->getNodeInfo(test_support::nodeIdByName(*model, "writer"))->instance->port_values[2] = "{z}";
  model->onNodeInstanceUpdated(test_support::nodeIdByName(*model, "writer"));
  EXPECT_TRUE(editor(*model, reader, 0)->errorsAsToolTipText().isEmpty());
  // Highlighting needs at least two ports that name the entry: {x} had two, {done} has one. The
  // new request also has to clear the mark left by {x}.
  model->onHighlightPortsRequested("{done}");
  EXPECT_FALSE(editor(*model, other, 0)->property("highlighted").toBool()) << "one port names {done}";
}

TEST_F(GraphModelWidgets, NodesInSightGetWidgetsAFewATurnAndFarOnesLoseThemAgain)
{
  std::vector<vantu::NodeInstance::Ptr> nodes;
  // Far more nodes than a view of 600 by 400 can show, so the counts below can tell nodes in sight
  // from the rest.
  for (int i = 0; i < 430; ++i)
  {
    nodes.push_back(move("move_" + std::to_string(i), {"{g}", "1", "{r}"}));
  }
  const auto model = load(nodes);
  BtGraphics::BtGraphicsView view(&_scene);
  view.resize(600, 400);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  const NodeId first = test_support::nodeIdByName(*model, "move_0");
  const NodeId last = test_support::nodeIdByName(*model, "move_429");
  const auto hasWidget = [&](NodeId id) { return model->getNodeInfo(id)->widget != nullptr; };
  // A fixed scale bounds how many nodes fit in the view. The scene rectangle has to cover all
  // items, or centerOn() could not scroll to the far ones.
  view.setupScale(1.0);
  view.setSceneRect(_scene.itemsBoundingRect());
  view.centerOn(model->getNodeInfo(first)->item);
  // Widgets are made over several turns of the event loop, so the test waits for one instead of
  // checking at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return hasWidget(first); }));
  EXPECT_FALSE(hasWidget(last));
  EXPECT_LT(model->nodeWidgetCount(), 20u) << "only what the view shows";

  // Selected before the release, since selection is what should save this node, which is far
  // outside the view.
  model->getNodeInfo(last)->item->setSelected(true);
  model->makeAllNodeWidgets();
  model->releaseUnseenWidgets();
  EXPECT_TRUE(hasWidget(first));
  EXPECT_TRUE(hasWidget(last)) << "a selected node keeps its widget";
  // All 432 nodes had a widget a moment ago. A few beyond the visible ones may stay, hence a
  // looser limit than the 20 above.
  EXPECT_LT(model->nodeWidgetCount(), 60u);
  EXPECT_EQ(model->getNodeInfo(last)->item->embeddedWidget(), model->getNodeInfo(last)->widget);

  // Scrolled to the end of the column, the nodes there come back; the size they keep is theirs.
  const NodeId middle = test_support::nodeIdByName(*model, "move_300");
  // Read before scrolling there, so it is compared with the size after the widget has been made
  // anew.
  const QSize kept = model->getNodeInfo(middle)->geometry_data.size;
  view.centerOn(model->getNodeInfo(middle)->item);
  ASSERT_TRUE(QTest::qWaitFor([&] { return hasWidget(middle); }));
  EXPECT_EQ(model->getNodeInfo(middle)->geometry_data.size, kept);
}

TEST_F(GraphModelWidgets, WidgetsOfDeletedNodesGoAFewATurnAndReachNothing)
{
  std::vector<vantu::NodeInstance::Ptr> nodes;
  for (int i = 0; i < 30; ++i)
  {
    nodes.push_back(move("move_" + std::to_string(i), {"{g}", "1", "{r}"}));
  }
  const auto model = load(nodes);
  model->makeAllNodeWidgets();
  std::vector<NodeId> doomed;
  // A QPointer turns null when its widget is destroyed, so the test can watch the deletion without
  // touching freed memory.
  std::vector<QPointer<NodeWidget>> widgets;
  for (int i = 0; i < 30; ++i)
  {
    doomed.push_back(test_support::nodeIdByName(*model, "move_" + std::to_string(i)));
    widgets.emplace_back(model->nodeWidget(doomed.back()));
  }
  const auto alive = [&] { return std::ranges::count_if(widgets, [](const auto& w) { return !w.isNull(); }); };
  ASSERT_EQ(model->deleteNodes(doomed), 30);
  // Records the deletion as an undo step, which the undo() below relies on to bring the nodes
  // back.
  model->saveUndoState(REMOVE_SELECTION, 0);
  for (const auto& widget : widgets)
  {
    ASSERT_FALSE(widget.isNull());
    EXPECT_EQ(widget->graphicsProxyWidget()->scene(), nullptr) << "out of sight at once";
    // With its signals blocked, a widget waiting for destruction cannot report anything to the
    // model, even if an editor inside it still fires.
    EXPECT_TRUE(widget->signalsBlocked());
  }
  // Runs the deletions already posted. A widget handed to deleteLater() during deleteNodes() would
  // be gone after this line.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(alive(), 30) << "none destroyed in the turn of the deletion";

  // Brought back while the old widgets wait, the nodes get widgets of their own; what an old one
  // still does reaches no node.
  model->undoStack()->undo();
  ASSERT_EQ(model->allNodeIds().size(), 32u);
  const int steps = model->undoStack()->count();
  // The editor's window is the top widget it sits in, so this shows that the restored node did not
  // take its old widget back.
  EXPECT_NE(editor(*model, doomed[0], 0)->window(), widgets[0].data());
  PortEdit* stale = widgets[0]->findChildren<PortEdit*>().at(0);
  stale->setText("{stale}");
  emit stale->editingFinished();
  ASSERT_TRUE(QTest::qWaitFor([&] { return alive() == 0; }, 5000));
  EXPECT_EQ(model->getNodeInfo(doomed[0])->instance->port_values[0], "{g}");
  EXPECT_EQ(model->undoStack()->count(), steps) << "no undo step from a dying widget";
  // The count alone could miss a stray step. With count 1 and index 0 after the undo, a push drops
  // the undone step and leaves the count at 1, but moves the index to 1.
  EXPECT_EQ(model->undoStack()->index(), steps - 1);
}

}  // namespace
