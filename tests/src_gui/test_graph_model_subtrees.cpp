/*
 * Drives a graph model through the life of a sub-tree node: expanding it to lay in a copy of the
 * tree it names, collapsing it, following edits of that tree, and renaming or replacing nodes. A
 * test loads a stored tree into a model, calls the model's slots directly, then compares node ids,
 * edge counts and item state with what it noted before. The trees live in the data the tests share
 * with the model, so a change there is followed by an update call or signal before the canvas is
 * checked. Expansion is treated as display only, hence the repeated checks that the undo stack
 * stays empty.
 */
#include "graph_edit_fixture.h"

#include "widgets/node_widget.h"

#include <bt_graphics/bt_node_item.h>

#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace
{

// Global because a Qt message handler is a plain function pointer and cannot carry state. The test
// that reads it clears it first.
QStringList gMessages;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
  gMessages.append(message);
}

class GraphSubtreeTest : public GraphEditTest
{
protected:
  // The ids are sorted so that two snapshots can be compared as whole vectors, whatever order the
  // model lists its nodes in. Equal snapshots mean the same nodes survived, not just the same
  // number.
  static std::vector<NodeId> subtreeChildren(const GraphModel& model)
  {
    std::vector<NodeId> ids;
    for (const NodeId id : model.allNodeIds())
    {
      if (model.getNodeInfo(id)->is_subtree_child)
      {
        ids.push_back(id);
      }
    }
    std::ranges::sort(ids);
    return ids;
  }

  static std::size_t edgeCount(const GraphModel& model)
  {
    std::size_t count = 0;
    for (const NodeId id : model.allNodeIds())
    {
      // Looking at the Out side alone counts an edge once, at its parent. Adding the In side would
      // double the total.
      count += model.connections(id, PortType::Out).size();
    }
    return count;
  }

  // A sub-tree node of the given model name added to the canvas, optionally with a full path.
  static NodeId addSubTreeNode(GraphModel& model, const std::string& name, const std::string& fullPath = {})
  {
    // The node gets a sub-tree model built on the spot, so the name need not belong to a model in
    // the library.
    vantu::NodeInstance instance(vantu::createSubTreeModel(name, nullptr));
    if (!fullPath.empty())
    {
      instance.attributes[vantu::NodeAttribute::sub_fullpath] = fullPath;
    }
    return model.addNode(instance);
  }
};

TEST_F(GraphSubtreeTest, ExpandLaysInALockedCopyAndCollapseTakesItAway)
{
  auto model = load("Main");
  const NodeId sub = idOf(*model, "sub");
  const auto stored = storedTree("Main");
  const std::uint64_t storedHash = stored->hash;
  const std::size_t nodes = model->allNodeIds().size();
  const std::size_t edges = edgeCount(*model);
  // Lets a write-back still pending from the load run out before the spy is attached. Otherwise it
  // could be counted as caused by the expansion.
  QTest::qWait(150);
  QSignalSpy written(model.get(), &GraphModel::treeUpdated);

  model->onNodeExpanded(sub);

  const auto laidIn = subtreeChildren(*model);
  // Three nodes are laid in, and they bring three edges: two inside the copy and one that joins
  // the sub-tree node to the copy's top.
  ASSERT_EQ(laidIn.size(), 3u);
  EXPECT_EQ(model->allNodeIds().size(), nodes + 3);
  EXPECT_EQ(edgeCount(*model), edges + 3);
  EXPECT_TRUE(model->connectionExists({sub, idOf(*model, "sub_top")}));
  for (const NodeId id : laidIn)
  {
    const auto* info = model->getNodeInfo(id);
    EXPECT_TRUE(info->item->isLocked()) << info->instance->instance_name;
    EXPECT_TRUE(model->nodeWidget(id)->property("locked").toBool());
  }
  const auto* info = model->getNodeInfo(sub);
  EXPECT_TRUE(info->is_expanded_subtree);
  EXPECT_EQ(info->subtree_source_path, mainFile());
  // The output port is there only while expanded, since the edge to the laid-in top needs it. The
  // checks after the collapse expect it to be gone.
  EXPECT_TRUE(info->item->hasOutputPort());
  EXPECT_TRUE(info->item->isLocked());
  // Arranged: the laid-in top sits beside its sub-tree node, not on the loading cascade.
  EXPECT_GT(model->nodePosition(idOf(*model, "sub_top")).x(), model->nodePosition(sub).x());
  EXPECT_TRUE(model->hasSubTreeExpanded(treeId("Sub")));
  EXPECT_EQ(model->getSubtreeReferences(), (std::unordered_set<std::string>{"Sub"}));

  // Nothing of the expansion reaches the stored tree, now or after the delayed write-back.
  QTest::qWait(150);
  // The wait gives a delayed write time to show itself, and the hash would reveal a change made to
  // the stored tree without a signal.
  EXPECT_EQ(written.count(), 0);
  EXPECT_EQ(stored->hash, storedHash);
  EXPECT_EQ(model->undoStack()->count(), 0);

  QSignalSpy updated(model.get(), &GraphModel::nodeUpdated);
  model->onNodeCollapsed(sub);
  EXPECT_TRUE(subtreeChildren(*model).empty());
  EXPECT_EQ(model->allNodeIds().size(), nodes);
  EXPECT_FALSE(model->getNodeInfo(sub)->is_expanded_subtree);
  EXPECT_FALSE(model->getNodeInfo(sub)->item->hasOutputPort());
  EXPECT_FALSE(model->getNodeInfo(sub)->item->isLocked());
  // Collapsing may update other nodes too, so the spy is searched for this node instead of being
  // held to an exact count.
  EXPECT_TRUE(std::ranges::any_of(updated, [sub](const QList<QVariant>& args) { return args.at(0).value<NodeId>() == sub; }));
  EXPECT_FALSE(model->hasSubTreeExpanded(treeId("Sub")));
  EXPECT_TRUE(model->isTreeStateValid());
}

