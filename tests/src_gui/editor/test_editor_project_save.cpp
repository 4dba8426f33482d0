/*
 * Drives the editor mode through saving, closing, loading and exporting projects on real files in
 * a temporary directory, with scripted dialogs in place of a user. A test opens files, changes
 * them through the project panel, sets the dialogs' callbacks or queued answers, then calls the
 * mode. It compares the result with the files on disk, the settings, the log and the counts kept
 * by the dialogs. The script must be in place before the call that consults it. The export fixture
 * extends the save fixture with three more files and opens them in its set-up.
 */
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "editor_mode_fixture.h"
#include "fake_project_dialogs.h"
#include "file_fixture.h"
#include "test_support.h"
#include "xml_layout.h"

namespace
{
using test_support::FakeProjectDialogs;
using test_support::layoutOf;
using test_support::readFile;
using Choice = ProjectDialogs::UnsavedChoice;

// The port description holds its line break as character references, because an XML parser turns a
// raw carriage return and line feed into one line feed. The round-trip test expects "go\r\nthere"
// back.
const QByteArray kTreeA = "<root BRNCR_format=\"4\"><BehaviorTree ID=\"Main\"><Move goal=\"{g}\"/></BehaviorTree>"
                          "<TreeNodesModel><Action ID=\"Move\"><input_port name=\"goal\">go&#13;&#10;there</input_port>"
                          "</Action></TreeNodesModel>"
                          "</root>";
// Two trees make "Charge" a real choice of main tree. Neither uses a custom model, so with both
// files open the project lists Move alone.
const QByteArray kTreeB = "<root BRNCR_format=\"4\"><BehaviorTree ID=\"Charge\"><AlwaysFailure/></BehaviorTree>"
                          "<BehaviorTree ID=\"Dock\"><AlwaysSuccess/></BehaviorTree></root>";

// Builds a file that names no main tree, so a main_tree_to_execute found in an exported copy must
// come from the editor's state. The name goes in unescaped and must be valid inside an XML
// attribute.
QByteArray tree(const char* name)
{
  return QByteArray("<root BRNCR_format=\"4\"><BehaviorTree ID=\"") + name +
         "\"><AlwaysSuccess/></BehaviorTree></root>";
}

// The editor over a scripted user: dir/a.xml and dir/sub/b.xml are ready to be opened.
class ProjectSaveTest : public test_support::EditorWiringFixture
{
protected:
  void SetUp() override
  {
    // The base set-up comes first because the next line already uses the mode.
    EditorWiringFixture::SetUp();
    mode->setProjectDialogs(dialogs);
    a = write("a.xml", kTreeA);
    b = write("sub/b.xml", kTreeB);
  }
  void TearDown() override
  {
    // A save records the project path in the settings. Left there, it would reach later tests, and
    // one of them expects that key to be absent.
    QSettings().clear();
    EditorWiringFixture::TearDown();
  }

  // Returns the path under which the tests then address the file. A parent folder need not exist
  // yet: set-up writes sub/b.xml into a fresh directory.
  QString write(const QString& name, const QByteArray& content) const
  {
    return test_support::writeFile(dir, name, content);
  }
  QString path(const QString& name) const { return dir.filePath(name); }

  // Returns void because ASSERT_TRUE leaves the function with a plain return. A failure ends this
  // helper, not the test that called it.
  void openBoth()
  {
    ASSERT_TRUE(mode->openFile(a));
    ASSERT_TRUE(mode->openFile(b));
  }
  // The main tree is part of a file's content: choosing one leaves the file with unsaved changes.
  void change(const QString& file, const QString& mainTree)
  {
    projectWidget->setMainTree(file, mainTree);
    // The mark is asserted here so that a test about unsaved changes cannot pass with nothing
    // unsaved. change(a, "Main") has to set it too, although Main is the only tree of a.xml.
    ASSERT_TRUE(fileMarked(file));
  }
  void saveAs(const QString& target)
  {
    // The target is captured by value: the callback runs inside a later save, when the parameter
    // of saveAs no longer exists.
    dialogs->onSave = [target](SaveProjectDialog& dialog) {
      return FakeProjectDialogs::typeAndAccept(dialog, "lineEditPath", target);
    };
  }
  // Tells whether the panel regards a project file as loaded: "Close Project" after a save, "Clear
  // Project" once it is closed.
  QString closeTip() const { return inPanel<QPushButton>("buttonClose")->toolTip(); }

