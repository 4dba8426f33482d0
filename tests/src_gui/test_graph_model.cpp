/*
 * Exercises the canvas model of a behavior tree against the stored tree it was loaded from. The
 * fixture fills a data controller with trees from a file, load() lays one of them out on a scene,
 * and the tests edit the canvas and then look at signals, positions and the stored tree. Edits
 * reach the stored tree through a write-back, which needs the undo/redo mode, tree sync switched
 * on and a valid tree. A batch removal is written at once, while moves and widget edits are
 * written later from the event loop. Later tests cover type clashes between ports that share an
 * entry.
 */
#include "graph_lookups.h"
#include "behaviortreegraphmodel.h"
#include "data_controller.h"
#include "flags_lock_helper.h"
#include "view_controller.h"
#include "widgets/node_widget.h"
#include "widgets/port_edit.h"

#include <bt_graphics/bt_graphics_scene.h>
#include <bt_graphics/bt_node_item.h>

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using BtGraphics::ConnectionId;
using BtGraphics::NodeId;
using BtGraphics::PortType;
using GraphModel = BehaviorTreeInstanceGraphModel;

// UndoRedo is the flag that lets a canvas write back. The monitor set lacks it and has
// ReorderOnStyle instead, and tests below depend on both differences.
const ModeFlags kEditorFlags = CopyPaste | UndoRedo | DropNode | ContextMenuNode | ModifyTreeId;
const ModeFlags kMonitorFlags = AllLocked | AllNormalStyle | AllConfigable | ReorderOnStyle;

const QString kTreesFile = QStringLiteral(VANTU_TEST_DATA_DIR "/graph_model/trees.xml");

// Holds the data, the views and the scene that the models under test point to. In the tree
// "Mixed", "top" has the children "inner" (with "a" and "b"), "inv" (with "under_dec", which holds
// "c" and "d") and "outer" (with "fs", which holds "f"). The names and counts expected below
// follow from this shape.
class GraphModelTest : public ::testing::Test
{
protected:
  // One test also calls this between its cases to get the trees back as the file has them, so it
  // has to work when run again on the same fixture.
  void SetUp() override
  {
    _data.init();
    _views.setModeFlags(kEditorFlags);
    tinyxml2::XMLDocument doc;
    const tinyxml2::XMLElement* root = _data.openXMLFile(kTreesFile, doc);
    ASSERT_NE(root, nullptr);
    DataController::TreeMap trees;
    ASSERT_TRUE(_data.getTreesFromXml(root, trees));
    for (auto it = trees.begin(); it != trees.end(); ++it)
    {
      _data.insertTree(treeId(it.key()), it.value());
    }
    // The file reader refuses a control node without children; the canvas can still meet one.
    auto lonely = std::make_shared<vantu::NodeInstance>(_data.findModel(QString("Sequence")).value());
    lonely->instance_name = "lonely";
    auto empty = std::make_shared<vantu::TreeInstance>();
    empty->tree_name = "EmptySequence";
    empty->models_library = _data.modelLibrary();
    // A lone Sequence with no child makes the tree invalid, which the validity tests need as their
    // starting point.
    empty->nodes = {lonely};
    _data.insertTree(treeId("EmptySequence"), empty);
  }

  static TreeID treeId(const QString& name) { return TreeID{kTreesFile, name}; }

  // Returns the tree that write-backs change in place, so a pointer taken before an edit shows the
  // result afterwards. To compare with the old state, copy `nodes` first.
  vantu::TreeInstance::Ptr storedTree(const QString& name) { return _data.findTree(treeId(name), true); }

  // As the canvas loads a tree: write-back and undo off while loading, both on afterwards.
  std::unique_ptr<GraphModel> load(const QString& name, bool sync = true)
  {
    auto model = std::make_unique<GraphModel>(&_data.instance(), &_views);
    model->setScene(&_scene);
    // EXPECT and not ASSERT, because the ASSERT macros can be used only in functions that return
    // void.
    EXPECT_TRUE(model->initializeTree(treeId(name)).has_value());
    // With `sync` false both switches stay off, and edits remain on the canvas without reaching
    // the stored tree or the undo stack.
    model->setTreeSyncEnabled(sync);
    model->setUndoStackEnabled(sync);
    return model;
  }

  static NodeId idOf(const GraphModel& model, const std::string& instanceName)
  {
    return test_support::nodeIdByName(model, instanceName);
  }

