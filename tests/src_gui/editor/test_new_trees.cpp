/*
 * Checks how new trees are built and where trees may be saved. The tree tests start from a default
 * node or from a selection, and compare pointers, uids, links and a hash to show that source and
 * copy share no node. The save tests rate a target path against the loaded files, put the
 * overwrite and save-as questions without a window, and work out a folder to propose. The last
 * folder saved to lives in QSettings, so the tests that change it remove the key afterwards.
 */
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

#include "editor/new_trees.h"
#include "editor/save_target.h"
#include "test_support.h"
#include "utils/headless_file_answers.h"

using test_support::makeModel;
using test_support::makeTree;

namespace
{
std::shared_ptr<vantu::NodeModelLibrary> libraryWith(const std::vector<vantu::NodeModel::Ptr>& models)
{
  auto library = std::make_shared<vantu::NodeModelLibrary>();
  for (const auto& model : models)
  {
    library->emplace(model->name, model);
  }
  return library;
}

TEST(NewTrees, DefaultNode)
{
  const auto library = libraryWith({makeModel("AlwaysSuccess", BT::NodeType::ACTION)});
  const auto tree = NewTreeWithDefaultNode("Fresh", library);
  ASSERT_TRUE(tree.has_value());
  EXPECT_EQ((*tree)->tree_name, "Fresh");
  // The tree shares the library it was given: comparing the pointers would fail for a copy.
  EXPECT_EQ((*tree)->models_library, library);
  ASSERT_EQ((*tree)->nodes.size(), 1u);
  const auto& node = *(*tree)->nodes.front();
  EXPECT_EQ(node.instance_name, "AlwaysSuccess");
  EXPECT_EQ(node.parent.uid, vantu::NoUID);
  EXPECT_TRUE(node.children.empty());

  // A library without the default node, or no library, gives no tree at all instead of an empty
  // one.
  EXPECT_FALSE(NewTreeWithDefaultNode("Fresh", libraryWith({})).has_value());
  EXPECT_FALSE(NewTreeWithDefaultNode("Fresh", nullptr).has_value());
}

TEST(NewTrees, SelectionBecomesCopies)
{
  // Sequence(root) -> [Fallback -> [a, b], c]; the branch at Fallback is taken, without c.
  const auto seq = makeModel("Sequence", BT::NodeType::CONTROL);
  const auto act = makeModel("Act", BT::NodeType::ACTION, {"goal"});
  // nodes[0] is the root, nodes[1] the branch to be taken and nodes[2] the leaf left out. Despite
  // its name here, the fallback node uses the Sequence model; the two leaves are hung below it by
  // hand.
  auto source = makeTree("Main", {seq, seq, act});
  auto a = std::make_shared<vantu::NodeInstance>(act);
  a->port_values = {"{target}"};
  auto b = std::make_shared<vantu::NodeInstance>(act);
  const auto fallback = source->nodes[1];
  for (const auto& leaf : {a, b})
  {
    // Links go both ways and hold a uid together with a weak pointer, so the leaf must also be put
    // into the tree's node list, which owns it.
    leaf->parent = {fallback->uid, fallback};
    fallback->children.push_back({leaf->uid, leaf});
    source->nodes.push_back(leaf);
  }
  const std::vector<vantu::NodeInstance::Ptr> selection{fallback, a, b};
  // Taken before the copy is made, so that a change to the source's nodes or links would show as
  // another hash at the end.
  const auto before = vantu::GetHash(*source->root(), true);

  const auto tree = TreeFromSelection("Branch", source->models_library, selection);
  ASSERT_EQ(tree->nodes.size(), 3u);
  EXPECT_EQ(tree->tree_name, "Branch");
  std::set<vantu::UID> uids;
  for (std::size_t i = 0; i < selection.size(); ++i)
  {
    EXPECT_NE(tree->nodes[i], selection[i]);  // never one node object in two trees
    // The node is new but its model is shared by pointer with the selected one.
    EXPECT_EQ(tree->nodes[i]->model, selection[i]->model);
    uids.insert(tree->nodes[i]->uid);
    // Compares with the whole source tree, so a clash with a node outside the selection is found
    // too.
    for (const auto& node : source->nodes)
    {
      EXPECT_NE(tree->nodes[i]->uid, node->uid);
    }
  }
  // Three entries in the set mean that the copies' uids also differ from one another.
  EXPECT_EQ(uids.size(), 3u);
  const auto& root = *tree->root();
  // The selected branch had a parent in the source, so that link has to be cut in the copy. Links
  // inside the branch must lead to the copies, by uid as well as by pointer.
  EXPECT_EQ(root.parent.uid, vantu::NoUID);
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].ptr.lock(), tree->nodes[1]);
  EXPECT_EQ(root.children[1].uid, tree->nodes[2]->uid);
  EXPECT_EQ(tree->nodes[1]->parent.ptr.lock(), tree->root());
  EXPECT_EQ(tree->nodes[1]->port_values, std::vector<std::string>{"{target}"});

  int visited = 0;
  tree->forEachNode([&](const vantu::NodeInstance::Ptr&) { ++visited; });
  EXPECT_EQ(visited, 3);
  // The source tree keeps its own nodes and links.
  EXPECT_EQ(vantu::GetHash(*source->root(), true), before);
  EXPECT_EQ(fallback->parent.uid, source->root()->uid);
}