  // Shared with the mode, so a test can script answers and read the counts on the very object that
  // the mode asks.
  std::shared_ptr<FakeProjectDialogs> dialogs = std::make_shared<FakeProjectDialogs>();
  QTemporaryDir dir;
  QString a;
  QString b;
};

// Only b.xml is changed, so the dialog offers that file alone for writing, while the project file
// still lists both.
TEST_F(ProjectSaveTest, SavesTheChosenFilesAndAProjectListingAll)
{
  openBoth();
  change(b, "Charge");
  std::set<QString> offered;
  QString proposed;
  // Runs while saveProject waits for the dialog. The offered files and the proposed path are read
  // before typing, since typing replaces the proposal.
  dialogs->onSave = [&](SaveProjectDialog& dialog) {
    offered = dialog.filesToSave();
    proposed = dialog.findChild<QLineEdit*>("lineEditPath")->text();
    // A name without the suffix gets it.
    return FakeProjectDialogs::typeAndAccept(dialog, "lineEditPath", path("x"));
  };
  ASSERT_TRUE(mode->saveProject());

  const QString saved = path("x.btproj");
  QString attributes;
  // Includes are relative to the folder of the project file. The model list names Move, which
  // a.xml declares, but not AlwaysSuccess or AlwaysFailure, which the trees use as well.
  EXPECT_EQ(layoutOf(readFile(saved), &attributes),
            (QStringList{"include:a.xml", "include:sub/b.xml", test_support::kModelsComment, "models:Move"}));
  // A project never saved is proposed beside its first file; unnamed, it takes its file's name.
  EXPECT_EQ(proposed, path("Project.btproj"));
  EXPECT_EQ(attributes, "BRNCR_format=4;project_name=x;");
  EXPECT_EQ(projectWidget->projectName(), "x");
  EXPECT_EQ(offered, std::set<QString>{b});
  EXPECT_TRUE(readFile(b).contains("main_tree_to_execute=\"Charge\""));
  EXPECT_FALSE(fileMarked(b));
  EXPECT_FALSE(projectMarked());
  EXPECT_EQ(projectWidget->projectPath(), saved);
  EXPECT_EQ(QSettings().value("Editor::prevLoadedProject").toString(), saved);
  EXPECT_EQ(welcome->findChild<QPushButton*>("buttonWelcomeReload")->toolTip(), saved);
  EXPECT_EQ(closeTip(), "Close Project");

  // Nothing is left unsaved: closing asks nothing.
  EXPECT_TRUE(mode->closeProject(false));
  EXPECT_EQ(dialogs->unsavedAsked, 0);
  EXPECT_EQ(closeTip(), "Clear Project");

  // The suffix test is case-sensitive: "y.BTPROJ" does not count as having it and becomes
  // "y.BTPROJ.btproj". The path is completed in place, so the call needs a variable that it can
  // change.
  QString upper = path("y.BTPROJ");
  EXPECT_TRUE(mode->saveProjectFile("P", upper, {}));
  EXPECT_EQ(upper, path("y.BTPROJ.btproj"));
  EXPECT_TRUE(QFile::exists(upper));
}

TEST_F(ProjectSaveTest, SavedProjectReadsBackTheSame)
{
  openBoth();
  change(b, "Charge");
  // Carriage returns survive as they are, not as the line feeds a reader makes of raw ones.
  emit projectWidget->projectRenamed("Round\rTrip");
  saveAs(path("x"));
  ASSERT_TRUE(mode->saveProject());
  const QString saved = path("x.btproj");
  const QByteArray first = readFile(saved);
  EXPECT_TRUE(first.contains("Round&#13;Trip")) << first.toStdString();

  // Closing empties the controller first, so the trees and models found after the load can only
  // have come from the files.
  ASSERT_TRUE(mode->closeProject(false));
  ASSERT_TRUE(controller.getTreenamesByFile(a).isEmpty());
  ASSERT_TRUE(mode->loadProject(saved, false));
  EXPECT_EQ(controller.getTreenamesByFile(a), QList<QString>{"Main"});
  EXPECT_EQ(controller.getTreenamesByFile(b), (QList<QString>{"Charge", "Dock"}));
  EXPECT_TRUE(controller.findModel("Move").has_value());
  EXPECT_EQ(projectWidget->getMainTree(b), "Charge");
  EXPECT_EQ(projectWidget->projectName(), "Round\rTrip");
  EXPECT_EQ(controller.findModel("Move").value()->ports.front().description, "go\r\nthere");
  EXPECT_FALSE(projectMarked());

  // Saved again where it came from, as the dialog proposes.
  dialogs->onSave = [](SaveProjectDialog&) { return true; };
  // The callback accepts without typing, which leaves the proposed path as it is: the file the
  // project was loaded from.
  ASSERT_TRUE(mode->saveProject());
  // Byte equality shows two things at once: loading lost nothing that the project file stores, and
  // writing the same project twice gives the same text.
  EXPECT_EQ(readFile(saved), first);
}

TEST_F(ProjectSaveTest, InvalidTreesAndNewFilesBlockSaving)
{
  struct Case
  {
    const char* what;
    // Called inside the loop after the project was cleared, so the lambdas act on an empty project
    // and not when the table is built.
    std::function<void()> arrange;
    QString message;
  };
  const std::vector<Case> cases{
    {"an invalid tree",
     [&] {
       ASSERT_TRUE(mode->openFile(a));
       // The XML of a.xml is well formed. The tree becomes invalid only through this report to the
       // panel, which is what the save consults.
       projectWidget->onValidationChanged({a, "Main"}, false);
     },
     "Please check invalid files before saving the project!"},
    {"a file never written", [&] { mode->onEmptyFileRequested(); },
     "Please initalize all new files on the disk before saving the project!"},
  };
  saveAs(path("x"));
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Without the clear, the invalid tree of the first case would still be in the project when the
    // second case runs.
    mode->clearProject(true, false);
    c.arrange();
    test_support::LogCapture log;
    EXPECT_FALSE(mode->saveProject());
    EXPECT_TRUE(log.contains("Can not save the project!"));
    EXPECT_TRUE(log.contains(c.message)) << log.lines().join('\n').toStdString();
    // The refusal comes before the dialog, so the user is not asked for a path that could not be
    // used.
    EXPECT_EQ(dialogs->saveRuns, 0);
    EXPECT_FALSE(QFile::exists(path("x.btproj")));
  }