  static std::vector<std::string> childNames(const GraphModel& model, NodeId id)
  {
    std::vector<std::string> names;
    for (const auto& [child, pos] : model.getOrderedChildrenNodes(id, false))
    {
      names.push_back(model.getNodeInfo(child)->instance->instance_name);
    }
    // Sorted by name, so callers compare which children there are and not how they are placed.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Unlike childNames(), this keeps the stored order, which the reorder tests compare.
  static std::vector<std::string> storedChildNames(const vantu::TreeInstance& tree, const std::string& parent)
  {
    return test_support::storedChildNames(tree, parent);
  }

  static bool storedHasNode(const vantu::TreeInstance& tree, const std::string& name)
  {
    return std::any_of(tree.nodes.begin(), tree.nodes.end(), [&](const auto& n) { return n->instance_name == name; });
  }

  // The order of the members matters: `_views` is given a pointer to `_data`, so `_data` has to be
  // built before it and destroyed after it. The models are locals of the tests and are gone before
  // these three.
  DataController _data{nullptr};
  ViewController _views{&_data, nullptr};
  BtGraphics::BtGraphicsScene _scene;
};

TEST_F(GraphModelTest, OneActionTreeLoadsAsRootAndActionWithValidityReportedOnce)
{
  // Built by hand and not with load(), so that the spy is connected before the tree is initialized
  // and sees the first verdict.
  GraphModel model(&_data.instance(), &_views);
  model.setScene(&_scene);
  QSignalSpy validity(&model, &GraphModel::treeValidityChanged);
  ASSERT_TRUE(model.initializeTree(treeId("OneAction")).has_value());

  // The two nodes are the action from the file and the root that the canvas adds.
  ASSERT_EQ(model.allNodeIds().size(), 2u);
  const NodeId root = model.getRootNodeId();
  const NodeId action = idOf(model, "only");
  EXPECT_EQ(model.ConnectionIdsOrdered(), (std::set<ConnectionId>{{root, action}}));
  EXPECT_TRUE(model.connections(root, PortType::In).empty());
  EXPECT_TRUE(model.connections(action, PortType::Out).empty());
  ASSERT_EQ(validity.count(), 1);
  EXPECT_TRUE(validity.at(0).at(0).toBool());
  EXPECT_TRUE(model.isTreeStateValid());

  const auto* rootInfo = model.getNodeInfo(root);
  EXPECT_EQ(rootInfo->instance->instance_name, "Root");
  EXPECT_TRUE(rootInfo->item->isRoot());
  EXPECT_FALSE(rootInfo->item->hasInputPort());
  EXPECT_TRUE(rootInfo->item->hasOutputPort());
  EXPECT_FALSE(model.getNodeInfo(action)->item->hasOutputPort());
  EXPECT_EQ(model.thisTreeNodeIds(), std::vector<NodeId>{action});
  // Arranged: the root at the origin, its child one column to the right.
  EXPECT_EQ(model.nodePosition(root), QPointF(0, 0));
  // The column starts 60 units to the right of the root's edge, so the expected x depends on the
  // width the root has at this moment.
  EXPECT_DOUBLE_EQ(model.nodePosition(action).x(), model.nodeSize(root).width() + 60);
  EXPECT_EQ(model.getNodeInfo(action)->item->pos(), model.nodePosition(action));
}

TEST_F(GraphModelTest, CanvasCopiesHoldNoChildrenAndAreNotTheStoredNodes)
{
  const auto model = load("Mixed", false);
  const auto stored = storedTree("Mixed");
  for (const NodeId id : model->thisTreeNodeIds())
  {
    const auto& instance = model->getNodeInfo(id)->instance;
    EXPECT_TRUE(instance->children.empty());
    // Compares pointers: a canvas that shared an instance with the stored tree would change that
    // tree with each edit, before any write-back.
    EXPECT_TRUE(std::none_of(stored->nodes.begin(), stored->nodes.end(), [&](const auto& n) { return n == instance; }));
  }
  // Neither side counts the canvas root, so the numbers match directly.
  EXPECT_EQ(model->thisTreeNodeIds().size(), stored->nodes.size());
}

TEST_F(GraphModelTest, InvalidTreeIsAnnouncedInvalidAndTheNextChangeOfVerdictIsReported)
{
  GraphModel model(&_data.instance(), &_views);
  model.setScene(&_scene);
  QSignalSpy validity(&model, &GraphModel::treeValidityChanged);
  ASSERT_TRUE(model.initializeTree(treeId("EmptySequence")).has_value());
  ASSERT_EQ(validity.count(), 1);
  // takeFirst() also empties the spy, so the counts below start again from 0.
  EXPECT_FALSE(validity.takeFirst().at(0).toBool());

  // The verdict is the same as before, so checking again returns it without a signal.
  EXPECT_FALSE(model.checkIfStateIsValid());
  EXPECT_EQ(validity.count(), 0);

  const auto model_ = model.nodeModel("AlwaysSuccess");
  ASSERT_NE(model_, nullptr);
  const NodeId child = model.addNode(vantu::NodeInstance(model_));
  model.addConnection({idOf(model, "lonely"), child});
  EXPECT_TRUE(model.checkIfStateIsValid());
  // Adding the node, connecting it and the explicit check add up to one signal, because the
  // verdict changes once, from invalid to valid.
  ASSERT_EQ(validity.count(), 1);
  EXPECT_TRUE(validity.at(0).at(0).toBool());
}

TEST_F(GraphModelTest, MissingTreeIsReportedAsErrorWithoutThrowing)
{
  GraphModel model(&_data.instance(), &_views);
  model.setScene(&_scene);
  QSignalSpy validity(&model, &GraphModel::treeValidityChanged);
  const auto result = model.initializeTree(TreeID{kTreesFile, "NoSuchTree"});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "Something is wrong");
  // The root is there even though no tree was found.
  EXPECT_EQ(model.allNodeIds().size(), 1u);
  ASSERT_EQ(validity.count(), 1);
  EXPECT_FALSE(validity.at(0).at(0).toBool());
  // "OneAction" exists, so it is the unknown node id that makes this call fail.
  EXPECT_FALSE(model.appendTree(12345678u, treeId("OneAction"), false).has_value());
}

