/*
 * Runs TreeFileLoader on real files in a temporary directory and checks what opening, reloading,
 * saving and exporting do to the controller's trees, the project's file list and the change marks.
 * The loader reports back through RecordingHooks, which stores and moves trees in the same
 * controller and project that the tests inspect, and records the remaining calls. The tests run
 * headless: a file dialog is answered in advance with PresetFileDialogAnswer, and other questions
 * take a fixed default. Preset answers and QSettings outlive a test, so the fixture clears them in
 * TearDown.
 */
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "data_controller_fixture.h"
#include "file_fixture.h"
#include "editor/editor_project_data.h"
#include "editor/project_port_values.h"
#include "editor/tree_file_loader.h"
#include "editor/widgets/project_widget.h"
#include "test_support.h"
#include "utils/headless_file_answers.h"

using test_support::ControllerTest;

namespace
{
// The editor's side of the hooks, as far as the file operations rely on it; the canvases'
// part is only recorded.
class RecordingHooks : public TreeFileHooks
{
public:
  RecordingHooks(DataController& data, EditorProjectData& project) : _data(data), _project(project) {}

  // The controller receives the tree before the project hears of it. The project is built on that
  // same controller, so whatever it looks up there for this id is already in place.
  void addTree(const TreeID& id, vantu::TreeInstance::Ptr tree) override
  {
    _data.insertTree(id, tree);
    _project.onTreeInserted(id);
  }
  void updatePortsDictionary() override
  {
    // Goes over all trees the controller holds, not just those of the file loaded last, so the
    // completion values cover the whole project.
    for (const auto& [id, tree] : _data.trees())
    {
      values.update(id, tree.get());
    }
  }
  void moveTree(const TreeID& oldId, const TreeID& newId) override
  {
    // The project is told of the move only if the controller made it; otherwise its records would
    // name an id under which no tree is stored.
    if (_data.moveInstance(oldId, newId))
    {
      _project.onTreeMoved(oldId, newId);
    }
  }
  void treeReloaded(const TreeID& id) override { reloaded.push_back(id); }
  void fileReloaded(const QString& path, const QStringList&) override { filesReloaded.append(path); }
  void showHierarchyErrors(const QString& path) override { hierarchyShown.append(path); }
  void showTree(const TreeID& id) override { shown.push_back(id); }
  void showCanvases() override { ++canvasesShown; }
  void fileMoved(const QString& oldPath, const QString& newPath) override { moves.append({oldPath, newPath}); }

  // Filled by updatePortsDictionary() and read by the tests through completionList().
  ProjectPortValues values;
  std::vector<TreeID> reloaded;
  QStringList filesReloaded;
  QStringList hierarchyShown;
  std::vector<TreeID> shown;
  // A counter rather than a flag, so a test can tell one call from a repeated one.
  int canvasesShown = 0;
  QList<std::pair<QString, QString>> moves;

private:
  // Both are references, so the controller and the project must outlive the hooks; the fixture's
  // member order sees to that.
  DataController& _data;
  EditorProjectData& _project;
};

// Fixture that wires one loader to the controller inherited from ControllerTest, with a project, a
// panel and recording hooks of its own for each test.
class TreeFileLoaderTest : public ControllerTest
{
protected:
  void SetUp() override
  {
    ControllerTest::SetUp();
    // Stands in for the dialogs that would ask the user about models, so a file with an unknown
    // model fails to load instead of waiting for an answer.
    controller.setModelDialogs(std::make_shared<test_support::FakeModelDialogs>());
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to write into a
    // directory that was not created.
    ASSERT_TRUE(dir.isValid());
  }
  void TearDown() override
  {
    ClearFileDialogAnswers();
    QSettings().clear();
    ControllerTest::TearDown();
  }

  // Returns the full path of the written file, which is also the id the loader and the project use
  // for it. The name may contain a subdirectory, as in "trees/main.xml".
  QString write(const QString& name, const QByteArray& content) { return test_support::writeFile(dir, name, content); }
  static QByteArray read(const QString& path) { return test_support::readFile(path); }
  static QByteArray treeFile(const QByteArray& body) { return "<root BRNCR_format=\"4\">" + body + "</root>"; }
  vantu::TreeInstance::Ptr tree(const QString& path, const QString& name) const
  {
    return controller.findTree(TreeID{path, name}, true);
  }