  // Export refuses an invalid tree only.
  dialogs->exportUnsavedAnswers = {true};
  test_support::LogCapture log;
  // The new file of the last case is still in the project. A false result alone could mean a
  // refusal or a dialog not accepted; the run count tells them apart, as the dialog was reached.
  EXPECT_FALSE(mode->exportProject());
  EXPECT_EQ(dialogs->exportRuns, 1) << "a new file can be exported";
  mode->clearProject(true, false);
  ASSERT_TRUE(mode->openFile(a));
  projectWidget->onValidationChanged({a, "Main"}, false);
  EXPECT_FALSE(mode->exportProject());
  EXPECT_TRUE(log.contains("Please check invalid files before exporting the project!"));
  // The count stays at 1: the invalid tree stopped this second export before its dialog.
  EXPECT_EQ(dialogs->exportRuns, 1);
}

TEST_F(ProjectSaveTest, AFailedWriteSavesNothingAndKeepsTheProject)
{
  openBoth();
  // Both files are changed so that the save has one it can write and one it cannot.
  change(a, "Main");
  change(b, "Charge");
  // The folder of b.xml becomes a file: no one, root included, can write b.xml now.
  ASSERT_TRUE(QDir(path("sub")).removeRecursively());
  write("sub", "");
  saveAs(path("x"));
  {
    test_support::LogCapture log;
    EXPECT_FALSE(mode->saveProject());
    EXPECT_TRUE(log.contains("Error in save to file") && log.contains(b)) << log.lines().join('\n').toStdString();
  }
  EXPECT_FALSE(QFile::exists(path("x.btproj")));
  EXPECT_TRUE(fileMarked(b));
  // Files are written one after the other and each success counts at once: a.xml has lost its mark
  // by the time b.xml fails.
  EXPECT_FALSE(fileMarked(a)) << "a.xml was written before";
  EXPECT_EQ(projectWidget->projectPath(), "");
  EXPECT_FALSE(QSettings().contains("Editor::prevLoadedProject"));

  // Saving when asked about the unsaved changes fails the same way: the project stays.
  dialogs->unsavedAnswers = {Choice::Save};
  // The Save answer runs the whole save again, with the same scripted path. Closing after the
  // failure would throw away the changes of b.xml, so the mode must refuse and keep the trees.
  EXPECT_FALSE(mode->closeProject(false));
  EXPECT_EQ(dialogs->saveRuns, 2);
  EXPECT_EQ(controller.getTreenamesByFile(b), (QList<QString>{"Charge", "Dock"}));

  // The trees can be written again, but the project file's folder goes before it is written.
  ASSERT_TRUE(QFile::remove(path("sub")));
  ASSERT_TRUE(QDir(dir.path()).mkpath("sub"));
  ASSERT_TRUE(QDir(dir.path()).mkpath("out"));
  // The order matters: the path is accepted while the folder exists, and the folder is removed
  // before the callback returns. That places the failure after the dialog, at the write of the
  // project file.
  dialogs->onSave = [&](SaveProjectDialog& dialog) {
    const bool accepted = FakeProjectDialogs::typeAndAccept(dialog, "lineEditPath", path("out/x"));
    QDir(path("out")).removeRecursively();
    return accepted;
  };
  test_support::LogCapture log;
  EXPECT_FALSE(mode->saveProject());
  EXPECT_TRUE(log.contains("Can't save project file.")) << log.lines().join('\n').toStdString();
  // The project takes over its path, and the settings remember it, only when the project file
  // itself was written.
  EXPECT_EQ(projectWidget->projectPath(), "");
  EXPECT_FALSE(QSettings().contains("Editor::prevLoadedProject"));
}