TEST_F(GraphModelTest, CanvasIdsAreUniqueAcrossModels)
{
  const auto first = load("Mixed");
  const auto second = load("Mixed");
  const auto a = first->allNodeIds();
  const auto b = second->allNodeIds();
  EXPECT_EQ(a.size(), b.size());
  // Node ids come from one sequence for all models, so two canvases of the same tree share none,
  // not even for their roots.
  EXPECT_TRUE(std::none_of(a.begin(), a.end(), [&](NodeId id) { return b.contains(id); }));
  const NodeId next = GraphModel::newNodeId();
  EXPECT_EQ(GraphModel::newNodeId(), next + 1);
  // `next` was taken after both trees were loaded, so ids already in use have to lie below it.
  EXPECT_TRUE(std::all_of(b.begin(), b.end(), [&](NodeId id) { return id < next; }));
}

TEST_F(GraphModelTest, ConnectionPolicyAndRefusedEdges)
{
  const auto model = load("Mixed");
  const NodeId top = idOf(*model, "top");
  const NodeId inv = idOf(*model, "inv");
  const NodeId a = idOf(*model, "a");
  EXPECT_EQ(model->connectionPolicy(top, PortType::Out), BtGraphics::ConnectionPolicy::Many);
  EXPECT_EQ(model->connectionPolicy(top, PortType::In), BtGraphics::ConnectionPolicy::One);
  EXPECT_EQ(model->connectionPolicy(inv, PortType::Out), BtGraphics::ConnectionPolicy::One);
  // An unknown node gets the stricter answer, One.
  EXPECT_EQ(model->connectionPolicy(987654321u, PortType::Out), BtGraphics::ConnectionPolicy::One);

  // A refused edge is not reported by a return value; the missing signal is what shows it.
  QSignalSpy created(model.get(), &GraphModel::connectionCreated);
  model->addConnection({inv, a});                  // the decorator already has a child
  model->addConnection({a, top});                  // a cycle
  model->addConnection({top, idOf(*model, "b")});  // b already has a parent
  EXPECT_EQ(created.count(), 0);
  // This edge was refused above, so there is nothing to delete and the call returns false.
  EXPECT_FALSE(model->deleteConnection({inv, a}));
}

TEST_F(GraphModelTest, DeletionSignalsComeInOrder)
{
  const auto model = load("Mixed", false);
  const NodeId inner = idOf(*model, "inner");
  // Read before the deletion, since the node's info cannot be looked up by its id afterwards.
  const vantu::UID uid = model->getNodeInfo(inner)->uid();
  std::vector<QString> events;
  QObject::connect(model.get(), &GraphModel::connectionDeleted, [&](ConnectionId) { events.push_back("edge"); });
  QObject::connect(model.get(), &GraphModel::nodeDeleted, [&](NodeId id) {
    EXPECT_EQ(id, inner);
    events.push_back("node");
  });
  QObject::connect(model.get(), &GraphModel::nodeDeletedWithUID, [&](vantu::UID deleted, BT::NodeType type) {
    EXPECT_EQ(deleted, uid);
    EXPECT_EQ(type, BT::NodeType::CONTROL);
    events.push_back("uid");
  });
  ASSERT_TRUE(model->deleteNode(inner));
  // The three edges are the one from "top" and those to "a" and "b". Listeners hear of the edges
  // first, then of the canvas id and last of the uid.
  EXPECT_EQ(events, (std::vector<QString>{"edge", "edge", "edge", "node", "uid"}));
  EXPECT_FALSE(model->nodeExists(inner));
  events.clear();
  // Deleting the same id again returns false and sends no signal.
  EXPECT_FALSE(model->deleteNode(inner));
  EXPECT_TRUE(events.empty());
}

TEST_F(GraphModelTest, DeleteNodeKeepConnection)
{
  struct Case
  {
    std::string node;
    bool removed;
    std::string parent;
    std::vector<std::string> parentChildrenAfter;
  };
  // Removing "inner" hands its children to "top", and removing "fs" hands "f" to "outer". "a" has
  // no children to hand on and stays where it is.
  const std::vector<Case> cases{
      {"inner", true, "top", {"a", "b", "inv", "outer"}},
      {"a", false, "inner", {"a", "b"}},
      // The decorator could take one of the two children only.
      {"under_dec", false, "inv", {"under_dec"}},
      {"fs", true, "outer", {"f"}},
  };
  for (const auto& c : cases)
  {
    const auto model = load("Mixed", false);
    const auto nodesBefore = model->allNodeIds().size();
    EXPECT_EQ(model->deleteNodeKeepConnection(idOf(*model, c.node)), c.removed) << c.node;
    EXPECT_EQ(model->allNodeIds().size(), nodesBefore - (c.removed ? 1 : 0)) << c.node;
    EXPECT_EQ(childNames(*model, idOf(*model, c.parent)), c.parentChildrenAfter) << c.node;
    // Whether the node was removed or refused, the tree has to be valid afterwards: a refusal may
    // not leave it half rewired.
    EXPECT_TRUE(model->checkIfStateIsValid()) << c.node;
  }
  const auto model = load("Mixed", false);
  // The canvas root cannot be removed this way.
  EXPECT_FALSE(model->deleteNodeKeepConnection(model->getRootNodeId()));
}

TEST_F(GraphModelTest, DeleteNodeAndChildrenRemovesTheWholeBranch)
{
  const auto model = load("Mixed", false);
  const auto before = model->allNodeIds().size();
  model->deleteNodeAndChildren(idOf(*model, "inv"));
  // Four nodes go: "inv", "under_dec", "c" and "d".
  EXPECT_EQ(model->allNodeIds().size(), before - 4);
  EXPECT_EQ(childNames(*model, idOf(*model, "top")), (std::vector<std::string>{"inner", "outer"}));
}

