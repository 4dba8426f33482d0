/*
 * Checks how the project data decides whether trees, files and the whole project have unsaved
 * changes. It compares the current state with hashes recorded when something was loaded, inserted
 * or saved, so going back to the recorded state counts as unchanged again. The trees and models
 * live in the controller, while the project data keeps records keyed by file path and tree id. A
 * test therefore changes the controller first and then reports the step to the project data.
 * Includes, main trees and results of the hierarchy analysis are covered as well.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "data_controller.h"
#include "editor/editor_project_data.h"
#include "test_support.h"

using test_support::makeModel;
using test_support::makeTree;

namespace
{
const QString kFile = "/p/a.xml";
const QString kOther = "/p/b.xml";

class EditorProjectDataTest : public ::testing::Test
{
public:
  // Fills the model library, from which addTree takes AlwaysSuccess.
  void SetUp() override { controller.init(); }

  // Stores a tree the way the editor does when it adds one: its hash is taken as saved.
  vantu::TreeInstance::Ptr addTree(const QString& file, const QString& name)
  {
    auto tree = makeTree(name.toStdString(), {controller.modelLibrary()->at("AlwaysSuccess")});
    tree->models_library = controller.modelLibrary();
    const TreeID id{file, name};
    controller.insertTree(id, tree);
    // Comes after the insertion because only the id is passed on; the project data has to find the
    // tree in the controller to record its hash.
    data.onTreeInserted(id);
    return tree;
  }

  void addCustomModel(const std::string& name)
  {
    // A fatal failure here leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(controller.addModel(makeModel(name, BT::NodeType::ACTION, {"in"})));
  }

  // The order of these two members matters: data receives the controller's address, so the
  // controller has to be built first and destroyed last.
  DataController controller{nullptr};
  EditorProjectData data{&controller};
};

TEST_F(EditorProjectDataTest, FileChangeRules)
{
  struct Case
  {
    const char* label;
    // Runs on the cleared fixture and takes it as a parameter, since a captureless lambda has no
    // access to its members.
    std::function<void(EditorProjectDataTest&)> act;
    bool changed;
  } cases[] = {
    {"a path outside the project", [](auto&) {}, true},
    {"a file just read", [](auto& t) { t.addTree(kFile, "A"); t.data.onFileLoaded(kFile, true); }, false},
    {"a new file that was never written", [](auto& t) { t.addTree(kFile, "A"); t.data.onFileLoaded(kFile, false); }, true},
    {"a new file once written",
     [](auto& t) {
       t.addTree(kFile, "A");
       t.data.onFileLoaded(kFile, false);
       // Old and new path are the same, as in a plain save. This turns the file that was never
       // written into an unchanged one.
       t.data.onFileSaved(kFile, kFile);
     },
     false},
    {"an edit whose hash was recomputed",
     [](auto& t) {
       auto tree = t.addTree(kFile, "A");
       t.data.onFileLoaded(kFile, true);
       tree->nodes.front()->instance_name = "renamed";
       // The comparison uses the hash stored in the tree, so the new name counts only after this
       // call. The next case leaves the call out and the file still passes as unchanged.
       tree->updateHash();
     },
     true},
    {"an edit whose hash was not recomputed yet",
     [](auto& t) {
       auto tree = t.addTree(kFile, "A");
       t.data.onFileLoaded(kFile, true);
       tree->nodes.front()->instance_name = "renamed";
     },
     false},
    {"a tree of another file",
     [](auto& t) {
       t.addTree(kFile, "A");
       t.data.onFileLoaded(kFile, true);
       // The tree goes to another file, and changes are judged file by file, so kFile is not
       // affected.
       t.addTree(kOther, "B");
     },
     false},
    {"a second tree in the file",
     [](auto& t) {
       t.addTree(kFile, "A");
       t.data.onFileLoaded(kFile, true);
       t.addTree(kFile, "B");
     },
     true},
    {"swapped includes",
     [](auto& t) {
       t.data.setFileIncludes(kFile, {"x.xml", "y.xml"});
       t.data.onFileLoaded(kFile, true);
       // The same two includes in another order count as a change, so the order is part of what is
       // compared.
       t.data.setFileIncludes(kFile, {"y.xml", "x.xml"});
     },
     true},
    {"an include listed twice",
     [](auto& t) {
       t.data.setFileIncludes(kFile, {"x.xml"});
       t.data.onFileLoaded(kFile, true);
       // Includes are compared as a list, not as a set: one entry against two equal ones is a
       // change.
       t.data.setFileIncludes(kFile, {"x.xml", "x.xml"});
     },
     true},
    {"the same includes stored again",
     [](auto& t) {
       t.data.setFileIncludes(kFile, {"x.xml", "y.xml"});
       t.data.onFileLoaded(kFile, true);
       t.data.setFileIncludes(kFile, {"x.xml", "y.xml"});
     },
     false},
    {"a main tree set after reading",
     [](auto& t) {
       t.addTree(kFile, "A");
       t.data.onFileLoaded(kFile, true);
       // Loading recorded the file without a main tree, so setting one afterwards differs from it.
       // The next case sets it before loading and so makes it part of the recorded state.
       t.data.setMainTree(kFile, "A");
     },
     true},
    {"a main tree recorded before reading",
     [](auto& t) {
       t.addTree(kFile, "A");
       t.data.setMainTree(kFile, "A");
       t.data.onFileLoaded(kFile, true);
     },
     false},
    {"a main tree removed",
     [](auto& t) {
       t.addTree(kFile, "A");
       t.data.setMainTree(kFile, "A");
       t.data.onFileLoaded(kFile, true);
       t.data.setMainTree(kFile, "");
     },
     true},
    {"a custom model added", [](auto& t) { t.data.onFileLoaded(kFile, true); t.addCustomModel("Custom"); }, false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.label);
    // Both sides are emptied, or trees and records of one case would reach the next. The built-in
    // models survive this, as addTree goes on using AlwaysSuccess.
    controller.clear(false);
    data.clear();
    c.act(*this);
    EXPECT_EQ(data.isFileChanged(kFile), c.changed);
    // The first case explains the extra condition: a path that was never recorded counts as
    // changed, but with no recorded files there is nothing unsaved to report.
    EXPECT_EQ(data.isAnyChanged(), c.changed && !data.filePaths().empty());
  }
}

TEST_F(EditorProjectDataTest, ChangedMainTreeShowsInProjectFiles)
{
  addTree(kFile, "A");
  addTree(kFile, "B");
  data.setMainTree(kFile, "A");
  data.onFileLoaded(kFile, true);
  data.onFileLoaded(kOther, true);

  data.setMainTree(kFile, "B");
  // Both recorded files are listed with their changed state. Only kFile had its main tree
  // switched, so kOther stays false.
  const std::set<EditorProjectData::FileState> expected{{kFile, true}, {kOther, false}};
  EXPECT_EQ(data.projectFiles(), expected);

  // Back to the tree that was read: nothing is unsaved any more.
  data.setMainTree(kFile, "A");
  // This works because the state is compared with the recorded one; a flag set by the first change
  // would still be up.
  EXPECT_FALSE(data.isAnyChanged());
}

TEST_F(EditorProjectDataTest, ProjectHashRules)
{
  data.onFileLoaded(kFile, true);
  // Takes the current files, models and name as the saved state. The test repeats this call later
  // to start each rule from an unchanged project.
  data.onProjectLoaded("P", "/p/p.btproj");
  EXPECT_FALSE(data.isProjectChanged());
  // The two variants agree as long as there are only built-in models and part once Custom is
  // added, so the argument decides how custom models enter the hash.
  EXPECT_EQ(data.getProjectHash(true), data.getProjectHash(false));  // built-ins only

  // The path is not part of the project hash; the name is.
  data.onProjectLoaded("P", "/elsewhere/p.btproj");
  const auto saved = data.getProjectHash(false);
  // Written directly so that the path changes and nothing is recorded anew.
  data._project_path = "/p/p.btproj";
  EXPECT_EQ(data.getProjectHash(false), saved);
  data.setProjectName("Q");
  EXPECT_TRUE(data.isProjectChanged());
  EXPECT_TRUE(data.isAnyChanged());
  data.setProjectName("P");
  EXPECT_FALSE(data.isProjectChanged());

  // Custom models count: adding, editing, removing.
  addCustomModel("Custom");
  EXPECT_TRUE(data.isProjectChanged());
  EXPECT_NE(data.getProjectHash(true), data.getProjectHash(false));
  data.onProjectLoaded("P", "/p/p.btproj");
  // The port is changed in place and nobody is told, so the project hash has to be computed from
  // the library at the time of the question.
  controller.modelLibrary()->at("Custom")->ports.front().default_value = "1";
  EXPECT_TRUE(data.isProjectChanged());
  data.onProjectLoaded("P", "/p/p.btproj");
  QString type;
  ASSERT_TRUE(controller.removeModel("Custom", type));
  EXPECT_TRUE(data.isProjectChanged());

  // Built-in models never do.
  data.onProjectLoaded("P", "/p/p.btproj");
  // Erased from the library map itself, so that a built-in model really is gone and the hash still
  // has to match.
  controller.modelLibrary()->erase("AlwaysFailure");
  EXPECT_FALSE(data.isProjectChanged());

  // A further file does.
  data.onFileLoaded(kOther, true);
  EXPECT_TRUE(data.isProjectChanged());
}

TEST_F(EditorProjectDataTest, ClearedProjectWithCustomModelsIsNotAskedAbout)
{
  addCustomModel("Custom");
  data.onFileLoaded(kFile, false);
  data.onProjectLoaded("P", "/p/p.btproj");
  data._circular_trees[kFile] = {"A"};

  data.clear();
  EXPECT_EQ(data.projectName(), "Project");
  EXPECT_TRUE(data.projectPath().isEmpty());
  EXPECT_TRUE(data.filePaths().empty());
  EXPECT_TRUE(data._circular_trees.empty());
  // Only the project data was cleared. The controller still holds Custom, so the project alone
  // compares as changed, while the overall question that decides about asking the user stays
  // false.
  EXPECT_TRUE(data.isProjectChanged());
  EXPECT_FALSE(data.isAnyChanged());
}

TEST_F(EditorProjectDataTest, RecordingFiles)
{
  addTree(kFile, "A");
  data.setFileIncludes(kFile, {"inc.xml"});
  data.onFileLoaded(kFile, true);
  data.onFileLoaded(":/resources/untitled_1.xml", false);
  EXPECT_EQ(data.filePaths(), (std::set<QString>{":/resources/untitled_1.xml", kFile}));
  // Only the file recorded with false, as never written, is listed here.
  EXPECT_EQ(data.uninitializedFiles(), std::set<QString>{":/resources/untitled_1.xml"});

  // Saved under a new path: the old entry and its includes go, the new one is saved.
  controller.moveInstance({kFile, "A"}, {kOther, "A"});
  data.onTreeMoved({kFile, "A"}, {kOther, "A"});
  // Copied before onFileSaved, which drops the includes kept under the old path; afterwards there
  // would be nothing left to copy.
  data.setFileIncludes(kOther, data.getFileIncludes(kFile));
  data.onFileSaved(kFile, kOther);
  EXPECT_FALSE(data.filePaths().contains(kFile));
  EXPECT_TRUE(data.getFileIncludes(kFile).isEmpty());
  // The save recorded the new path with its moved tree and copied includes, so nothing is left to
  // save.
  EXPECT_FALSE(data.isFileChanged(kOther));
  EXPECT_FALSE(data.isTreeChanged({kOther, "A"}));

  data.onFileRemoved(kOther);
  EXPECT_FALSE(data.filePaths().contains(kOther));
  EXPECT_TRUE(data.getFileIncludes(kOther).isEmpty());
  // Removing the file takes the hashes of its trees along, not just the file's own entry.
  EXPECT_TRUE(data._tree_hashes.empty());
}

TEST_F(EditorProjectDataTest, IncludesResolveAgainstTheFile)
{
  data.setFileIncludes("/data/trees/main.xml", {"../common.xml", "sub/./x.xml", "/abs/y.xml", "../common.xml"});
  // Relative paths start from /data/trees: "../common.xml" gives /data/common.xml and
  // "sub/./x.xml" gives /data/trees/sub/x.xml, while the absolute path stays as it is. The
  // repeated entry disappears in the set.
  EXPECT_EQ(data.getFileIncludesAbsolute("/data/trees/main.xml"),
            (std::set<QString>{"/abs/y.xml", "/data/common.xml", "/data/trees/sub/x.xml"}));
  // The list as written is kept unresolved and with its duplicate, all four entries.
  EXPECT_EQ(data.getFileIncludes("/data/trees/main.xml").size(), 4);
}

TEST_F(EditorProjectDataTest, TreeRecords)
{
  auto tree = addTree(kFile, "A");
  EXPECT_FALSE(data.isTreeChanged({kFile, "A"}));
  // Without a recorded tree there is nothing to match, so an unknown id counts as changed.
  EXPECT_TRUE(data.isTreeChanged({kFile, "missing"}));
  tree->nodes.front()->instance_name = "edited";
  tree->updateHash();
  EXPECT_TRUE(data.isTreeChanged({kFile, "A"}));
  // Recording the tree again takes its edited state as the saved one.
  data.onTreeInserted({kFile, "A"});
  EXPECT_FALSE(data.isTreeChanged({kFile, "A"}));

  // The saved hash follows a move; the main tree follows a rename within its file.
  data.setMainTree(kFile, "A");
  controller.moveInstance({kFile, "A"}, {kFile, "B"});
  data.onTreeMoved({kFile, "A"}, {kFile, "B"});
  EXPECT_FALSE(data._tree_hashes.contains({kFile, "A"}));
  EXPECT_TRUE(data.isTreeChanged({kFile, "B"}));  // the name is part of the tree
  EXPECT_EQ(data.mainTree(kFile), "B");
  // Takes the renamed tree as saved, so that the move to another file below starts from an
  // unchanged state.
  data.onTreeInserted({kFile, "B"});
  addTree(kOther, "Z");
  controller.moveInstance({kFile, "B"}, {kOther, "B"});
  data.onTreeMoved({kFile, "B"}, {kOther, "B"});
  // Unlike the rename above, moving to another file keeps the tree's name and content, so the hash
  // that moved along still matches.
  EXPECT_FALSE(data.isTreeChanged({kOther, "B"}));  // unchanged under its new key
  // Brings B back to the first file, from where the next move starts.
  controller.moveInstance({kOther, "B"}, {kFile, "B"});
  data.onTreeMoved({kOther, "B"}, {kFile, "B"});

  // Moved to a file that has its own main tree: that one stays, the source loses its mark.
  addTree(kOther, "C");
  data.setMainTree(kOther, "C");
  controller.moveInstance({kFile, "B"}, {kOther, "B"});
  data.onTreeMoved({kFile, "B"}, {kOther, "B"});
  EXPECT_EQ(data.mainTree(kOther), "C");
  EXPECT_TRUE(data.mainTree(kFile).isEmpty());

  // A tree the project data no longer holds counts as changed.
  controller.removeTree({kOther, "B"});
  // At this point the tree is gone from the controller while its saved hash is still recorded; a
  // hash without a tree is a change. The record goes only with onTreeRemoved.
  EXPECT_TRUE(data.isTreeChanged({kOther, "B"}));
  data.onTreeRemoved({kOther, "B"});
  EXPECT_FALSE(data._tree_hashes.contains({kOther, "B"}));
}

TEST_F(EditorProjectDataTest, StoredHierarchyResults)
{
  vantu::TreeHierarchyAnalysis analysis;
  analysis.selfReferences = {"Self"};
  analysis.treesInCycles = {"A", "B"};
  data.storeAnalysisResults(kFile, analysis);
  EXPECT_TRUE(data.isTreeSelfReferencing({kFile, "Self"}));
  // Results are kept per file, so a tree of the same name elsewhere is not marked.
  EXPECT_FALSE(data.isTreeSelfReferencing({kOther, "Self"}));
  EXPECT_TRUE(data.isTreeInCircularDependency({kFile, "B"}));
  // Self references and cycles are stored separately: a tree that refers to itself is not reported
  // as part of a cycle unless the analysis lists it there.
  EXPECT_FALSE(data.isTreeInCircularDependency({kFile, "Self"}));

  // A clean result leaves no empty entries behind.
  data.storeAnalysisResults(kFile, {});
  // The new result replaces the old one, and the file's key goes as well, so an empty container
  // means that no problems are known.
  EXPECT_TRUE(data._self_ref_trees.empty());
  EXPECT_TRUE(data._circular_trees.empty());
}
}  // namespace