  // The order of these members matters: C++ builds them from top to bottom and destroys them in
  // reverse. The hooks refer to the project, and the loader to the project, the panel and the
  // hooks, so the loader has to come last.
  QTemporaryDir dir;
  EditorProjectData project{&controller};
  ProjectWidget panel;
  RecordingHooks hooks{controller, project};
  TreeFileLoader loader{controller, project, panel, hooks, nullptr};
};

// B stands first in the text but is used by A as a subtree. That makes A the root of the
// hierarchy, and lets the tests tell sorting by name and choice by hierarchy from plain file
// order.
const QByteArray kTwoTrees = "<BehaviorTree ID=\"B\"><Script code=\"{b} := 1\"/></BehaviorTree>"
                             "<BehaviorTree ID=\"A\"><Sequence><SubTree ID=\"B\"/><Script code=\"go\"/></Sequence>"
                             "</BehaviorTree>";

TEST_F(TreeFileLoaderTest, OpenedFileShowsItsMainTreeAndStartsUnchanged)
{
  const QString path = write("main.xml", treeFile(kTwoTrees));
  ASSERT_TRUE(loader.openTreeFile(path));
  EXPECT_EQ(project.filePaths(), std::set<QString>{path});
  // The names come back sorted, although the file lists B before A.
  EXPECT_EQ(controller.getTreenamesByFile(path), (QStringList{"A", "B"}));
  // Without a main tree attribute the shown tree comes from the hierarchy: A refers to B and
  // nothing refers to A.
  EXPECT_EQ(hooks.shown, (std::vector<TreeID>{TreeID{path, "A"}}));
  EXPECT_EQ(hooks.canvasesShown, 1);
  EXPECT_EQ(hooks.hierarchyShown, QStringList{path});
  EXPECT_FALSE(project.isFileChanged(path));
  EXPECT_FALSE(project.isTreeChanged(TreeID{path, "A"}));
  EXPECT_EQ(hooks.values.completionList(), QStringList{"go"});  // an unclosed brace is no value to offer
  // Showing A does not make it the recorded main tree; the panel stays empty because the file
  // itself names none.
  EXPECT_TRUE(panel.getMainTree(path).isEmpty());

  // Read again: the same file replaces its own trees, still one file of the project.
  ASSERT_TRUE(loader.openTreeFile(path));
  EXPECT_EQ(project.filePaths(), std::set<QString>{path});
  // Two trees, not four: the second read replaces the entries with the same path and name.
  EXPECT_EQ(controller.trees().size(), 2u);
}

TEST_F(TreeFileLoaderTest, MainTreeAttributeIsRecorded)
{
  // The trailing space in "<root " is kept in the replacement, so the new attribute lands in front
  // of the existing one and the tag stays well formed.
  const QString path = write("main.xml", treeFile(kTwoTrees).replace("<root ", "<root main_tree_to_execute=\"B\" "));
  ASSERT_TRUE(loader.openTreeFile(path));
  // B is shown although A refers to it, so the attribute wins over the hierarchy.
  EXPECT_EQ(hooks.shown, (std::vector<TreeID>{TreeID{path, "B"}}));
  EXPECT_EQ(panel.getMainTree(path), "B");
  EXPECT_FALSE(project.isFileChanged(path));
  // The attribute survives a round trip: what was read into the panel is written out again.
  EXPECT_TRUE(loader.saveTreeFileToXML(path)->contains("main_tree_to_execute=\"B\""));
}

TEST_F(TreeFileLoaderTest, FailedReadChangesNothing)
{
  const QString path = write("main.xml", treeFile(kTwoTrees));
  ASSERT_TRUE(loader.loadFile(path, "").has_value());
  // A copy, not a reference, so it still holds the state before the failed reads when it is
  // compared below.
  const auto before = controller.trees();
  // Well-formed XML with a model nobody defines, so the read fails at the trees and not at the
  // file.
  const QByteArray broken = treeFile("<BehaviorTree ID=\"A\"><NoSuchModel/></BehaviorTree>");
  write("main.xml", broken);

  // Both ways in are tried, the whole file and the single tree A, since either could drop the old
  // trees before noticing that the new ones cannot be read.
  EXPECT_FALSE(loader.openTreeFile(path));
  EXPECT_FALSE(loader.loadFile(path, "A").has_value());
  EXPECT_EQ(controller.trees(), before);
  EXPECT_EQ(project.filePaths(), std::set<QString>{path});
  EXPECT_FALSE(project.isFileChanged(path));
  EXPECT_EQ(read(path), broken);

  // Here the XML itself is cut off, and the file was not part of the project before. It must not
  // be added by the attempt.
  const QString other = write("other.xml", "<root");
  EXPECT_FALSE(loader.openTreeFile(other));
  EXPECT_FALSE(project.filePaths().contains(other));
}

TEST_F(TreeFileLoaderTest, SingleTreeReloadKeepsTheOthers)
{
  const QString path = write("main.xml", treeFile(kTwoTrees));
  ASSERT_TRUE(loader.loadFile(path, "").has_value());
  // The file on disk has no include at all, so this entry can survive only if reloading one tree
  // leaves the file's include list alone.
  project.setFileIncludes(path, {"x.xml"});
  const auto b = tree(path, "B");
  // The new content changes A and drops B, which separates the reloaded tree from the one that has
  // to stay as it was.
  write("main.xml", treeFile("<BehaviorTree ID=\"A\"><AlwaysFailure/></BehaviorTree>"));

  const auto reloaded = loader.loadFile(path, "A");
  ASSERT_TRUE(reloaded.has_value());
  EXPECT_TRUE(reloaded->empty());
  EXPECT_EQ(tree(path, "A")->root()->model->name, "AlwaysFailure");
  // Still the instance fetched before the reload, even though the file no longer contains B.
  EXPECT_EQ(tree(path, "B"), b);
  EXPECT_EQ(project.getFileIncludes(path), QList<QString>{"x.xml"});
  EXPECT_EQ(hooks.reloaded, (std::vector<TreeID>{TreeID{path, "A"}}));

  // Asking for a tree that has gone from the file is an error, and the loaded tree is kept rather
  // than removed.
  const auto missing = loader.loadFile(path, "B");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "couldn't find the tree");
  EXPECT_EQ(tree(path, "B"), b);
}