TEST_F(GraphModelTest, RemovingSeveralNodesChecksAndWritesBackOnceForAll)
{
  const auto model = load("Mixed");
  QSignalSpy validity(model.get(), &GraphModel::treeValidityChanged);
  QSignalSpy updated(model.get(), &GraphModel::treeUpdated);
  std::vector<QString> events;
  const NodeId b = idOf(*model, "b");
  QObject::connect(model.get(), &GraphModel::nodeDeleted, [&](NodeId) {
    // The signals of a batch follow the removal of all its nodes.
    EXPECT_FALSE(model->nodeExists(b));
    events.push_back("node");
  });
  QObject::connect(model.get(), &GraphModel::nodeDeletedWithUID,
                   [&](vantu::UID, BT::NodeType) { events.push_back("uid"); });
  // The last id belongs to no node. It is skipped and not counted, which is why the result is 3
  // and not 4.
  const std::vector<NodeId> doomed{idOf(*model, "a"), b, idOf(*model, "inner"), 999999};

  // One by one, "inner" would lose its last child and the tree its validity, and get it back.
  EXPECT_EQ(model->deleteNodes(doomed), 3);
  // The tree is valid before the batch and after it, so no verdict may be sent for the states in
  // between.
  EXPECT_EQ(validity.count(), 0);
  EXPECT_EQ(events, (std::vector<QString>{"node", "uid", "node", "uid", "node", "uid"}));
  // Already 1 without waiting: a batch removal is written back before deleteNodes() returns,
  // unlike a move.
  EXPECT_EQ(updated.count(), 1);
  const auto stored = storedTree("Mixed");
  EXPECT_FALSE(storedHasNode(*stored, "inner"));
  EXPECT_EQ(storedChildNames(*stored, "top"), (std::vector<std::string>{"inv", "outer"}));

  // A branch goes the same way.
  model->deleteNodeAndChildren(idOf(*model, "inv"));
  // One more write for the four nodes of the branch, seen through the same `stored` pointer.
  EXPECT_EQ(updated.count(), 2);
  EXPECT_FALSE(storedHasNode(*stored, "d"));
}

TEST_F(GraphModelTest, ALargeTreeLetsTheEventLoopRunWhileItIsLaid)
{
  // 301 nodes: a sequence of actions, more than a small tree holds.
  auto tree = std::make_shared<vantu::TreeInstance>();
  tree->tree_name = "Wide";
  tree->models_library = _data.modelLibrary();
  const auto top = std::make_shared<vantu::NodeInstance>(_data.findModel(QString("Sequence")).value());
  tree->nodes.push_back(top);
  for (int i = 0; i < 300; ++i)
  {
    auto leaf = std::make_shared<vantu::NodeInstance>(_data.findModel(QString("AlwaysSuccess")).value());
    // The link has to be set on both sides, as parent of the leaf and as child of the sequence,
    // each with uid and pointer.
    leaf->parent = {top->uid, top};
    top->children.push_back({leaf->uid, leaf});
    tree->nodes.push_back(leaf);
  }
  _data.insertTree(treeId("Wide"), tree);

  // Timers (an automation client's commands and its socket among them) run between batches.
  int turns = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
  // An interval of 0 fires whenever the event loop gets a turn, so `turns` counts how often
  // loading let it run.
  ticker.start(0);
  const auto model = load("Wide");
  // With 300 leaves and batches of 25 that makes at least 12 turns.
  EXPECT_GE(turns, 300 / 25);
  EXPECT_EQ(model->thisTreeNodeIds().size(), 301u);
  // Every edge is kept, and the write-back finds the stored tree as the canvas lays it out.
  EXPECT_EQ(model->ConnectionIdsOrdered().size(), 301u);
  const auto stored = tree->nodes;
  model->updateTree();
  // Compares the node pointers: had the children been laid out in another order, the write-back
  // would have put new nodes in place of these.
  EXPECT_EQ(tree->nodes, stored);
}

TEST_F(GraphModelTest, ChildrenAreOrderedByPositionInBothLayouts)
{
  const auto model = load("Mixed", false);
  const NodeId top = idOf(*model, "top");
  const NodeId inner = idOf(*model, "inner");
  const NodeId inv = idOf(*model, "inv");
  const NodeId outer = idOf(*model, "outer");
  // x and y are chosen to give opposite orders. Horizontal sorts by y: inv 100, outer 200, inner
  // 300. Vertical sorts by x: inner 10, outer 20, inv 30.
  model->setNodePosition(inner, {10, 300});
  model->setNodePosition(inv, {30, 100});
  model->setNodePosition(outer, {20, 200});
  const auto order = [&] {
    std::vector<NodeId> ids;
    for (const auto& [id, pos] : model->getOrderedChildrenNodes(top, false))
    {
      ids.push_back(id);
    }
    return ids;
  };
  EXPECT_EQ(order(), (std::vector<NodeId>{inv, outer, inner}));
  // Changing the layout leaves the positions as they are; they are just read along the other axis.
  model->setPortLayout(BtGraphics::PortLayout::Vertical);
  EXPECT_EQ(order(), (std::vector<NodeId>{inner, outer, inv}));
  EXPECT_EQ(model->getNodeInfo(inner)->item->geometry().layout(), BtGraphics::PortLayout::Vertical);
  // An unknown parent gives an empty result with either value of the flag.
  EXPECT_TRUE(model->getOrderedChildrenNodes(987654321u, true).empty());
  EXPECT_TRUE(model->getOrderedChildrenNodes(987654321u, false).empty());
}