TEST_F(GraphSubtreeTest, DeletingAnExpandedNodeRemovesItsExpansionFirst)
{
  auto model = load("Main");
  const NodeId sub = idOf(*model, "sub");
  const std::size_t nodes = model->allNodeIds().size();
  model->onNodeExpanded(sub);
  QSignalSpy deleted(model.get(), &GraphModel::nodeDeleted);

  EXPECT_TRUE(model->deleteNode(sub));

  EXPECT_EQ(model->allNodeIds().size(), nodes - 1);
  EXPECT_TRUE(subtreeChildren(*model).empty());
  // Four signals: three for the laid-in copy and one for the node itself. The node must come last,
  // because its copy hangs below it.
  ASSERT_EQ(deleted.count(), 4);
  EXPECT_EQ(deleted.last().at(0).value<NodeId>(), sub);
}

TEST_F(GraphSubtreeTest, PortEditInTheReferencedTreeSyncsInPlaceAndANewNodeRebuilds)
{
  auto model = load("Main");
  model->onNodeExpanded(idOf(*model, "sub"));
  auto subCanvas = load("Sub");
  // Stands in for the link between two open canvases: an edit stored by the canvas of the
  // referenced tree reaches the model that shows an expansion of it.
  QObject::connect(subCanvas.get(), &GraphModel::treeUpdated, model.get(), &GraphModel::onSubTreeUpdated);
  // A signal that reaches the model again while it updates must not start a second update.
  int reentries = 0;
  // The slot is called from inside the update it started. Without a guard in the model the two
  // would call each other without end, or rebuild nodes still being worked on.
  QObject::connect(model.get(), &GraphModel::nodeUpdated, model.get(), [&] {
    ++reentries;
    model->onSubTreeUpdated(treeId("Sub"));
  });
  const auto before = subtreeChildren(*model);

  instanceOf(*subCanvas, "s2").port_values = {"{moved}", "5"};
  subCanvas->onNodeInstanceUpdated(idOf(*subCanvas, "s2"));

  // Identical ids prove that a change of port values is copied into the existing nodes. No event
  // loop runs in between, so the update has to arrive within the call above.
  EXPECT_EQ(subtreeChildren(*model), before);
  const NodeId s2 = idOf(*model, "s2");
  EXPECT_EQ(model->getNodeInfo(s2)->instance->port_values, (std::vector<std::string>{"{moved}", "5"}));
  EXPECT_GT(reentries, 0);

  // A new node changes the structure, which cannot be synced node by node. The copy is taken away
  // and laid in again.
  subCanvas->dropNode(QStringLiteral("AlwaysSuccess"), QPointF(500, 500), idOf(*subCanvas, "sub_top"));

  const auto after = subtreeChildren(*model);
  ASSERT_EQ(after.size(), 4u);
  // None of the old ids may return, so code that holds the id of a laid-in node must look it up
  // again after a rebuild.
  EXPECT_TRUE(std::ranges::none_of(after, [&](NodeId id) { return std::ranges::find(before, id) != before.end(); }));
  EXPECT_TRUE(model->getNodeInfo(idOf(*model, "sub"))->is_expanded_subtree);
  EXPECT_EQ(model->undoStack()->count(), 0);
}