TEST_F(TreeFileLoaderTest, NewFilesAreNumberedAndCannotBeSavedInPlace)
{
  // Neither copy exists on disk, so the second can get number 2 only from the names already in the
  // project.
  for (int i = 0; i < 2; ++i)
  {
    ASSERT_TRUE(loader.loadFile(":/resources/untitled.xml", TreeFileLoader::kShowMainTree).has_value());
  }
  const QString first = ":/resources/untitled_1.xml";
  EXPECT_EQ(project.filePaths(), (std::set<QString>{first, ":/resources/untitled_2.xml"}));
  EXPECT_EQ(hooks.shown.front(), (TreeID{first, "Untitled"}));
  // A new file counts as changed from the start, unlike one opened from disk, because it has not
  // been saved anywhere yet.
  EXPECT_TRUE(project.isFileChanged(first));

  // The capture has to exist before the save, or the message would be missed.
  test_support::LogCapture log;
  // False asks for a plain save to the file's own path. That path is a Qt resource, which cannot
  // be written, so the save fails and both the file and its mark stay.
  loader.onFileSaveRequested(first, false);
  EXPECT_TRUE(log.contains("Error in save to file"));
  EXPECT_TRUE(project.isFileChanged(first));
  EXPECT_TRUE(project.filePaths().contains(first));

  // Saved as a real file it leaves the template's name behind.
  const QString saved = dir.filePath("fresh.xml");
  PresetFileDialogAnswer(saved);
  // True asks for a save under a new name, which takes the path preset above as the dialog's
  // answer.
  loader.onFileSaveRequested(first, true);
  // The saved path takes the place of untitled_1, and the other new file is not touched.
  EXPECT_EQ(project.filePaths(), (std::set<QString>{saved, ":/resources/untitled_2.xml"}));
  EXPECT_FALSE(project.isFileChanged(saved));
  EXPECT_TRUE(tree(saved, "Untitled") != nullptr);
  EXPECT_TRUE(read(saved).contains("<BehaviorTree ID=\"Untitled\">"));
}