TEST_F(GraphModelTest, SetNodePositionToTheStoredPlaceEmitsNothing)
{
  const auto model = load("Mixed", false);
  const NodeId a = idOf(*model, "a");
  QSignalSpy moved(model.get(), &GraphModel::nodePositionUpdated);
  // Setting the position the node already has must not count as a move, or listeners would react
  // to nothing.
  model->setNodePosition(a, model->nodePosition(a));
  EXPECT_EQ(moved.count(), 0);
  model->setNodePosition(a, {-5, -7});
  EXPECT_EQ(moved.count(), 1);
  EXPECT_EQ(model->getNodeInfo(a)->item->pos(), QPointF(-5, -7));
}

TEST_F(GraphModelTest, ReorderIsWrittenBackAfterTheDelayAndATinyMoveWritesNothing)
{
  const auto model = load("Mixed");
  const NodeId a = idOf(*model, "a");
  const NodeId b = idOf(*model, "b");
  QSignalSpy updated(model.get(), &GraphModel::treeUpdated);

  // Too small to move "a" past "b", so the order of the children is unchanged.
  model->setNodePosition(a, model->nodePosition(a) + QPointF(2, 0.5));
  // wait() returns false when the time runs out without a signal, which is the wanted result here.
  EXPECT_FALSE(updated.wait(300));

  const auto stored = storedTree("Mixed");
  const auto before = stored->nodes;
  // Puts "a" 10 below "b", so in the horizontal layout the order becomes "b", "a".
  model->setNodePosition(a, model->nodePosition(b) + QPointF(0, 10));
  // The move does not write at once; the signal comes only when the event loop has run for the
  // delay.
  EXPECT_EQ(updated.count(), 0);
  ASSERT_TRUE(updated.wait(1000));
  EXPECT_EQ(updated.count(), 1);
  EXPECT_EQ(updated.at(0).at(0).value<TreeID>(), treeId("Mixed"));
  EXPECT_EQ(storedChildNames(*stored, "inner"), (std::vector<std::string>{"b", "a"}));
  // The stored tree gets fresh copies, never the canvas's own instances.
  for (const auto& node : stored->nodes)
  {
    EXPECT_NE(node, model->getNodeInfo(idOf(*model, node->instance_name))->instance);
  }
  // The root of the tree has to stay first in the stored list after a write-back.
  EXPECT_EQ(stored->nodes.front()->instance_name, "top");
  EXPECT_EQ(stored->nodes.size(), before.size());
}

TEST_F(GraphModelTest, AWriteBackReplacesTheStoredNodesOnlyWhenSomethingDiffers)
{
  struct Case
  {
    const char* label;
    std::function<void(GraphModel&)> edit;
    bool rewritten;
  };
  // Gives the canvas's own instance, so a case can change a field in place without the model being
  // told.
  const auto instance = [](GraphModel& model, const char* name) {
    return model.getNodeInfo(idOf(model, name))->instance;
  };
  const std::vector<Case> cases = {
      {"nothing", [](GraphModel&) {}, false},
      {"a name", [&](GraphModel& m) { instance(m, "a")->instance_name = "renamed"; }, true},
      {"an attribute", [&](GraphModel& m) { instance(m, "c")->attributes[vantu::NodeAttribute::comment] = "x"; }, true},
      {"a status", [&](GraphModel& m) { instance(m, "d")->state = BT::NodeStatus::RUNNING; }, true},
      {"the order",
       [](GraphModel& m) { m.setNodePosition(idOf(m, "a"), m.nodePosition(idOf(m, "b")) + QPointF(0, 10)); }, true},
      {"a removed leaf", [](GraphModel& m) { m.deleteNode(idOf(m, "c")); }, true},
      {"a leaf under another parent",
       [](GraphModel& m) {
         const NodeId c = idOf(m, "c");
         m.deleteConnection({idOf(m, "under_dec"), c});
         m.addConnection({idOf(m, "inner"), c});
       },
       true},
      // The comparison gives the hash of what it found, so a stale one is mended.
      {"a stale hash", [this](GraphModel&) { storedTree("Mixed")->hash ^= 1; }, false},
  };
  for (const Case& c : cases)
  {
    // Puts the trees back as the file has them, so no case starts from the edits of the one
    // before.
    SetUp();
    const auto model = load("Mixed");
    // The first write-back brings the nodes read from the file into the canvas's order.
    model->updateTree();
    const auto stored = storedTree("Mixed");
    const auto before = stored->nodes;
    // Sync is off during the edit because some edits, such as removing a node, could write back by
    // themselves. The explicit updateTree() below is then the one write that is judged.
    model->setTreeSyncEnabled(false);
    c.edit(*model);
    model->setTreeSyncEnabled(true);
    model->updateTree();
    // The lists hold pointers, so they differ when nodes were replaced by new ones, even if the
    // contents were equal.
    EXPECT_EQ(stored->nodes != before, c.rewritten) << c.label;
    // Rewritten or not, the stored tree holds what the canvas shows, and its hash says so.
    const std::uint64_t hash = stored->hash;
    stored->updateHash();
    EXPECT_EQ(stored->hash, hash) << c.label;
    std::vector<std::string> names;
    for (const auto& node : stored->nodes)
    {
      names.push_back(node->instance_name);
      EXPECT_EQ(node->state, instance(*model, node->instance_name.c_str())->state) << c.label;
    }
    EXPECT_EQ(names.size(), model->thisTreeNodeIds().size()) << c.label;
  }
}