TEST_F(ProjectSaveTest, UnsavedChangesOfferSaveDiscardAndCancel)
{
  struct Case
  {
    const char* what;
    Choice answer;
    bool dialogAccepts;
    bool closed;
  };
  // The dialog is of interest for the Save answer only. Cancelling it must count as cancelling the
  // close, or the changes would be lost without having been saved.
  const std::vector<Case> cases{
    {"cancel", Choice::Cancel, true, false},
    {"discard", Choice::Discard, true, true},
    {"save, dialog cancelled", Choice::Save, false, false},
    {"save", Choice::Save, true, true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    mode->clearProject(true, false);
    // Removes the file of an earlier save, so the existence check below speaks for the current
    // case.
    QFile::remove(path("x.btproj"));
    ASSERT_TRUE(mode->openFile(a));
    change(a, "Main");
    dialogs->unsavedAnswers = {c.answer};
    dialogs->onSave = [&](SaveProjectDialog& dialog) {
      return c.dialogAccepts && FakeProjectDialogs::typeAndAccept(dialog, "lineEditPath", path("x"));
    };
    EXPECT_EQ(mode->closeProject(false), c.closed);
    EXPECT_EQ(controller.getTreenamesByFile(a).isEmpty(), c.closed);
    // A project file appears in the last case only. "save, dialog cancelled" gives true && false,
    // and "discard" closes without writing.
    EXPECT_EQ(QFile::exists(path("x.btproj")), c.answer == Choice::Save && c.closed);
  }

  // Headless, the program's own questions drop the changes and say so.
  mode->setProjectDialogs(std::make_shared<WidgetProjectDialogs>());
  mode->clearProject(true, false);
  ASSERT_TRUE(mode->openFile(a));
  change(a, "Main");
  test_support::LogCapture log;
  EXPECT_TRUE(mode->closeProject(false));
  EXPECT_TRUE(log.contains("[headless]") && log.contains("Unsaved changes!"));
}

TEST_F(ProjectSaveTest, LoadingAProjectAsksOnceAndBeforeTheFormatSwitches)
{
  write("old/t.xml", "<root BRNCR_format=\"3\"><BehaviorTree ID=\"Old\"><AlwaysSuccess/></BehaviorTree></root>");
  // The include is relative to the project's own folder, so "t.xml" means old/t.xml, the path
  // looked up at the end.
  const QString project =
    write("old/p.btproj", "<root BRNCR_format=\"3\" project_name=\"Old\"><include path=\"t.xml\"/></root>");
  // As the main window does: a format switch first asks the mode whether it may go.
  QObject::connect(&controller, &DataController::formatChangeRequested, mode.get(), [this](BT::BTFormat format) {
    // canExit runs here in the middle of a load. It must agree without a new question, because the
    // load has already asked about the unsaved changes.
    if (mode->canExit(true))
    {
      controller.setFormat(format);
    }
  });
  controller.desktop = true;
  ASSERT_TRUE(mode->openFile(a));
  change(a, "Main");

  // The question comes before anything is touched: after a Cancel the format, the model Move and
  // the trees of a.xml are all as they were.
  dialogs->unsavedAnswers = {Choice::Cancel};
  EXPECT_FALSE(mode->loadProject(project, false));
  EXPECT_EQ(controller.format(), BT::BRNCR_4);
  EXPECT_TRUE(controller.questions.empty()) << "the format is not asked about after a Cancel";
  EXPECT_TRUE(controller.findModel("Move").has_value());
  EXPECT_EQ(controller.getTreenamesByFile(a), QList<QString>{"Main"});

  dialogs->unsavedAnswers = {Choice::Discard};
  controller.formatAnswers = {DataController::FormatAnswer::Switch};
  EXPECT_TRUE(mode->loadProject(project, false));
  EXPECT_EQ(controller.format(), BT::BRNCR_3);
  // One question from the cancelled load and one from this load make 2. A further question from
  // canExit during the format switch would make 3.
  EXPECT_EQ(dialogs->unsavedAsked, 2) << "once per load";
  EXPECT_EQ(controller.getTreenamesByFile(path("old/t.xml")), QList<QString>{"Old"});
}

TEST_F(ProjectSaveTest, PanelButtonsAndRequestsSaveAndExport)
{
  // A click and a panel signal each reach the same dialog, so both counts end at 2. No file is
  // open here: an empty project is not refused.
  inPanel<QPushButton>("buttonSave")->click();
  emit projectWidget->projectSaveRequested();
  inPanel<QPushButton>("buttonExport")->click();
  emit projectWidget->projectExportRequested();
  EXPECT_EQ(dialogs->saveRuns, 2);
  EXPECT_EQ(dialogs->exportRuns, 2);
}

// dir/proj/main.xml, dir/proj/lib/main.xml and dir/proj/util.xml, exported into dir/out.
class ProjectExportTest : public ProjectSaveTest
{
protected:
  // Two files are named main.xml, so copies in one folder need different names: the parent folder
  // is put in front, giving proj_main.xml and lib_main.xml, while util.xml keeps its name. The
  // files of the base set-up exist on disk but are not opened, so they are not exported.
  void SetUp() override
  {
    ProjectSaveTest::SetUp();
    main = write("proj/main.xml", tree("Main"));
    lib = write("proj/lib/main.xml", tree("Lib"));
    util = write("proj/util.xml", tree("Util"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("out"));
    for (const QString& file : {main, lib, util})
    {
      ASSERT_TRUE(mode->openFile(file));
    }
  }

  void exportAs(const QString& name, bool open)
  {
    // The callback runs later, inside exportProject, so the name and the open flag are copied into
    // it.
    dialogs->onExport = [this, name, open](ExportProjectDialog& dialog) {
      dialog.findChild<QCheckBox*>("checkBoxOpen")->setChecked(open);
      FakeProjectDialogs::typeAndAccept(dialog, "lineEditName", name);
      return FakeProjectDialogs::typeAndAccept(dialog, "lineEditPath", path("out"));
    };
  }

  QString main;
  QString lib;
  QString util;
};

TEST_F(ProjectExportTest, CopiesEveryFileUnderItsExportedNameAndOpensTheCopy)
{
  change(lib, "Lib");
  dialogs->exportUnsavedAnswers = {true};
  exportAs("copy", true);
  ASSERT_TRUE(mode->exportProject());

  const QString copy = path("out/copy.btproj");
  EXPECT_EQ(dialogs->exportUnsavedAsked, 1);
  // The target folder was empty, so there was nothing to ask about overwriting.
  EXPECT_TRUE(dialogs->overwriteAsked.isEmpty());
  // The includes follow the exported names, not the order in which the files were opened. The
  // model list is empty because these trees bring no custom model.
  EXPECT_EQ(layoutOf(readFile(copy)), (QStringList{"include:lib_main.xml", "include:proj_main.xml", "include:util.xml",
                                                   test_support::kModelsComment, "models:"}));
  // The copies hold the current state, unsaved changes included.
  EXPECT_TRUE(readFile(path("out/lib_main.xml")).contains("main_tree_to_execute=\"Lib\""));
  // Exporting leaves the original alone: its unsaved main tree is in the copy and not in the file
  // it was copied from.
  EXPECT_FALSE(readFile(lib).contains("main_tree_to_execute"));
  EXPECT_EQ(QSettings().value("ExportProjectDialog::projectDir").toString(), copy);

  // The editor goes on with the copies, unasked although the originals had unsaved changes.
  EXPECT_EQ(dialogs->unsavedAsked, 0);
  EXPECT_EQ(projectWidget->projectPath(), copy);
  EXPECT_EQ(controller.getTreenamesByFile(path("out/lib_main.xml")), QList<QString>{"Lib"});
  EXPECT_TRUE(controller.getTreenamesByFile(lib).isEmpty());
  EXPECT_FALSE(projectMarked());
}

// An export with an include in a sub-folder opens whole in another session: the copy's include
// names the copy beside it, and an include of a file outside the project still reaches that file.
TEST_F(ProjectSaveTest, AnExportedProjectOpensWithAllItsIncludes)
{
  // Keeps the opened tree1.xml from pulling in its includes. b.xml is opened explicitly below,
  // while lib/extra.xml stays outside the project.
  QSettings().setValue("Settings::autoload_includes", "never");
  write("lib/extra.xml", tree("Extra"));
  const QByteArray treeOne = "<root BRNCR_format=\"4\"><include path=\"sub/b.xml\"/><include path=\"lib/extra.xml\"/>"
                             "<BehaviorTree ID=\"One\"><AlwaysSuccess/></BehaviorTree></root>";
  const QString one = write("tree1.xml", treeOne);
  ASSERT_TRUE(mode->openFile(one));
  ASSERT_TRUE(mode->openFile(b));
  ASSERT_TRUE(QDir(dir.path()).mkpath("out"));
  dialogs->onExport = [this](ExportProjectDialog& dialog) {
    dialog.findChild<QCheckBox*>("checkBoxOpen")->setChecked(false);
    FakeProjectDialogs::typeAndAccept(dialog, "lineEditName", "copy");
    return FakeProjectDialogs::typeAndAccept(dialog, "lineEditPath", path("out"));
  };
  ASSERT_TRUE(mode->exportProject());
  // Seen from out, the copy of b.xml lies next to tree1.xml, so "sub/b.xml" becomes "b.xml". The
  // file in lib was not copied, so its path is rebuilt from the new folder as "../lib/extra.xml".
  EXPECT_EQ(layoutOf(readFile(path("out/tree1.xml"))).mid(0, 2),
            (QStringList{"include:b.xml", "include:../lib/extra.xml"}));
  EXPECT_EQ(readFile(one), treeOne);

  // Set before the second session loads, so that the include of lib/extra.xml, which the project
  // file does not list, is followed as well.
  QSettings().setValue("Settings::autoload_includes", "always");
  // A separate controller and mode share no trees with the fixture, so what they hold was read
  // from the exported files. The order of declaration matters: objects are destroyed in reverse,
  // so the panels go before the mode, and the mode before the views and data it points to.
  DataController data{nullptr};
  data.init();
  QWidget host;
  ViewController views(&data, &host);
  EditorMode fresh(&data, &views, nullptr);
  const std::unique_ptr<QWidget> freshPanel(fresh.leftPanel());
  const std::unique_ptr<QWidget> freshWelcome(fresh.welcomeWidget());
  ASSERT_TRUE(fresh.loadProject(path("out/copy.btproj"), true));
  EXPECT_EQ(data.getTreenamesByFile(path("out/tree1.xml")), QList<QString>{"One"});
  EXPECT_EQ(data.getTreenamesByFile(path("out/b.xml")), (QList<QString>{"Charge", "Dock"}));
  EXPECT_EQ(data.getTreenamesByFile(path("lib/extra.xml")), QList<QString>{"Extra"});
  EXPECT_EQ(data.instance().getFileIncludesAbsolute(path("out/tree1.xml")),
            (std::set<QString>{path("lib/extra.xml"), path("out/b.xml")}));
}

TEST_F(ProjectExportTest, WritesNothingUnlessTheUserAgrees)
{
  // Has the name that util.xml gets in the export, so the copy collides with it.
  const QString existing = write("out/util.xml", "old");
  exportAs("copy", false);
  struct Case
  {
    const char* what;
    bool unsaved;
    // Answers queued for one question. An empty queue means that the case does not expect that
    // question.
    std::deque<bool> exportUnsaved;
    std::deque<bool> overwrite;
    bool exported;
  };
  // The cases share one project and one folder. The exporting case stands last, because its
  // copy.btproj would make the existence check of a later refusal fail.
  const std::vector<Case> cases{
    {"unsaved files, no", true, {false}, {}, false},
    {"existing target, no", false, {}, {false}, false},
    {"existing target, yes", false, {}, {true}, true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    if (c.unsaved)
    {
      change(lib, "Lib");
    }
    dialogs->exportUnsavedAnswers = c.exportUnsaved;
    dialogs->overwriteAnswers = c.overwrite;
    dialogs->overwriteAsked.clear();
    EXPECT_EQ(mode->exportProject(), c.exported);
    EXPECT_EQ(QFile::exists(path("out/copy.btproj")), c.exported);
    // The old text must survive a refusal and must be replaced after a yes, so both sides change
    // together.
    EXPECT_EQ(readFile(existing) == "old", !c.exported);
    if (!c.overwrite.empty())
    {
      EXPECT_EQ(dialogs->overwriteAsked, QStringList{existing});
    }
    // The cases that follow queue no answer about unsaved files, so the mark on lib has to be gone
    // before they run.
    if (c.unsaved)
    {
      projectWidget->setMainTree(lib, "Lib");
    }
  }

  // Headless, existing files are never overwritten.
  mode->setProjectDialogs(std::make_shared<WidgetProjectDialogs>());
  // The last case replaced this file, so the old text is put back for the comparison below.
  write("out/util.xml", "old");
  test_support::LogCapture log;
  EXPECT_FALSE(mode->exportProject());
  EXPECT_EQ(readFile(existing), "old");
  EXPECT_TRUE(log.contains("Overwrite files?"));
}

TEST_F(ProjectExportTest, AFailedCopyWritesNoProjectFile)
{
  dialogs->onExport = [this](ExportProjectDialog& dialog) {
    // Points the first copy into a folder that does not exist below out, so writing it fails. The
    // name field is left alone, which is why the check at the end looks for Project.btproj.
    dialog.findChild<QTableWidget*>("tableFiles")->item(0, 0)->setText("missing/lib_main.xml");
    return FakeProjectDialogs::typeAndAccept(dialog, "lineEditPath", path("out"));
  };
  test_support::LogCapture log;
  EXPECT_FALSE(mode->exportProject());
  EXPECT_TRUE(log.contains("Error in save to file"));
  // The project file comes after the copies. One failed copy therefore leaves no project that
  // lists a file which was never written.
  EXPECT_FALSE(QFile::exists(path("out/Project.btproj")));
}
}  // namespace