TEST_F(TreeFileLoaderTest, PlainSaveWritesTheDerivedTarget)
{
  // A plain save goes to the name with a lower-case suffix, so tree.XML becomes tree.xml. The test
  // relies on a file system that keeps these two names apart.
  const QString upper = write("tree.XML", treeFile(kTwoTrees));
  ASSERT_TRUE(loader.loadFile(upper, "").has_value());
  const QString lower = dir.filePath("tree.xml");

  // An existing file outside the project is not overwritten unasked (headless: never).
  write("tree.xml", "keep me");
  loader.onFileSaveRequested(upper, false);
  EXPECT_EQ(read(lower), "keep me");
  // A declined overwrite also leaves the project under the old name, so no tree is moved before
  // the write is settled.
  EXPECT_EQ(project.filePaths(), std::set<QString>{upper});

  // With the target gone there is nothing to ask about, and the same request now goes through.
  QFile::remove(lower);
  loader.onFileSaveRequested(upper, false);
  EXPECT_EQ(project.filePaths(), std::set<QString>{lower});
  EXPECT_FALSE(project.isFileChanged(lower));
  EXPECT_EQ(controller.getTreenamesByFile(lower), (QStringList{"A", "B"}));
  EXPECT_TRUE(controller.getTreenamesByFile(upper).isEmpty());
  EXPECT_TRUE(read(lower).contains("<SubTree ID=\"B\""));
  // The project moves to the new name, but the old file stays on disk with its original content.
  EXPECT_EQ(read(upper), treeFile(kTwoTrees));

  // An edited tree marks its file; a save clears the mark and writes the edit.
  tree(lower, "B")->root()->port_values.front() = "{b} := 2";
  // The edit goes straight into the node, so the hash has to be brought up to date by hand before
  // the project can see the tree as changed.
  tree(lower, "B")->updateHash();
  EXPECT_TRUE(project.isFileChanged(lower));
  // The target exists on disk this time too, but it is the project's own file, so it is
  // overwritten without a question.
  loader.onFileSaveRequested(lower, false);
  EXPECT_FALSE(project.isFileChanged(lower));
  EXPECT_TRUE(read(lower).contains("{b} := 2"));

  // A failed write keeps the mark.
  tree(lower, "B")->root()->port_values.front() = "{b} := 3";
  tree(lower, "B")->updateHash();
  // The directory "missing" does not exist, so the write fails. The last argument is false,
  // meaning a real save that would otherwise have moved the file to the new path.
  EXPECT_FALSE(loader.saveTreeFile(lower, dir.filePath("missing/x.xml"), false));
  EXPECT_TRUE(project.isFileChanged(lower));
  EXPECT_EQ(project.filePaths(), std::set<QString>{lower});

  // Export writes and changes nothing.
  const QString exported = dir.filePath("export.xml");
  EXPECT_TRUE(loader.saveTreeFile(lower, exported, true));
  EXPECT_TRUE(read(exported).contains("{b} := 3"));
  EXPECT_EQ(project.filePaths(), std::set<QString>{lower});
  // The mark comes from the "{b} := 3" edit, which has been exported but not saved.
  EXPECT_TRUE(project.isFileChanged(lower));
}

TEST_F(TreeFileLoaderTest, SaveAsOverAnotherProjectFileReplacesIt)
{
  const QString first = write("first.xml", treeFile("<BehaviorTree ID=\"A\"><AlwaysSuccess/></BehaviorTree>"));
  const QString second = write("second.xml", treeFile(kTwoTrees));
  ASSERT_TRUE(loader.loadFile(first, "").has_value());
  ASSERT_TRUE(loader.loadFile(second, "").has_value());
  // The chosen target is itself open in the project and has trees A and B of its own.
  PresetFileDialogAnswer(second);
  loader.onFileSaveRequested(first, true);  // headless: the overwrite is taken
  EXPECT_EQ(project.filePaths(), std::set<QString>{second});
  // B belonged to the replaced file and disappears with it; nothing is merged.
  EXPECT_EQ(controller.getTreenamesByFile(second), QStringList{"A"});
  // Both files had a tree A. The root tells them apart: AlwaysSuccess comes from the first file, a
  // Sequence would be the second's.
  EXPECT_EQ(tree(second, "A")->root()->model->name, "AlwaysSuccess");
  EXPECT_FALSE(project.isFileChanged(second));
}