TEST(SaveTargets, OverwriteRisks)
{
  QTemporaryDir dir;
  const QString existing = dir.filePath("existing.xml");
  QFile file(existing);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const QString source = dir.filePath("tree.XML");
  const QString loaded = dir.filePath("loaded.xml");
  const std::set<QString> project{source, loaded};
  // A loaded file is a risk even though loaded.xml is not on disk, with or without save-as. A
  // target outside the project is a risk when it exists, except for save-as, whose dialog asks for
  // itself. The source is no risk to itself, although it is in the project set.
  const struct
  {
    const char* label;
    QString target;
    bool saveAs;
    OverwriteRisk risk;
  } cases[] = {
    {"same file", source, false, OverwriteRisk::None},
    {"new file", dir.filePath("tree.xml"), false, OverwriteRisk::None},
    {"project file", loaded, false, OverwriteRisk::ProjectFile},
    {"project file by save-as", loaded, true, OverwriteRisk::ProjectFile},
    {"file outside the project", existing, false, OverwriteRisk::ForeignFile},
    {"save-as asks itself", existing, true, OverwriteRisk::None},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(SaveTargetRisk(source, c.target, c.saveAs, project), c.risk) << c.label;
  }
}

TEST(SaveTargets, HeadlessQuestionsOpenNoWindow)
{
  test_support::LogCapture log;
  // Without a window the answer is no, so nothing is overwritten by default, and the question goes
  // to the log.
  EXPECT_FALSE(ConfirmOverwrite(nullptr, "/data/a.xml", false));
  EXPECT_FALSE(ConfirmOverwrite(nullptr, "/data/b.xml", true));
  EXPECT_TRUE(log.contains("Overwrite file?"));
  EXPECT_TRUE(log.contains("is already loaded"));
  EXPECT_TRUE(log.contains("already exists"));
  EXPECT_FALSE(ConfirmOverwrite(nullptr, "/data/c.xml", false, true));
  // The log holds the line break as a backslash and an n, hence the doubled backslash in the
  // expected text.
  EXPECT_TRUE(log.contains("[c.xml]\\nis already loaded and has unsaved changes, which will be lost."))
    << log.lines().join("\n").toStdString();

  // Without a preset the path comes back empty, as after a cancel. With one, the path is returned
  // and its folder is remembered.
  EXPECT_TRUE(AskSaveAsPath(nullptr, "/data/a.xml").isEmpty());
  PresetFileDialogAnswer("/data/chosen.xml");
  EXPECT_EQ(AskSaveAsPath(nullptr, "/data/a.xml"), "/data/chosen.xml");
  EXPECT_EQ(QSettings().value(kLastSaveFolderKey).toString(), "/data");
  ClearFileDialogAnswers();
  QSettings().remove(kLastSaveFolderKey);
}

TEST(SaveTargets, DialogsStartBesideTheProjectsFiles)
{
  // A real folder, because the last folder is proposed only while it exists.
  QTemporaryDir last;
  const QString home = QDir::homePath();
  const QString untitled = ":/resources/untitled_1.xml";
  // The cases run from the most preferred folder to the least. In the second, the set is sorted
  // and / comes before :, so /q/sub/a.xml is first and the untitled resource path last. /p and
  // /q/sub are expected although this test never creates them, unlike the last folder, which is
  // passed over when it is gone.
  const struct
  {
    const char* what;
    QString projectPath;
    std::set<QString> files;
    QString lastFolder;
    QString folder;
  } cases[] = {
    {"beside the project file", "/p/proj.btproj", {"/q/a.xml"}, last.path(), "/p"},
    {"beside the first file on disk", "", {untitled, "/q/sub/a.xml", "/r/b.xml"}, last.path(), "/q/sub"},
    {"in the last folder saved to", "", {untitled}, last.path(), last.path()},
    {"at home when that folder is gone", "", {untitled}, "/no/such/folder", home},
    {"at home at first", "", {}, "", home},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Set for every case, even to an empty text, so that none inherits the folder of the case
    // before.
    QSettings().setValue(kLastSaveFolderKey, c.lastFolder);
    EXPECT_EQ(ProposedSaveFolder(c.projectPath, c.files), c.folder);
  }
  QSettings().remove(kLastSaveFolderKey);

  // A new file is proposed under its own name there; a file on disk where a plain save puts it.
  EXPECT_EQ(SaveAsProposal(untitled, "/q"), "/q/untitled_1.xml");
  // The file stays in its own folder /d, not the proposed /q, and its ending becomes lower-case
  // .xml.
  EXPECT_EQ(SaveAsProposal("/d/tree.XML", "/q"), "/d/tree.xml");
}
}  // namespace