TEST_F(GraphSubtreeTest, ExpansionWhoseTreeVanishedIsCollapsedOnUpdate)
{
  auto model = load("Main");
  const NodeId sub = idOf(*model, "sub");
  model->onNodeExpanded(sub);
  // Taking the tree out of the data does not by itself tell this model in the test, so the slot is
  // called by hand next.
  _data.instance().removeTree(treeId("Sub"));

  model->onSubTreeUpdated(treeId("Sub"));

  EXPECT_TRUE(subtreeChildren(*model).empty());
  EXPECT_FALSE(model->getNodeInfo(sub)->is_expanded_subtree);
  EXPECT_FALSE(model->getNodeInfo(sub)->item->hasOutputPort());
  // A tree no node shows changes nothing.
  const std::size_t nodes = model->allNodeIds().size();
  model->onSubTreeUpdated(treeId("Main"));
  EXPECT_EQ(model->allNodeIds().size(), nodes);
}

TEST_F(GraphSubtreeTest, FullPathWithoutTreeIsRetriedWithAUidSuffix)
{
  auto model = load("Main");
  // The tree is stored only under a name with a suffix. Its content is borrowed from another tree,
  // since just the lookup by name matters here.
  _data.instance().insertTree(treeId("Outer/Deep::77"), storedTree("Sub"));

  const struct
  {
    const char* fullPath;
    bool expands;
  } cases[] = {{"Outer/Deep", true}, {"Outer/Deep::12", false}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.fullPath);
    const NodeId id = addSubTreeNode(*model, "Deep", c.fullPath);
    EXPECT_EQ(model->selectCorrespondingSubTree(*model->getNodeInfo(id), true),
              c.expands ? treeId("Outer/Deep::77") : TreeID{});
    model->onNodeExpanded(id, true);
    EXPECT_EQ(model->getNodeInfo(id)->is_expanded_subtree, c.expands);
  }
}

TEST_F(GraphSubtreeTest, TreeFoundInTwoUnrelatedFilesIsNotChosenWithoutAUser)
{
  // Both files hold a tree called Shared and neither is the file of the loaded tree, so nothing
  // favours one of them.
  loadFile(dataFile("other_a.xml"));
  loadFile(dataFile("other_b.xml"));
  auto model = load("Main");
  const NodeId id = addSubTreeNode(*model, "Shared");
  QSignalSpy opened(model.get(), &GraphModel::openSubtree);

  gMessages.clear();
  // The previous handler is put back before the checks, so that just the three calls in between
  // are recorded.
  const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
  model->onNodeExpanded(id, true);
  // Noted between the calls to tell them apart: the expansion with true must say nothing, while
  // the one with false and the open request log one line each.
  const qsizetype silentLines = gMessages.size();
  model->onNodeExpanded(id, false);
  model->onSubtreeOpenRequest(id);
  qInstallMessageHandler(previous);

  EXPECT_FALSE(model->getNodeInfo(id)->is_expanded_subtree);
  EXPECT_EQ(opened.count(), 0);
  EXPECT_EQ(silentLines, 0);
  // Asserted, not merely expected, because front() on an empty list is undefined.
  ASSERT_EQ(gMessages.size(), 2);
  EXPECT_TRUE(gMessages.front().startsWith(QStringLiteral("[headless]"))) << gMessages.front().toStdString();

  // One file only: the open request names it.
  const NodeId sub = idOf(*model, "sub");
  model->onSubtreeOpenRequest(sub);
  ASSERT_EQ(opened.count(), 1);
  EXPECT_EQ(opened.at(0).at(0).value<TreeID>(), treeId("Sub"));
}