TEST_F(GraphModelTest, NothingIsWrittenWithoutUndoRedoOrWhileInvalid)
{
  {
    // load() switches sync on here too, so it is the missing UndoRedo flag that prevents the
    // write.
    _views.setModeFlags(kMonitorFlags);
    const auto model = load("Mixed");
    QSignalSpy updated(model.get(), &GraphModel::treeUpdated);
    model->setNodePosition(idOf(*model, "a"), model->nodePosition(idOf(*model, "b")) + QPointF(0, 10));
    EXPECT_FALSE(updated.wait(300));
    EXPECT_EQ(storedChildNames(*storedTree("Mixed"), "inner"), (std::vector<std::string>{"a", "b"}));
  }
  _views.setModeFlags(kEditorFlags);
  const auto model = load("Mixed");
  QSignalSpy updated(model.get(), &GraphModel::treeUpdated);
  QSignalSpy validity(model.get(), &GraphModel::treeValidityChanged);
  // Without "f" its parent "fs" has no child left, which makes the tree invalid.
  ASSERT_TRUE(model->deleteNode(idOf(*model, "f")));
  ASSERT_EQ(validity.count(), 1);
  EXPECT_FALSE(validity.at(0).at(0).toBool());
  // This reorder would be written in a valid tree. While the tree is invalid it is held back, and
  // the stored tree keeps both "f" and the old order.
  model->setNodePosition(idOf(*model, "a"), model->nodePosition(idOf(*model, "b")) + QPointF(0, 10));
  EXPECT_FALSE(updated.wait(300));
  const auto stored = storedTree("Mixed");
  EXPECT_TRUE(storedHasNode(*stored, "f"));
  EXPECT_EQ(storedChildNames(*stored, "inner"), (std::vector<std::string>{"a", "b"}));
}

TEST_F(GraphModelTest, ReconnectRightAfterADetachNeverWritesATreeMissingTheDetachedPart)
{
  const auto model = load("Mixed");
  const NodeId top = idOf(*model, "top");
  const NodeId inner = idOf(*model, "inner");
  const NodeId b = idOf(*model, "b");
  QSignalSpy updated(model.get(), &GraphModel::treeUpdated);
  // Leaves "outer" with its whole branch unattached. Taking "b" off and putting it back afterwards
  // ends with a change that is valid in itself, and the write-back must still see that "outer" is
  // loose.
  ASSERT_TRUE(model->deleteConnection({top, idOf(*model, "outer")}));
  ASSERT_TRUE(model->deleteConnection({inner, b}));
  model->addConnection({inner, b});
  ASSERT_TRUE(model->connectionExists({inner, b}));
  EXPECT_FALSE(updated.wait(300));
  EXPECT_FALSE(model->isTreeStateValid());
  // Had the tree been written from the canvas root downwards at this point, "outer" and "f" would
  // be lost from the stored tree.
  EXPECT_TRUE(storedHasNode(*storedTree("Mixed"), "outer"));
  EXPECT_TRUE(storedHasNode(*storedTree("Mixed"), "f"));

  // Re-attached, the tree is valid again.
  model->addConnection({top, idOf(*model, "outer")});
  EXPECT_TRUE(model->isTreeStateValid());
}

TEST_F(GraphModelTest, TreeSyncConnectsOnceAndNestedGuardsRestoreOnce)
{
  const auto model = load("Mixed");
  // Sync is already on from load(). A second connection made here would show as a second write at
  // the end of the test.
  model->setTreeSyncEnabled(true);
  QSignalSpy updated(model.get(), &GraphModel::treeUpdated);
  {
    // The second argument suspends undo and the third suspends tree sync, until the guard goes out
    // of scope.
    FlagsLockHelper outer(model.get(), true, true);
    EXPECT_FALSE(model->treeSyncEnabled());
    EXPECT_FALSE(model->undoStackEnabled());
    {
      FlagsLockHelper inner(model.get(), true, true);
      // When these two guards end, they must not switch anything back on, because the outer one
      // still holds both flags.
      FlagsLockHelper syncOnly(model.get(), false, true);
    }
    EXPECT_FALSE(model->treeSyncEnabled());
    EXPECT_FALSE(model->undoStackEnabled());
    model->setNodePosition(idOf(*model, "a"), model->nodePosition(idOf(*model, "b")) + QPointF(0, 10));
  }
  EXPECT_TRUE(model->treeSyncEnabled());
  EXPECT_TRUE(model->undoStackEnabled());
  // Lifting the guard does not write by itself what was changed under it.
  EXPECT_FALSE(updated.wait(300));
  {
    FlagsLockHelper undoOnly(model.get(), true, false);
    EXPECT_TRUE(model->treeSyncEnabled());
    EXPECT_FALSE(model->undoStackEnabled());
  }
  EXPECT_TRUE(model->undoStackEnabled());

  // The next change writes the order made while suspended, once however often sync was switched on.
  model->setNodePosition(idOf(*model, "c"), model->nodePosition(idOf(*model, "c")) + QPointF(1, 0));
  ASSERT_TRUE(updated.wait(1000));
  // Leaves time for a second write to arrive, so that the count of 1 means something.
  QTest::qWait(150);
  EXPECT_EQ(updated.count(), 1);
  EXPECT_EQ(storedChildNames(*storedTree("Mixed"), "inner"), (std::vector<std::string>{"b", "a"}));
}

