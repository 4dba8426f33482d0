/*
 * Sends the signals of the project panel and the canvas that add, rename, move and remove trees,
 * and checks that the controller, the panel rows and the calls between trees stay in step. Trees
 * mostly come from XML text: the fixture parses it, adds the trees through the mode and then tells
 * the panel to show them. Requests that must be refused are checked for a warning or for an
 * unchanged state. The rename tests share a fixture in which one tree is called by another.
 */
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include "behaviortreegraphmodel.h"
#include "editor_mode_fixture.h"
#include "test_support.h"
#include "utils/text_input.h"

namespace
{
// These paths serve only as keys for trees read from strings; the tests that use them need no such
// file on disk.
const QString kA = "/p/a.xml";
const QString kB = "/p/b.xml";

class EditorTreeEventsTest : public test_support::EditorWiringFixture
{
protected:
  void TearDown() override
  {
    // Preset answers are kept outside the fixture, so one left over would answer a question in a
    // later test.
    ClearTextInputAnswers();
    EditorWiringFixture::TearDown();
  }

  // Reads the trees of an XML text into the project as the editor adds them, with their rows.
  void addTrees(const QString& file, const std::string& xml)
  {
    DataController::TreeMap trees;
    ASSERT_TRUE(readTrees(xml, trees));
    for (auto it = trees.cbegin(); it != trees.cend(); ++it)
    {
      mode->addTree({file, it.key()}, it.value());
    }
    // The rows come last, because their names are taken from the controller, which must hold the
    // trees by then.
    projectWidget->onFileLoaded(file, controller.getTreenamesByFile(file));
  }

  // The tree must exist, as the result of findTree is used unchecked. Without a subtree node the
  // answer is an empty string, which fails a comparison with any expected name.
  QString modelOfFirstSubTree(const TreeID& id) const
  {
    for (const auto& node : controller.findTree(id, true)->nodes)
    {
      if (node->model->type == BT::NodeType::SUBTREE)
      {
        return QString::fromStdString(node->model->name);
      }
    }
    return {};
  }

  bool hasRow(const QString& file, const QString& tree) const
  {
    return panelData(file, tree, ProjectTreeModel::ItemName).isValid();
  }
};

TEST_F(EditorTreeEventsTest, NewTreeHasOneDefaultNode)
{
  // A real file is needed here, since the test ends by checking that the project differs from what
  // is on disk.
  QTemporaryDir dir;
  const QString path = dir.filePath("a.xml");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("<root BRNCR_format=\"4\"><BehaviorTree ID=\"Main\"><AlwaysSuccess/></BehaviorTree></root>");
  file.close();
  ASSERT_TRUE(mode->openFile(path));
  ASSERT_FALSE(fileMarked(path));

  const TreeID id{path, "Fresh"};
  emit projectWidget->treeAddRequested(id);
  const auto tree = controller.findTree(id, true);
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->nodes.size(), 1u);
  EXPECT_EQ(tree->nodes.front()->model->name, "AlwaysSuccess");
  EXPECT_EQ(tree->nodes.front()->instance_name, "AlwaysSuccess");
  // A new tree also gets a model of its name, through which other trees can call it.
  EXPECT_EQ(controller.modelType("Fresh"), BT::NodeType::SUBTREE);
  // The new tree counts as saved, while its file now differs from the disk.
  ASSERT_TRUE(hasRow(path, "Fresh"));
  EXPECT_FALSE(panelData(path, "Fresh", ProjectTreeModel::ItemChanged).toBool());
  EXPECT_TRUE(fileMarked(path));
}

TEST_F(EditorTreeEventsTest, RefusedNewTreesChangeNothing)
{
  addTrees(kA, "<root BRNCR_format=\"4\"><BehaviorTree ID=\"Main\"><AlwaysSuccess/></BehaviorTree></root>");
  struct Case
  {
    const char* what;
    QString name;
    QString warning;
  };
  // A tree shares its name with a model, so "Sequence" is refused even though no tree is called
  // that.
  const std::vector<Case> cases{
    {"a tree of that name in the file", "Main", "Duplicated Behavior Tree"},
    {"a model of that name", "Sequence", "A model with the same name exists."},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    controller.warnings.clear();
    // auto makes a copy of the container, so trees added or removed by the request show up in the
    // comparison.
    const auto before = controller.trees();
    emit projectWidget->treeAddRequested({kA, c.name});
    EXPECT_EQ(controller.warningTitles(), QStringList{c.warning});
    EXPECT_EQ(controller.trees(), before);
  }

  // A library without the default model cannot give the tree its node: nothing is created.
  controller.modelLibrary()->erase("AlwaysSuccess");
  emit projectWidget->treeAddRequested({kA, "Lonely"});
  EXPECT_EQ(controller.findTree({kA, "Lonely"}, true), nullptr);
  EXPECT_FALSE(hasRow(kA, "Lonely"));
}