TEST_F(TreeFileLoaderTest, IncludesFollowTheSetting)
{
  write("common.xml", treeFile("<BehaviorTree ID=\"Common\"><AlwaysSuccess/></BehaviorTree>"));
  write("nested/deep.xml", treeFile("<BehaviorTree ID=\"Deep\"><AlwaysSuccess/></BehaviorTree>"));
  // Include paths are relative to the directory of the file that names them: from trees/,
  // "../nested/deep.xml" leads to nested/deep.xml.
  write("trees/inc.xml", treeFile("<include path=\"../nested/deep.xml\"/>"
                                  "<BehaviorTree ID=\"Inc\"><AlwaysSuccess/></BehaviorTree>"));
  const QString path = write("trees/main.xml", treeFile("<include path=\"../common.xml\"/><include path=\"inc.xml\"/>"
                                                        "<include path=\"../common.xml\"/>" + kTwoTrees));
  // Two paths for three include tags, because common.xml is named twice and a set keeps it once.
  // The nested deep.xml belongs to inc.xml and is not listed here.
  const std::set<QString> absolute{dir.filePath("common.xml"), dir.filePath("trees/inc.xml")};

  const struct
  {
    const char* setting;
    // One is main.xml alone; four are main, common, inc and, through inc, deep.
    std::size_t files;
  } cases[] = {{"never", 1}, {"always", 4}, {"ask", 4}};  // "ask" loads unasked when headless
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.setting);
    QSettings().setValue("Settings::autoload_includes", c.setting);
    // Controller and project are emptied together, so files loaded by one case cannot be counted
    // in the next.
    controller.clear(false);
    project.clear();
    ASSERT_TRUE(loader.openTreeFile(path));
    EXPECT_EQ(project.filePaths().size(), c.files);
    // The stored list keeps the repeated tag, as it has to be written back; only the absolute set
    // drops duplicates.
    EXPECT_EQ(project.getFileIncludes(path).size(), 3);
    EXPECT_EQ(project.getFileIncludesAbsolute(path), absolute);
  }
  // Looks at the project left by the last case, "ask", which loaded everything.
  EXPECT_TRUE(project.filePaths().contains(dir.filePath("nested/deep.xml")));
}
}  // namespace

// Headless, a file's own model of a built-in name replaces the built-in one; a saved file must
// bring it along, or it no longer opens once the catalogue's model is back.
TEST_F(TreeFileLoaderTest, AFilesOwnVersionOfABuiltInModelIsSavedWithTheFile)
{
  // The tree sets a port p that the file's own model declares, so the node can be read only
  // together with that model.
  const QString source = write("own.xml", treeFile("<BehaviorTree ID=\"T\"><AlwaysSuccess p=\"1\"/></BehaviorTree>"
                                                   "<TreeNodesModel><Action ID=\"AlwaysSuccess\"><input_port "
                                                   "name=\"p\"/></Action></TreeNodesModel>"));
  ASSERT_TRUE(loader.openTreeFile(source));
  const QString saved = dir.filePath("saved.xml");
  // Exported rather than saved, so the source path stays the project's file and can be written
  // again below.
  ASSERT_TRUE(loader.saveTreeFile(source, saved, true));
  const auto once = loader.saveTreeFileToXML(source);
  ASSERT_TRUE(once);

  // A later session, which starts from the catalogue again.
  test_support::ScriptedController data;
  // A second controller with its own set of models, so the replacement made in the first one
  // cannot help the saved file to open.
  data.init();
  EditorProjectData laterProject{&data};
  ProjectWidget laterPanel;
  RecordingHooks laterHooks{data, laterProject};
  TreeFileLoader later{data, laterProject, laterPanel, laterHooks, nullptr};
  ASSERT_TRUE(later.openTreeFile(saved)) << once->toStdString();
  // Writing the reopened file must give the same text as before, so nothing is lost or added on
  // the way.
  const auto twice = later.saveTreeFileToXML(saved);
  ASSERT_TRUE(twice);
  EXPECT_EQ(*twice, *once);
  const auto first = tree(source, "T");
  const auto second = data.findTree(TreeID{saved, "T"}, true);
  // Fatal, because both pointers are dereferenced in the next check.
  ASSERT_TRUE(first && second);
  EXPECT_EQ(vantu::GetHash(*first->root(), true), vantu::GetHash(*second->root(), true));
}