TEST_F(GraphModelTest, DestructorAnnouncesValidity)
{
  auto model = load("EmptySequence");
  ASSERT_FALSE(model->isTreeStateValid());
  bool announced = false;
  // The tree is invalid, so `true` can come only from the destructor, which is run by reset()
  // while the listener is still connected.
  QObject::connect(model.get(), &GraphModel::treeValidityChanged, [&](bool valid) { announced = valid; });
  model.reset();
  EXPECT_TRUE(announced);
}

TEST_F(GraphModelTest, NodeLookupsByUid)
{
  const auto model = load("Mixed", false);
  const NodeId a = idOf(*model, "a");
  EXPECT_EQ(model->nodeIdWithUID(model->getNodeInfo(a)->uid()).value(), a);
  // Stands for a uid that no loaded node has; the lookup answers with an error and not with some
  // node id.
  const auto missing = model->nodeIdWithUID(vantu::NoUID - 1);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "Node with the uid not found.");
}

// A model of one port named "value".
vantu::NodeModel::Ptr portModel(const std::string& name, BT::NodeType type, BT::PortDirection direction,
                                const std::string& portType)
{
  auto model = std::make_shared<vantu::NodeModel>();
  model->name = name;
  model->type = type;
  // The fourth value is the port's type, the one the clash tests vary.
  model->ports.push_back(vantu::PortModel{"value", direction, "", portType, ""});
  return model;
}

// The error tooltip of the node's one port editor.
QString editorError(GraphModel& model, NodeId id)
{
  const auto editors = model.nodeWidget(id)->findChildren<PortEdit*>();
  // A count other than one gives a fixed text, so that a failed check for a mismatch says why
  // there was no tooltip to read.
  return editors.size() == 1 ? editors.front()->errorsAsToolTipText() : QString("no editor");
}

TEST_F(GraphModelTest, PortsSharingAnEntryWithClashingTypesAreMarkedUntilTheClashEnds)
{
  GraphModel model(&_data.instance(), &_views);
  model.setScene(&_scene);
  vantu::NodeInstance writer(portModel("WriteInt", BT::NodeType::ACTION, BT::PortDirection::OUTPUT, "int"));
  vantu::NodeInstance reader(portModel("ReadBool", BT::NodeType::CONDITION, BT::PortDirection::INPUT, "bool"));
  // Values belong to the ports by position. "{x}" names the entry x, and two ports with this same
  // text share it.
  writer.port_values = {"{x}"};
  reader.port_values = {"{x}"};
  model.addNode(writer);
  const NodeId readerId = model.addNode(reader);
  // Same name, other text: not the same entry.
  vantu::NodeInstance spaced = reader;
  spaced.port_values = {"{x} "};
  const NodeId spacedId = model.addNode(spaced);

  // Binds the model and hides the function of the same name, which is why the call inside needs
  // the leading "::".
  const auto editorError = [&](NodeId id) { return ::editorError(model, id); };
  model.checkPortTypeMismatches();
  EXPECT_TRUE(editorError(readerId).contains("Type mismatch")) << editorError(readerId).toStdString();
  EXPECT_FALSE(editorError(spacedId).contains("Type mismatch"));

  // Changed in place, so the old mark is removed only by the check that follows.
  model.getNodeInfo(readerId)->instance->port_values = {"{y}"};
  model.checkPortTypeMismatches();
  EXPECT_FALSE(editorError(readerId).contains("Type mismatch"));
}

TEST_F(GraphModelTest, ClashingPortsOfALoadedTreeAreMarkedWithoutAnEdit)
{
  auto writer = std::make_shared<vantu::NodeInstance>(
      portModel("WriteInt", BT::NodeType::ACTION, BT::PortDirection::OUTPUT, "int"));
  auto reader = std::make_shared<vantu::NodeInstance>(
      portModel("ReadBool", BT::NodeType::CONDITION, BT::PortDirection::INPUT, "bool"));
  writer->instance_name = "writer";
  reader->instance_name = "reader";
  writer->port_values = {"{x}"};
  reader->port_values = {"{x}"};
  auto sequence = std::make_shared<vantu::NodeInstance>(_data.findModel(QString("Sequence")).value());
  for (const auto& child : {writer, reader})
  {
    // Sets both ends of the link, since a tree put together in code does not get its parent
    // references from the file reader.
    child->parent = vantu::NodeInstance::Ref{sequence->uid, sequence};
    sequence->children.push_back(vantu::NodeInstance::Ref{child->uid, child});
  }
  auto tree = std::make_shared<vantu::TreeInstance>();
  tree->tree_name = "Clash";
  tree->models_library = _data.modelLibrary();
  tree->nodes = {sequence, writer, reader};
  _data.insertTree(treeId("Clash"), tree);

  const auto model = load("Clash");
  EXPECT_TRUE(editorError(*model, idOf(*model, "reader")).contains("Type mismatch with value"));
  // The mark goes to the port that reads with the wrong type, not to the one that writes.
  EXPECT_FALSE(editorError(*model, idOf(*model, "writer")).contains("Type mismatch"));
}