TEST_F(EditorTreeEventsTest, SubtreeFromSelectionIsMadeOfCopies)
{
  addTrees(kA, "<root BRNCR_format=\"4\"><BehaviorTree ID=\"Main\"><Sequence>"
               "<Fallback><AlwaysSuccess/><AlwaysFailure/></Fallback><AlwaysSuccess/>"
               "</Sequence></BehaviorTree><BehaviorTree ID=\"Subtree\"><AlwaysSuccess/></BehaviorTree></root>");
  const TreeID main{kA, "Main"};
  views->onTreeShowRequested(main);
  // The canvas has its own node ids, so the branch is found by its model name. The id stays
  // invalid if no node matches, and the assertion below catches that.
  auto* graph = canvasOf(main)->graphModel();
  BtGraphics::NodeId fallback = BtGraphics::InvalidNodeId;
  for (const auto id : graph->thisTreeNodeIds())
  {
    if (graph->getNodeInfo(id)->instance->model->name == "Fallback")
    {
      fallback = id;
    }
  }
  ASSERT_NE(fallback, BtGraphics::InvalidNodeId);
  // The branch as the stored tree holds it: its own node objects.
  const auto stored = controller.findTree(main, true);
  // The nodes are stored parent first: index 0 is the Sequence, 1 the Fallback, 2 and 3 its two
  // children. The range from 1 up to but not including 4 is therefore the whole branch.
  const std::vector<vantu::NodeInstance::Ptr> branch(stored->nodes.begin() + 1, stored->nodes.begin() + 4);
  ASSERT_EQ(branch.front()->model->name, "Fallback");

  // Cancelled, and the preset name taken by a tree of the file: nothing is made.
  emit views->createSubtreeRequested(main, fallback, branch);
  PresetTextInputAnswer("Subtree");
  emit views->createSubtreeRequested(main, fallback, branch);
  EXPECT_EQ(controller.warningTitles(), QStringList{"Duplicated Behavior Tree"});
  EXPECT_EQ(controller.getTreenamesByFile(kA), (QList<QString>{"Main", "Subtree"}));

  PresetTextInputAnswer("Branch");
  emit views->createSubtreeRequested(main, fallback, branch);
  const auto created = controller.findTree({kA, "Branch"}, true);
  ASSERT_NE(created, nullptr);
  ASSERT_EQ(created->nodes.size(), 3u);
  // The new tree must not share nodes with the old one, or an edit in one would show in the other.
  // Objects and uids therefore differ, while the models and their order are the same.
  for (std::size_t i = 0; i < branch.size(); ++i)
  {
    EXPECT_NE(created->nodes[i], branch[i]);
    EXPECT_NE(created->nodes[i]->uid, branch[i]->uid);
    EXPECT_EQ(created->nodes[i]->model->name, branch[i]->model->name);
  }
  // The links between the copies are rebuilt too: the copied Fallback still has its two children.
  EXPECT_EQ(created->nodes.front()->children.size(), 2u);
  EXPECT_TRUE(hasRow(kA, "Branch"));
  // The canvas calls the new tree in place of the branch, and the new tree got its own tab.
  EXPECT_TRUE(graph->getSubtreeReferences().contains("Branch"));
  EXPECT_NE(canvasOf({kA, "Branch"}), nullptr);
}

// A is called from its own file and from b.xml; the model A has a port.
class EditorRenameTest : public EditorTreeEventsTest
{
protected:
  void SetUp() override
  {
    EditorTreeEventsTest::SetUp();
    // The model is loaded before the trees are read, so the goal given in the call of A meets a
    // port that is already declared.
    ASSERT_TRUE(loadModels("<root BRNCR_format=\"4\"><TreeNodesModel><SubTree ID=\"A\">"
                           "<input_port name=\"goal\"/></SubTree></TreeNodesModel></root>",
                           false));
    addTrees(kA, "<root BRNCR_format=\"4\"><BehaviorTree ID=\"A\"><AlwaysSuccess/></BehaviorTree>"
                 "<BehaviorTree ID=\"User\"><Sequence><SubTree ID=\"A\" goal=\"x\"/></Sequence></BehaviorTree></root>");
  }
};

