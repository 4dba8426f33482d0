/*
 * Checks how the editor mode opens, includes, reloads and saves tree files, from the request down
 * to the bytes on disk. Each test writes its files to a temporary directory, sends a request
 * through the view controller, the project panel, a button or the mode itself, and compares the
 * controller's trees, the panel's changed marks, the open canvas or the file's content. Edits are
 * made by editTree() without a canvas, and the file dialog is answered by a path preset before the
 * request. Where a failure must be reported to the user, the captured log is searched for the
 * message.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "data_controller_fixture.h"
#include "file_fixture.h"
#include "editor_mode_fixture.h"
#include "test_support.h"
#include "utils/headless_file_answers.h"
#include "utils/ports_dictionary.h"
#include "behaviortreegraphmodel.h"
#include "widgets/graphics_widget.h"

namespace
{
// Helper stands first and no main tree is named, so a test that finds Main on the canvas knows
// that the first tree was not simply taken. Both trees end with a Script node, whose value
// editTree() overwrites.
const QByteArray kTwoTrees = "<root BRNCR_format=\"4\">"
                             "<BehaviorTree ID=\"Helper\"><Script code=\"{done} := true\"/></BehaviorTree>"
                             "<BehaviorTree ID=\"Main\"><Sequence><SubTree ID=\"Helper\"/>"
                             "<Script code=\"{target}\"/></Sequence></BehaviorTree>"
                             "</root>";

class EditorModeFilesTest : public test_support::EditorModeFixture
{
protected:
  void SetUp() override
  {
    EditorModeFixture::SetUp();
    // Set before any file is opened, so that questions about models go to the fake and no dialog
    // waits for a user.
    controller.setModelDialogs(std::make_shared<test_support::FakeModelDialogs>());
    ASSERT_TRUE(dir.isValid());
  }
  void TearDown() override
  {
    // An unused answer would be taken by the next test, and NewFileAndOpenFileTiles relies on a
    // dialog without an answer counting as cancelled.
    ClearFileDialogAnswers();
    QSettings().clear();
    EditorModeFixture::TearDown();
  }

  QString write(const QString& name, const QByteArray& content) const { return test_support::writeFile(dir, name, content); }
  static QByteArray read(const QString& path) { return test_support::readFile(path); }
  static QStringList completions()
  {
    // The dictionary is one instance for the whole process, so the list is read from there and not
    // from the mode.
    return qobject_cast<QStringListModel*>(PortsDictionary::Instance().completerDictionary())->stringList();
  }
  // Changes the first port of the tree's last node in the stored tree itself, then refreshes the
  // hash, then announces the update. In this order, listeners never see a hash that does not fit
  // the values. The last node needs at least one port, as at(0) throws otherwise. A failed
  // assertion in here only leaves this helper; the calling test goes on.
  void editTree(const TreeID& id, const std::string& value = "edited")
  {
    const auto tree = controller.findTree(id, true);
    ASSERT_NE(tree, nullptr);
    tree->nodes.back()->port_values.at(0) = value;
    tree->updateHash();
    emit views->treeUpdated(id);
  }

  QTemporaryDir dir;
};

TEST_F(EditorModeFilesTest, OpenRequestShowsTheMainTreeOnACanvas)
{
  const QString path = write("mission.xml", kTwoTrees);
  // The spy has to exist before the request, or the change of state made while opening would be
  // missed.
  QSignalSpy states(views.get(), &ViewController::stateChanged);
  emit views->openFileRequested(path);

  EXPECT_EQ(controller.getTreenamesByFile(path), (QStringList{"Helper", "Main"}));
  EXPECT_EQ(views->currentTreeId(), (TreeID{path, "Main"}));
  ASSERT_NE(views->currentGraphicsWidget(), nullptr);
  EXPECT_EQ(states.last().at(0).toInt(), 1);
  EXPECT_EQ(changedMark(path), false);
  EXPECT_EQ(changedMark(path, "Main"), false);
  EXPECT_EQ(completions(), QStringList{"{target}"});  // "{done} := true" is no well-formed value
  // Every tree of the file can be used as a sub-tree.
  EXPECT_EQ(controller.modelType("Main"), BT::NodeType::SUBTREE);
}

TEST_F(EditorModeFilesTest, FailedOpenLeavesProjectAndPanelAlone)
{
  const QString path = write("mission.xml", kTwoTrees);
  ASSERT_TRUE(mode->openFile(path));
  editTree({path, "Main"});
  // The snapshot is taken after the edit, so the comparisons below cover the edited tree as well.
  const auto before = controller.trees();

  // The first text breaks off before its closing tags and is no XML at all. The second is
  // well-formed but uses a node that no model describes, so it fails at a later step.
  for (const QByteArray& broken : {QByteArray("<root BRNCR_format=\"4\"><BehaviorTree ID=\"Main\">"),
                                   QByteArray("<root BRNCR_format=\"4\"><BehaviorTree ID=\"Main\"><Unknown/>"
                                              "</BehaviorTree></root>")})
  {
    SCOPED_TRACE(broken.constData());
    // The same path is written again, so this opens a file that the project already holds with
    // unsaved edits.
    write("mission.xml", broken);
    EXPECT_FALSE(mode->openFile(path));
    EXPECT_EQ(controller.trees(), before);
    EXPECT_EQ(changedMark(path, "Main"), true);  // the unsaved edit is still there
    EXPECT_EQ(changedMark(path, "Helper"), false);
    // A failed open must not write the project's version back over the file either.
    EXPECT_EQ(read(path), broken);
  }
  EXPECT_FALSE(mode->openFile(dir.filePath("missing.xml")));
  EXPECT_EQ(controller.trees(), before);
  // Only the file that opened is remembered.
  EXPECT_EQ(QSettings().value("Editor.recentlyLoadedDatafile").toStringList(), QStringList{path});
}

TEST_F(EditorModeFilesTest, ProjectFileSuffixIsCaseSensitive)
{
  // Only ".btproj" names a project; any other spelling is read as a tree file.
  const QString path = write("mission.BTPROJ", kTwoTrees);
  EXPECT_TRUE(mode->openFile(path));
  EXPECT_EQ(controller.getTreenamesByFile(path), (QStringList{"Helper", "Main"}));
}

TEST_F(EditorModeFilesTest, ReloadRequestsOfThePanel)
{
  const QString common = write("common.xml", "<root BRNCR_format=\"4\"><BehaviorTree ID=\"Shared\">"
                                             "<AlwaysSuccess/></BehaviorTree></root>");
  // A copy, because replace() changes the array in place.
  QByteArray withInclude = kTwoTrees;
  withInclude.replace("<BehaviorTree ID=\"Helper\">", "<include path=\"common.xml\"/><BehaviorTree ID=\"Helper\">");
  const QString path = write("mission.xml", withInclude);
  // Without autoloading, the include stays unread at first, so its arrival after the last reload
  // can only come from the changed setting.
  QSettings().setValue("Settings::autoload_includes", "never");
  ASSERT_TRUE(mode->openFile(path));
  ASSERT_TRUE(controller.getTreenamesByFile(common).isEmpty());

  // One tree comes back from disk; the edit of the other stays.
  editTree({path, "Main"});
  // Both trees are edited, so the marks can tell a reload of one tree from a reload of the whole
  // file.
  editTree({path, "Helper"});
  emit projectWidget->treeReloadRequested({path, "Helper"});
  EXPECT_EQ(changedMark(path, "Helper"), false);
  EXPECT_EQ(changedMark(path, "Main"), true);

  // A tree the file no longer has: the user is told, nothing changes.
  test_support::LogCapture log;
  const auto before = controller.trees();
  emit projectWidget->treeReloadRequested({path, "Gone"});
  // The message is matched with a backslash in front of each double quote, which the literal
  // writes as three backslashes and a quote.
  EXPECT_TRUE(log.contains(QString("Could not find 'Gone' in \\\"%1\\\".").arg(path)));
  EXPECT_EQ(controller.trees(), before);

  // The whole file comes back, and now its includes with it.
  QSettings().setValue("Settings::autoload_includes", "always");
  emit projectWidget->fileReloadRequest(path);
  EXPECT_EQ(changedMark(path, "Main"), false);
  EXPECT_EQ(controller.getTreenamesByFile(common), QStringList{"Shared"});
}

TEST_F(EditorModeFilesTest, IncludingALoadedFileKeepsItsUnsavedEdits)
{
  const QString mission = write("mission.xml", kTwoTrees);
  const QString common = write("common.xml", "<root BRNCR_format=\"4\"><BehaviorTree ID=\"Shared\">"
                                             "<Script code=\"{x} := 1\"/></BehaviorTree></root>");
  ASSERT_TRUE(mode->openFile(mission));
  ASSERT_TRUE(mode->openFile(common));
  editTree({common, "Shared"});
  // The chosen main tree is, like the edit, something that reading the file again would lose.
  projectWidget->setMainTree(common, "Shared");
  ASSERT_EQ(changedMark(common), true);

  // The include panel reports the new row, then asks for the file, by any spelling.
  emit projectWidget->fileIncludesChanged(mission, {"common.xml"});
  emit projectWidget->openIncludeRequested(common);
  // "./common.xml" names the same file as before, so paths have to be compared after they are
  // brought into one form.
  emit projectWidget->openIncludeRequested(dir.filePath("./common.xml"));
  // One reported row and two open requests must still give a single include line. The XML is only
  // produced as text here; the file on disk is not written.
  EXPECT_EQ(mode->saveTreeFileToXML(mission).value().count("<include path=\"common.xml\"/>"), 1);
  EXPECT_EQ(changedMark(common), true);
  EXPECT_EQ(projectWidget->getMainTree(common), "Shared");
  EXPECT_EQ(controller.findTree({common, "Shared"}, true)->nodes.back()->port_values.at(0), "edited");

  // A file the project lacks is opened.
  const QString other = write("other.xml", "<root BRNCR_format=\"4\"><BehaviorTree ID=\"Other\">"
                                           "<AlwaysSuccess/></BehaviorTree></root>");
  emit projectWidget->openIncludeRequested(other);
  EXPECT_EQ(controller.getTreenamesByFile(other), QStringList{"Other"});
}

TEST_F(EditorModeFilesTest, SaveRequests)
{
  const QString path = write("mission.xml", kTwoTrees);
  // Index 1 is the save action; index 0 is the menu of recent files, as the Frame test of the
  // editor mode checks.
  auto* saveCurrent = mode->shortcutActions().at(1);

  // No tab open: the action has nothing to save.
  saveCurrent->trigger();
  // The file lies on disk but was not opened, so saving must leave its bytes alone.
  EXPECT_EQ(read(path), kTwoTrees);

  ASSERT_TRUE(mode->openFile(path));
  editTree({path, "Main"});
  ASSERT_EQ(changedMark(path), true);
  saveCurrent->trigger();
  EXPECT_EQ(changedMark(path), false);
  EXPECT_TRUE(read(path).contains("edited"));

  // Save as through the panel, to a path whose directory is gone: reported, and still changed.
  editTree({path, "Main"}, "edited again");
  const QByteArray saved = read(path);
  test_support::LogCapture log;
  // The directory "gone" was never created, so the file cannot be written there.
  PresetFileDialogAnswer(dir.filePath("gone/other.xml"));
  emit projectWidget->fileSaveRequest(path, true);
  EXPECT_TRUE(log.contains("Error in save to file"));
  EXPECT_EQ(changedMark(path), true);
  // The trees may move to the new path only after a successful write; here they must still be
  // found under the old one.
  EXPECT_EQ(controller.getTreenamesByFile(path), (QStringList{"Helper", "Main"}));
  EXPECT_EQ(read(path), saved);
}

TEST_F(EditorModeFilesTest, PlainSaveUnderTheDerivedNameCarriesTheTabs)
{
  const QString upper = write("mission.XML", kTwoTrees);
  const QString lower = dir.filePath("mission.xml");
  ASSERT_TRUE(mode->openFile(upper));
  editTree({upper, "Main"});
  ASSERT_EQ(views->currentTreeId(), (TreeID{upper, "Main"}));

  // Even without "save as", the name changes from mission.XML to mission.xml, so the trees, the
  // panel row and the open tab all have to move to the new path.
  emit projectWidget->fileSaveRequest(upper, false);
  EXPECT_TRUE(read(lower).contains("edited"));
  EXPECT_EQ(views->currentTreeId(), (TreeID{lower, "Main"}));
  EXPECT_EQ(controller.getTreenamesByFile(lower), (QStringList{"Helper", "Main"}));
  EXPECT_TRUE(controller.getTreenamesByFile(upper).isEmpty());
  // No value means that the panel has no row for the old path, which is different from false, a
  // row without changes.
  EXPECT_EQ(changedMark(upper), std::nullopt);
  EXPECT_EQ(changedMark(lower), false);
  EXPECT_EQ(changedMark(lower, "Main"), false);
}

TEST_F(EditorModeFilesTest, ReloadedFileRefreshesItsOpenCanvas)
{
  const QString path = write("mission.xml", kTwoTrees);
  ASSERT_TRUE(mode->openFile(path));
  const std::size_t before = views->currentGraphicsWidget()->graphModel()->thisTreeNodeIds().size();

  QByteArray longer = kTwoTrees;
  write("mission.xml", longer.replace("<Script code=\"{target}\"/>", "<Script code=\"{target}\"/><AlwaysFailure/>"));
  emit projectWidget->fileReloadRequest(path);
  ASSERT_EQ(views->currentTreeId(), (TreeID{path, "Main"}));
  // The new text adds one AlwaysFailure node to Main, so the canvas must show exactly one node
  // more than before.
  EXPECT_EQ(views->currentGraphicsWidget()->graphModel()->thisTreeNodeIds().size(), before + 1);

  // A tree the file no longer has loses its tab.
  write("mission.xml", "<root BRNCR_format=\"4\"><BehaviorTree ID=\"Helper\"><AlwaysSuccess/></BehaviorTree></root>");
  emit projectWidget->fileReloadRequest(path);
  // Main was on the only open tab, so no canvas is left; Helper is in the project but was not
  // shown.
  EXPECT_EQ(views->currentGraphicsWidget(), nullptr);
  EXPECT_EQ(controller.getTreenamesByFile(path), QStringList{"Helper"});
}

TEST_F(EditorModeFilesTest, NewFileAndOpenFileTiles)
{
  auto* newFile = welcome->findChild<QPushButton*>("buttonWelcomeEmpty");
  newFile->click();
  newFile->click();
  // Paths that begin with ":/" belong to Qt's resource system, which cannot be written, so they
  // can name a new file without pointing at a real one.
  const QString first = ":/resources/untitled_1.xml";
  const QString second = ":/resources/untitled_2.xml";
  EXPECT_EQ(controller.getTreenamesByFile(first), QStringList{"Untitled"});
  EXPECT_EQ(controller.getTreenamesByFile(second), QStringList{"Untitled"});
  EXPECT_EQ(views->currentTreeId(), (TreeID{second, "Untitled"}));
  EXPECT_EQ(changedMark(first), true);  // never written

  // A new file has nowhere to be written without a name.
  test_support::LogCapture log;
  // A plain save asks for no name, and the resource path cannot take the file, so this has to fail
  // and leave the file marked as changed.
  mode->onFileSaveRequested(first, false);
  EXPECT_TRUE(log.contains("Error in save to file"));
  EXPECT_EQ(changedMark(first), true);

  const QString path = write("mission.xml", kTwoTrees);
  // This answer is used up by the load tile's click. The two requests at the end find none and
  // count as cancelled.
  PresetFileDialogAnswer(path);
  welcome->findChild<QPushButton*>("buttonWelcomeLoad")->click();
  EXPECT_EQ(controller.getTreenamesByFile(path), (QStringList{"Helper", "Main"}));

  // The panel's add-file request and the load button open the same way; cancelled, nothing.
  const auto before = controller.trees();
  emit projectWidget->addFileRequested();
  panel->findChild<QPushButton*>("buttonLoad")->click();
  EXPECT_EQ(controller.trees(), before);
}
}  // namespace