TEST_F(GraphSubtreeTest, ModifyTreeIdInTheSameAndInANewFile)
{
  auto model = load("Main");
  const NodeId sub = idOf(*model, "sub");
  model->onNodeExpanded(sub);
  const NodeId laidIn = idOf(*model, "s1");

  // Same file, new name: the loaded id changes but the nodes keep their source path.
  model->modifyTreeId(treeId("Renamed"));
  EXPECT_EQ(model->loadedTree(), treeId("Renamed"));
  EXPECT_EQ(model->getNodeInfo(idOf(*model, "writer"))->source_path, mainFile());

  const QString newFile = QStringLiteral("/tmp/elsewhere/moved.xml");
  model->modifyTreeId(TreeID{newFile, QStringLiteral("Renamed")});
  EXPECT_EQ(model->loadedTree(), (TreeID{newFile, QStringLiteral("Renamed")}));
  // Nodes that belong to the tree itself move to the new file. The laid-in ones belong to the
  // referenced tree, so their path must stay behind.
  for (const char* name : {"writer", "top", "sub"})
  {
    EXPECT_EQ(model->getNodeInfo(idOf(*model, name))->source_path, newFile) << name;
  }
  // The expansion still resolves to the same file, so it is kept as it is.
  EXPECT_EQ(model->getNodeInfo(laidIn)->source_path, mainFile());
  EXPECT_TRUE(model->getNodeInfo(sub)->is_expanded_subtree);

  EXPECT_THROW(model->modifyTreeId(TreeID{}), std::logic_error);
}

TEST_F(GraphSubtreeTest, RenameMovesSubTreeNodesToTheNewModelWithoutAnUndoStep)
{
  auto model = load("Main");
  const NodeId sub = idOf(*model, "sub");

  // No model called Missing is registered, so the node has to keep the one it has instead of being
  // left without.
  model->renameSubtreeNodes("Sub", "Missing");
  EXPECT_EQ(model->getNodeInfo(sub)->model()->name, "Sub");

  ASSERT_TRUE(_data.instance().addModel(vantu::createSubTreeModel("Renamed", nullptr)));
  model->renameSubtreeNodes("Sub", "Renamed");
  EXPECT_EQ(model->getNodeInfo(sub)->model()->name, "Renamed");
  EXPECT_EQ(model->undoStack()->count(), 0);
  const auto stored = storedTree("Main");
  // The rename must be written to the stored tree as well, although it leaves no undo step.
  EXPECT_TRUE(std::ranges::any_of(stored->nodes, [](const auto& n) { return n->model->name == "Renamed"; }));
}

TEST_F(GraphSubtreeTest, ReplacePartOfTheTreeBySubTreeNode)
{
  auto model = load("Main");
  const NodeId inv = idOf(*model, "inv");
  const NodeId top = idOf(*model, "top");
  const QPointF position = model->nodePosition(inv);
  const std::size_t nodes = model->allNodeIds().size();

  // An unknown tree name has to be refused before anything is removed, or the branch would be lost
  // with nothing in its place.
  model->replaceNodeWithSubtree(inv, QStringLiteral("NoSuchTree"));
  EXPECT_EQ(model->allNodeIds().size(), nodes);

  model->replaceNodeWithSubtree(inv, QStringLiteral("Sub"));
  // inv, inner, deep, lonely and reader went; one sub-tree node came.
  EXPECT_EQ(model->allNodeIds().size(), nodes - 4);
  EXPECT_FALSE(model->nodeExists(inv));
  const auto children = model->getOrderedChildrenNodes(top, false);
  const auto added = std::ranges::find_if(children, [&](const auto& child) {
    return model->getNodeInfo(child.first)->model()->type == BT::NodeType::SUBTREE &&
           model->getNodeInfo(child.first)->instance->instance_name == "Sub";
  });
  // Guards the dereference below. The new node is found by type and name because its id is not
  // known beforehand.
  ASSERT_NE(added, children.end());
  EXPECT_EQ(model->nodePosition(added->first), position);
  EXPECT_TRUE(model->isTreeStateValid());
}

}  // namespace