TEST_F(EditorRenameTest, OnlyTreeOfTheNameTakesItsModelAlong)
{
  // b.xml calls A but does not define it. The tree in a.xml is thus the only one of that name, and
  // the model can be renamed with it.
  addTrees(kB, "<root BRNCR_format=\"4\"><BehaviorTree ID=\"Other\"><SubTree ID=\"A\"/></BehaviorTree></root>");
  emit projectWidget->treeRenameRequested(kA, "A", "B");

  EXPECT_EQ(controller.findTree({kA, "A"}, true), nullptr);
  ASSERT_NE(controller.findTree({kA, "B"}, true), nullptr);
  EXPECT_FALSE(controller.findModel("A").has_value());
  const auto renamed = controller.findModel("B");
  ASSERT_TRUE(renamed.has_value());
  EXPECT_EQ((*renamed)->type, BT::NodeType::SUBTREE);
  // The model keeps its port under the new name, so the goal passed by its callers still has a
  // place to go.
  ASSERT_EQ((*renamed)->ports.size(), 1u);
  EXPECT_EQ((*renamed)->ports.front().name, "goal");
  EXPECT_EQ(modelOfFirstSubTree({kA, "User"}), "B");
  // With the old model gone, the calls in other files must follow as well, or they would name a
  // model that no longer exists.
  EXPECT_EQ(modelOfFirstSubTree({kB, "Other"}), "B");
  EXPECT_TRUE(hasRow(kA, "B"));
  EXPECT_FALSE(hasRow(kA, "A"));
  // The name is part of the tree: the renamed tree has unsaved changes.
  EXPECT_TRUE(panelData(kA, "B", ProjectTreeModel::ItemChanged).toBool());
}

TEST_F(EditorRenameTest, AnotherFileWithTheNameKeepsIt)
{
  // Here b.xml has its own tree A. The model A must stay for it, and B is added beside it.
  addTrees(kB, "<root BRNCR_format=\"4\"><BehaviorTree ID=\"A\"><AlwaysSuccess/></BehaviorTree>"
               "<BehaviorTree ID=\"Other\"><SubTree ID=\"A\"/></BehaviorTree></root>");
  emit projectWidget->treeRenameRequested(kA, "A", "B");

  EXPECT_TRUE(controller.findModel("A").has_value());
  EXPECT_TRUE(controller.findModel("B").has_value());
  // A call follows the tree of its own file: User in a.xml now calls B, while Other in b.xml still
  // means the A next to it.
  EXPECT_EQ(modelOfFirstSubTree({kA, "User"}), "B");
  EXPECT_EQ(modelOfFirstSubTree({kB, "Other"}), "A");
}

TEST_F(EditorRenameTest, RefusedRenameChangesNothing)
{
  // "Sequence" is taken by a model and "User" by another tree of the same file. Either one must
  // end the rename before the tree, its row or its callers are touched.
  for (const char* name : {"Sequence", "User"})
  {
    SCOPED_TRACE(name);
    controller.warnings.clear();
    emit projectWidget->treeRenameRequested(kA, "A", name);
    EXPECT_EQ(controller.warnings.size(), 1u);
    EXPECT_NE(controller.findTree({kA, "A"}, true), nullptr);
    EXPECT_TRUE(hasRow(kA, "A"));
    EXPECT_EQ(modelOfFirstSubTree({kA, "User"}), "A");
  }

  // A tree the project does not hold: the model of its name stays.
  ASSERT_TRUE(controller.addModel(test_support::makeModel("Ghost", BT::NodeType::SUBTREE)));
  emit projectWidget->treeRenameRequested(kA, "Ghost", "C");
  EXPECT_TRUE(controller.findModel("Ghost").has_value());
  EXPECT_FALSE(controller.findModel("C").has_value());
}

TEST_F(EditorTreeEventsTest, PanelMovesAndRemovesTrees)
{
  addTrees(kA, "<root BRNCR_format=\"4\"><BehaviorTree ID=\"Main\"><AlwaysSuccess/></BehaviorTree>"
               "<BehaviorTree ID=\"Spare\"><AlwaysFailure/></BehaviorTree></root>");
  addTrees(kB, "<root BRNCR_format=\"4\"><BehaviorTree ID=\"Dock\"><AlwaysSuccess/></BehaviorTree></root>");

  // An id the project does not know moves nothing.
  const auto before = controller.trees();
  emit projectWidget->treeMovedBetweenFiles(kA, kB, "Ghost");
  EXPECT_EQ(controller.trees(), before);

  emit projectWidget->treeMovedBetweenFiles(kA, kB, "Spare");
  EXPECT_EQ(controller.findTree({kA, "Spare"}, true), nullptr);
  EXPECT_NE(controller.findTree({kB, "Spare"}, true), nullptr);

  // The spy starts after the move, so its count covers only the removals below.
  QSignalSpy removed(&controller, &DataController::treeRemoved);
  emit projectWidget->treeRemoved({kA, "Main"});
  EXPECT_EQ(controller.findTree({kA, "Main"}, true), nullptr);
  EXPECT_EQ(removed.count(), 1);

  // The includes are kept apart from the trees and may name a file that is not loaded. Removing
  // b.xml has to drop them too.
  controller.instance().setFileIncludes(kB, {"/p/c.xml"});
  emit projectWidget->fileRemoved(kB);
  EXPECT_TRUE(controller.getTreenamesByFile(kB).isEmpty());
  // One removal came from Main. b.xml held Dock and the moved Spare, so removing the file adds two
  // more and makes 3.
  EXPECT_EQ(removed.count(), 3);
  EXPECT_TRUE(controller.instance().getFileIncludes(kB).isEmpty());
}
}  // namespace
