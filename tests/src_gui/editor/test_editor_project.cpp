/*
 * Checks how the editor loads project files: resolving their includes, choosing the tree to show,
 * remembering the last project, reloading it and refusing broken ones. Most of the input is
 * written to a temporary directory, opened through the editor mode or a welcome tile, and then
 * compared with the trees the controller holds and the project widget's name and path. The
 * tutorial test uses the samples supplied with the editor instead. Loading a project stores its
 * path in the settings, where the reload tile finds it, so that entry is removed after each test.
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include "editor_mode_fixture.h"
#include "file_fixture.h"
#include "test_support.h"

namespace
{
const char* const kTree = "<root BRNCR_format=\"4\"><BehaviorTree ID=\"Main\"><AlwaysSuccess/></BehaviorTree></root>";

class EditorProjectTest : public test_support::EditorWiringFixture
{
protected:
  void TearDown() override
  {
    QSettings().remove("Editor::prevLoadedProject");
    EditorWiringFixture::TearDown();
  }

  // Writing to a name used before replaces the content, which the reload tests rely on to change a
  // file behind the editor's back.
  QString write(const QString& name, const QByteArray& content) const { return test_support::writeFile(dir, name, content); }

  QPushButton* tile(const char* name) const { return welcome->findChild<QPushButton*>(name); }

  QTemporaryDir dir;
};

TEST_F(EditorProjectTest, TutorialProjectOfEachFormatLoadsItsTrees)
{
  for (const int format : {3, 4})
  {
    SCOPED_TRACE(format);
    // The format is set before the click and before the tutorial path is read, so both refer to
    // the sample project of that format.
    controller.setFormat(static_cast<BT::BTFormat>(format));
    // Warnings from the first format must not be counted against the second.
    controller.warnings.clear();
    tile("buttonTutorials")->click();

    const QString project = mode->tutorialProjectPath();
    EXPECT_EQ(projectWidget->projectPath(), project);
    EXPECT_EQ(projectWidget->projectName(), "Tutorials");
    EXPECT_TRUE(controller.warnings.empty());
    // The sample trees are looked up beside the project file, so the expected paths follow
    // whichever project was loaded.
    const QDir samples = QFileInfo(project).dir();
    for (const char* file : {"01_first_tree.xml", "02_subtrees.xml", "03_blackboard.xml"})
    {
      EXPECT_FALSE(controller.getTreenamesByFile(samples.filePath(file)).isEmpty()) << file;
    }
    EXPECT_FALSE(projectMarked());
    // The project is remembered for the reload tile.
    EXPECT_EQ(QSettings().value("Editor::prevLoadedProject").toString(), project);
    EXPECT_EQ(tile("buttonWelcomeReload")->toolTip(), project);
    EXPECT_TRUE(tile("buttonWelcomeReload")->isEnabled());
  }
}

TEST_F(EditorProjectTest, ReloadTileAndPanelReadTheProjectAgain)
{
  const QString tree = write("a.xml", kTree);
  const QString project = write("p.btproj", "<root BRNCR_format=\"4\" project_name=\"P\"><include path=\"a.xml\"/></root>");
  // The load records the project's path, without which the reload tile would have nothing to read
  // again.
  ASSERT_TRUE(mode->loadProject(project, false));

  write("a.xml", "<root BRNCR_format=\"4\"><BehaviorTree ID=\"Main\"><AlwaysSuccess/></BehaviorTree>"
                 "<BehaviorTree ID=\"Extra\"><AlwaysFailure/></BehaviorTree></root>");
  tile("buttonWelcomeReload")->click();
  // Extra exists only on disk until the click, so finding it proves that the file was read again.
  // Names come back sorted, not in file order.
  EXPECT_EQ(controller.getTreenamesByFile(tree), (QList<QString>{"Extra", "Main"}));

  write("a.xml", kTree);
  emit projectWidget->projectReloadRequest();
  // Reloading has to drop trees too: Extra is gone from the file and must not linger in the
  // controller.
  EXPECT_EQ(controller.getTreenamesByFile(tree), QList<QString>{"Main"});
  EXPECT_EQ(projectWidget->projectPath(), project);
}

TEST_F(EditorProjectTest, ProjectFilesOpenLikeTreeFiles)
{
  // Paths are relative to the project file; a missing name is an empty one.
  const QString tree = write("trees/a.xml", kTree);
  // The detour through ".." has to be resolved: the trees are looked up under the plain path of
  // trees/a.xml, and an unresolved path would not match it.
  const QString project = write("p.btproj", "<root BRNCR_format=\"4\"><include path=\"./trees/../trees/a.xml\"/>"
                                            "</root>");
  ASSERT_TRUE(mode->openFile(project));
  EXPECT_EQ(controller.getTreenamesByFile(tree), QList<QString>{"Main"});
  EXPECT_EQ(projectWidget->projectName(), "");
  EXPECT_EQ(projectWidget->projectPath(), project);
  // value(0) gives an empty string for an empty list, so a missing entry shows up as a failed
  // comparison and not as an access out of range.
  EXPECT_EQ(QSettings().value("Editor.recentlyLoadedDatafile").toStringList().value(0), project);
}

TEST_F(EditorProjectTest, AnOpenedProjectShowsItsMainTreeElseItsFirst)
{
  // Zed stands before Alpha in the file, yet Alpha is expected below, so the first tree is the
  // first by name, not by position.
  const QString plain = write("plain.xml", "<root BRNCR_format=\"4\"><BehaviorTree ID=\"Zed\"><AlwaysSuccess/>"
                                           "</BehaviorTree><BehaviorTree ID=\"Alpha\"><AlwaysSuccess/>"
                                           "</BehaviorTree></root>");
  const QString marked = write("marked.xml", "<root BRNCR_format=\"4\" main_tree_to_execute=\"Second\">"
                                             "<BehaviorTree ID=\"First\"><AlwaysSuccess/></BehaviorTree>"
                                             "<BehaviorTree ID=\"Second\"><AlwaysSuccess/></BehaviorTree></root>");
  // In the first case marked.xml is listed last, and its main tree still wins over the trees of
  // plain.xml. The second case has no main tree and falls back to the first name.
  const struct
  {
    const char* includes;
    TreeID shown;
  } cases[] = {
    {"<include path=\"plain.xml\"/><include path=\"marked.xml\"/>", {marked, "Second"}},
    {"<include path=\"plain.xml\"/>", {plain, "Alpha"}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.includes);
    const QString project =
      write("p.btproj", QByteArray("<root BRNCR_format=\"4\" project_name=\"P\">") + c.includes + "</root>");
    ASSERT_TRUE(mode->openFile(project));
    EXPECT_EQ(views->currentTreeId(), c.shown);
    EXPECT_NE(canvasOf(c.shown), nullptr);
  }
}

TEST_F(EditorProjectTest, UnlistedIncludesMarkTheProjectChanged)
{
  write("a.xml", "<root BRNCR_format=\"4\"><include path=\"b.xml\"/>"
                 "<BehaviorTree ID=\"Main\"><AlwaysSuccess/></BehaviorTree></root>");
  const QString included = write("b.xml", "<root BRNCR_format=\"4\"><BehaviorTree ID=\"Helper\">"
                                          "<AlwaysSuccess/></BehaviorTree></root>");
  // Both files are listed here, so following the include inside a.xml finds nothing new and the
  // project stays unmarked.
  ASSERT_TRUE(mode->loadProject(write("listed.btproj", "<root BRNCR_format=\"4\" project_name=\"P\">"
                                                       "<include path=\"a.xml\"/><include path=\"b.xml\"/></root>"),
                                false));
  EXPECT_FALSE(projectMarked());

  ASSERT_TRUE(mode->loadProject(
    write("unlisted.btproj", "<root BRNCR_format=\"4\" project_name=\"P\"><include path=\"a.xml\"/></root>"), false));
  // b.xml is reached only through the include in a.xml, yet its tree is loaded.
  EXPECT_EQ(controller.getTreenamesByFile(included), QList<QString>{"Helper"});
  // The loaded project now has a file that its project file on disk doesn't list, which counts as
  // an unsaved change.
  EXPECT_TRUE(projectMarked());
}

TEST_F(EditorProjectTest, BrokenProjectsAreRefused)
{
  const QString tree = write("a.xml", kTree);
  struct Case
  {
    const char* what;
    // Without a value no file is written, and the load is given a path that doesn't exist.
    std::optional<QByteArray> content;
    QString message;
    // Tells whether the failure comes after the old project was dropped. Only the include without
    // a path gets that far, because the checks before it look at the file and its root tag.
    bool projectCleared;
  };
  const std::vector<Case> cases{
    {"no file", std::nullopt, "\"Error parsing file\"", false},
    {"not XML", "<root", "Not a valid XML file", false},
    {"no root", "<project BRNCR_format=\"4\"/>", "Missing tag <root>", false},
    {"no format", "<root project_name=\"P\"/>", "Missing format in tag <root>", false},
    {"a format that is not a number", "<root BRNCR_format=\"four\" project_name=\"P\"/>",
     "Missing format in tag <root>", false},
    {"an include without path",
     "<root BRNCR_format=\"4\" project_name=\"P\"><include path=\"a.xml\"/><include/></root>",
     "Missing attribute [path] in <include>", true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty project, so trees read by the case before can't affect the
    // checks.
    mode->clearProject(false, false);
    // Keep stands for work that is already open. Its path is never written to disk; it only has to
    // be found, or not, after the failed load.
    mode->addTree({"/p/keep.xml", "Keep"}, test_support::makeTree("Keep", {controller.modelLibrary()->at("AlwaysSuccess")}));
    const QString project = c.content ? write("broken.btproj", *c.content) : dir.filePath("none.btproj");

    test_support::LogCapture log;
    EXPECT_FALSE(mode->loadProject(project, false));
    EXPECT_TRUE(log.contains(c.message)) << log.lines().join('\n').toStdString();
    // Keep must be missing exactly when the case expects a cleared project, and must survive an
    // early refusal.
    EXPECT_EQ(controller.findTree({"/p/keep.xml", "Keep"}, true) == nullptr, c.projectCleared);
    // Files read before the failure stay, without the project's name and path.
    EXPECT_EQ(controller.getTreenamesByFile(tree).isEmpty(), !c.projectCleared);
    // No failed load leaves its path behind, whether or not it got as far as reading tree files.
    EXPECT_EQ(projectWidget->projectPath(), "");
  }
}
}  // namespace
