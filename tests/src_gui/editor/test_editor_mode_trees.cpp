/*
 * Checks what the editor mode does when trees are added, edited, moved and removed, with trees
 * built in code and no files on disk. After each step the tests look at the controller's trees and
 * models, at the changed marks in the panel and at the completion list for port values. A direct
 * change to a stored tree is followed by an update notice to the mode, which then refreshes marks
 * and completions.
 */
#include <QStringListModel>

#include <gtest/gtest.h>

#include "editor_mode_fixture.h"
#include "test_support.h"
#include "utils/ports_dictionary.h"

namespace
{
class EditorModeTreesTest : public test_support::EditorModeFixture
{
protected:
  // A tree whose root "Script" node holds `rootValue` and whose child "Script" holds `childValue`.
  vantu::TreeInstance::Ptr scriptTree(const std::string& name, const std::string& rootValue,
                                      const std::string& childValue) const
  {
    const auto script = controller.modelLibrary()->at("Script");
    // The same Script model serves both nodes, but each node is an instance with its own port
    // values.
    auto tree = test_support::makeTree(name, {script, script});
    tree->models_library = controller.modelLibrary();
    tree->nodes.at(0)->port_values.at(0) = rootValue;
    tree->nodes.at(1)->port_values.at(0) = childValue;
    return tree;
  }

  static QStringList completions()
  {
    return qobject_cast<QStringListModel*>(PortsDictionary::Instance().completerDictionary())->stringList();
  }

  const QString path = "/p/a.xml";
};

TEST_F(EditorModeTreesTest, AddedTreeIsUnchangedWhileItsFileIsNot)
{
  // The panel needs rows for the file and its tree first, as changed marks are read from them.
  projectWidget->onFileLoaded(path, {"Patrol"});
  mode->addTree({path, "Patrol"}, scriptTree("Patrol", "{goal}", "x := 1"));

  ASSERT_NE(controller.findTree({path, "Patrol"}, true), nullptr);
  EXPECT_EQ(changedMark(path, "Patrol"), false);
  EXPECT_EQ(changedMark(path), true);  // the file was never read nor written
  const auto model = controller.findModel("Patrol");
  ASSERT_TRUE(model.has_value());
  EXPECT_EQ((*model)->type, BT::NodeType::SUBTREE);
  EXPECT_EQ(completions(), (QStringList{"x := 1", "{goal}"}));
}

TEST_F(EditorModeTreesTest, SubTreeModelKeepsAnExistingModelOfThatName)
{
  const auto sequence = controller.modelLibrary()->at("Sequence");
  // The very object already in the library must come back; a SubTree model put in its place would
  // change the meaning of every Sequence node.
  EXPECT_EQ(mode->addSubTreeNodeModel("Sequence", nullptr), sequence);
  mode->addTree({path, "Sequence"}, scriptTree("Sequence", "", ""));
  EXPECT_EQ(controller.modelLibrary()->at("Sequence"), sequence);

  // A base model lends its ports to a new SubTree model.
  const auto base = vantu::createSubTreeModel("Old", nullptr);
  // The base model is not in the library; it only supplies the port that the new model must have.
  base->ports.push_back({"target", BT::PortDirection::INPUT, "", "", ""});
  const auto renamed = mode->addSubTreeNodeModel("New", base);
  EXPECT_EQ(renamed->name, "New");
  ASSERT_EQ(renamed->ports.size(), 1u);
  EXPECT_EQ(renamed->ports.front().name, "target");
  EXPECT_EQ(controller.modelLibrary()->at("New"), renamed);
}

TEST_F(EditorModeTreesTest, EditedTreeRefreshesMarksAndCompletions)
{
  projectWidget->onFileLoaded(path, {"Patrol", "Dock"});
  // The pointer is kept because the edit below is made through it and has to reach the stored
  // tree.
  const auto patrol = scriptTree("Patrol", "a", "shared");
  mode->addTree({path, "Patrol"}, patrol);
  mode->addTree({path, "Dock"}, scriptTree("Dock", "shared", "line\nbreak"));
  // "shared" is used by both trees but listed once, and the line break is taken out of
  // "line\nbreak". The expected order puts longer values first: 9, 6 and 1 characters.
  EXPECT_EQ(completions(), (QStringList{"linebreak", "shared", "a"}));

  // A canvas writes an edit back: the tree is changed, and its new value offered.
  patrol->nodes.at(0)->port_values.at(0) = "{open";
  patrol->nodes.at(1)->port_values.at(0) = "b";
  patrol->updateHash();
  emit views->treeUpdated({path, "Patrol"});
  EXPECT_EQ(changedMark(path, "Patrol"), true);
  EXPECT_EQ(changedMark(path, "Dock"), false);
  EXPECT_EQ(completions(), (QStringList{"linebreak", "shared", "b"}));

  // A tree that is gone no longer offers its values.
  controller.removeTree({path, "Dock"});
  // The notice names a tree that the controller no longer has, so the mode must cope with an id
  // that finds nothing. "shared" and "linebreak" came only from Dock by now.
  mode->onTreeUpdated({path, "Dock"});
  EXPECT_EQ(completions(), QStringList{"b"});
}

TEST_F(EditorModeTreesTest, MovedTreeKeepsItsSavedState)
{
  const QString other = "/p/b.xml";
  projectWidget->onFileLoaded(other, {"Patrol"});
  mode->addTree({path, "Patrol"}, scriptTree("Patrol", "a", "b"));
  mode->onTreeMoved({path, "Patrol"}, {other, "Patrol"});
  EXPECT_EQ(controller.findTree({path, "Patrol"}, true), nullptr);
  ASSERT_NE(controller.findTree({other, "Patrol"}, true), nullptr);
  // The notice makes the mode judge the moved tree again. If its saved state had stayed behind
  // under the old id, the tree would not count as unchanged.
  mode->onTreeUpdated({other, "Patrol"});
  EXPECT_EQ(changedMark(other, "Patrol"), false);

  // Unknown old id, or a new id already taken: nothing moves.
  mode->addTree({path, "Dock"}, scriptTree("Dock", "a", "b"));
  const auto before = controller.trees();
  mode->onTreeMoved({path, "Missing"}, {other, "Missing"});
  // Patrol already exists in the other file, and a move onto it would replace that tree.
  mode->onTreeMoved({path, "Dock"}, {other, "Patrol"});
  EXPECT_EQ(controller.trees(), before);
}
}  // namespace