// An entry whose ports agreed is not looked at again while only ports of the kinds it held come
// and go; a port of a new kind makes it checked again.
TEST_F(GraphModelTest, AnEntryThatAgreedIsCheckedAgainOnlyForAPortOfANewKind)
{
  GraphModel model(&_data.instance(), &_views);
  model.setScene(&_scene);
  // The nodes made here all use "{x}", so they meet in one entry and differ just in type and
  // direction.
  const auto node = [&](const char* name, BT::NodeType type, BT::PortDirection direction, const char* portType) {
    vantu::NodeInstance instance(portModel(name, type, direction, portType));
    instance.port_values = {"{x}"};
    return model.addNode(instance);
  };
  const NodeId writer = node("WriteInt", BT::NodeType::ACTION, BT::PortDirection::OUTPUT, "int");
  // Spaces around the type name do not count: " int " agrees with "int".
  const NodeId reader = node("ReadInt", BT::NodeType::CONDITION, BT::PortDirection::INPUT, " int ");
  model.checkValidity();
  EXPECT_FALSE(editorError(model, reader).contains("Type mismatch"));

  // Of a kind the entry holds: still no mark.
  const NodeId secondReader = node("ReadInt", BT::NodeType::CONDITION, BT::PortDirection::INPUT, "int");
  model.checkValidity();
  EXPECT_FALSE(editorError(model, secondReader).contains("Type mismatch"));

  const NodeId boolReader = node("ReadBool", BT::NodeType::CONDITION, BT::PortDirection::INPUT, "bool");
  model.checkValidity();
  EXPECT_TRUE(editorError(model, boolReader).contains("Type mismatch")) << editorError(model, boolReader).toStdString();
  // The clash concerns the bool reader alone; a reader that agrees with the writer must not be
  // marked along with it.
  EXPECT_FALSE(editorError(model, reader).contains("Type mismatch"));

  // The clash goes with the writer, and the entry agrees again.
  ASSERT_TRUE(model.deleteNode(writer));
  EXPECT_FALSE(editorError(model, boolReader).contains("Type mismatch"));
  const NodeId boolWriter = node("WriteBool", BT::NodeType::ACTION, BT::PortDirection::OUTPUT, "bool");
  model.checkValidity();
  // With a bool writer the roles are swapped: now the int reader is marked and the bool reader
  // agrees.
  EXPECT_TRUE(editorError(model, reader).contains("Type mismatch with value"));
  EXPECT_FALSE(editorError(model, boolReader).contains("Type mismatch"));
  ASSERT_TRUE(model.deleteNode(boolWriter));
  EXPECT_FALSE(editorError(model, reader).contains("Type mismatch"));
  EXPECT_FALSE(editorError(model, secondReader).contains("Type mismatch"));
}

TEST_F(GraphModelTest, AnEditInANodeWidgetIsWrittenBackOnTheNextTurn)
{
  const auto model = load("Mixed");
  const NodeId a = idOf(*model, "a");
  auto* info = model->getNodeInfo(a);
  info->instance->instance_name = "renamed";
  QSignalSpy updated(model.get(), &GraphModel::treeUpdated);
  QSignalSpy nodeUpdated(model.get(), &GraphModel::nodeUpdated);
  // Stands in for the signal the widget sends after an edit, since the name was changed directly
  // in the instance.
  emit model->nodeWidget(a)->changed();
  // Nothing is written inside the signal itself; the write comes once the event loop runs again.
  EXPECT_EQ(updated.count(), 0);
  ASSERT_TRUE(updated.wait(1000));
  EXPECT_TRUE(storedHasNode(*storedTree("Mixed"), "renamed"));
  EXPECT_FALSE(storedHasNode(*storedTree("Mixed"), "a"));
  EXPECT_TRUE(std::any_of(nodeUpdated.begin(), nodeUpdated.end(),
                          [&](const QList<QVariant>& args) { return args.at(0).toUInt() == a; }));
}

TEST_F(GraphModelTest, StyleChangeRearrangesOnlyInModesThatAskForIt)
{
  // The monitor flags contain ReorderOnStyle and the editor flags do not, so the loop covers both
  // branches below.
  for (const ModeFlags flags : {kMonitorFlags, kEditorFlags})
  {
    _views.setModeFlags(flags);
    const auto model = load("Mixed", false);
    const NodeId a = idOf(*model, "a");
    const QPointF arranged = model->nodePosition(a);
    // Far from its arranged place, so a new arrangement cannot be confused with the moved
    // position.
    model->setNodePosition(a, arranged + QPointF(500, 500));
    emit model->styleUpdated();
    // Gives the event loop time to run, as the rearranging need not happen inside the signal.
    QTest::qWait(20);
    const QPointF after = model->nodePosition(a);
    if (flags.testFlag(ReorderOnStyle))
    {
      // Arranged anew (sizes may have settled meanwhile): arranging again changes nothing.
      EXPECT_NE(after, arranged + QPointF(500, 500));
      model->autoArrangeNodes(model->getRootNodeId());
      EXPECT_EQ(model->nodePosition(a), after);
    }
    else
    {
      // In the editor a node stays where the user put it, whatever happens to the style.
      EXPECT_EQ(after, arranged + QPointF(500, 500));
    }
  }
}

}  // namespace
