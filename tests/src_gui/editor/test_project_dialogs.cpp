/*
 * Drives the save and export dialogs through their fields and tables and checks the paths they
 * propose, the colours they show and whether OK is enabled. Form finds a dialog's widgets by
 * object name and imitates a user who types and leaves the field. The dialogs take their starting
 * directories from QSettings, so the fixture points those keys at a temporary directory before a
 * dialog is built and removes them afterwards. The last test asks the same dialogs for their
 * answers when no user is there.
 */
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "editor/widgets/center_check_state_widget.h"
#include "editor/widgets/export_project_dialog.h"
#include "editor/widgets/save_project_dialog.h"
#include "editor/widgets/widget_project_dialogs.h"
#include "file_fixture.h"
#include "test_support.h"

namespace
{
// A dialog's path field, table and OK button as the user sees them.
template <typename Dialog>
struct Form
{
  // The widgets are looked up once and kept as plain pointers, so a Form must not outlive its
  // dialog. The button box is used at once and has to exist.
  explicit Form(Dialog& dialog)
    : path(dialog.template findChild<QLineEdit*>("lineEditPath"))
    , table(dialog.template findChild<QTableWidget*>("tableFiles"))
    , ok(dialog.template findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok))
  {
  }

  // Types `text` into the field and leaves it.
  void type(QLineEdit* field, const QString& text) const
  {
    field->setText(text);
    // setText() does not send this signal; Qt sends it on Return or when the focus leaves, so it
    // is emitted by hand.
    emit field->editingFinished();
  }

  // A property that was never set comes back as an invalid variant, which reads as false.
  bool red(const QLineEdit* field) const { return field->property("error").toBool(); }
  bool orange(const QLineEdit* field) const { return field->property("warning").toBool(); }

  QLineEdit* path;
  QTableWidget* table;
  QPushButton* ok;
};

class ProjectDialogsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    QSettings().setValue("MainWindow::actionLoadFile", dir.path());
    QSettings().setValue(ExportProjectDialog::kProjectDirKey, dir.path());
  }
  void TearDown() override
  {
    // Settings outlive the fixture. Left in place, a stored geometry or directory would change
    // what the next test's dialogs start with.
    for (const char* key : {"MainWindow::actionLoadFile", "ExportProjectDialog::projectDir",
                            "SaveProjectDialog::geometry", "ExportProjectDialog::geometry"})
    {
      QSettings().remove(key);
    }
  }

  QString path(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir;
};

TEST_F(ProjectDialogsTest, SavePathIsCheckedAndNormalisedAsTyped)
{
  // A bare name lands in the remembered directory, with the suffix.
  SaveProjectDialog named("", "My Project", nullptr);
  Form form(named);
  EXPECT_EQ(form.path->text(), path("My Project.btproj"));
  EXPECT_EQ(named.projectPath(), path("My Project.btproj"));
  EXPECT_TRUE(form.ok->isEnabled());

  // The suffix is compared with its case, so ".BTPROJ" counts as part of the name and the real
  // suffix is added after it.
  form.type(form.path, "x.BTPROJ");
  EXPECT_EQ(form.path->text(), path("x.BTPROJ.btproj"));

  test_support::writeFile(dir, "old.btproj", "<root/>");
  // "old" resolves to the existing old.btproj. That is a warning, not an error: the field turns
  // orange and OK stays enabled.
  form.type(form.path, "old");
  EXPECT_TRUE(form.orange(form.path));
  EXPECT_TRUE(form.ok->isEnabled());

  // Refused paths stay as typed, red, with OK disabled.
  form.type(form.path, "missing/p");
  EXPECT_EQ(form.path->text(), "missing/p");
  EXPECT_TRUE(form.red(form.path));
  EXPECT_FALSE(form.ok->isEnabled());
  // The tool tip names the resolved folder, while the field keeps the relative text.
  EXPECT_EQ(form.path->toolTip(), QString("Folder '%1' doesn't exist.").arg(path("missing")));

  // Typed but not finished: the path is still the one the check resolved, not one in the
  // process's directory.
  form.path->setText("later");
  EXPECT_EQ(named.projectPath(), path("later.btproj"));

  // Without a path or a name nothing is checked and nothing proposed.
  SaveProjectDialog empty("", "", nullptr);
  Form emptyForm(empty);
  EXPECT_TRUE(emptyForm.ok->isEnabled());
  EXPECT_EQ(empty.projectPath(), "");
}

TEST_F(ProjectDialogsTest, SaveOffersOnlyModifiedFiles)
{
  SaveProjectDialog dialog(path("p.btproj"), "P", nullptr);
  // The flag marks a file as modified, so only b.xml gets a check box and the others show "n/a".
  dialog.addFiles({{"/p/a.xml", false}, {"/p/b.xml", true}, {"/p/c.xml", false}});
  Form form(dialog);
  ASSERT_EQ(form.table->rowCount(), 3);
  QStringList column0;
  for (int row = 0; row < 3; ++row)
  {
    // Rows without a check box have no cell widget; qobject_cast passes null through, which
    // selects the item's text below.
    const auto* check = qobject_cast<CenterCheckStateWidget*>(form.table->cellWidget(row, 0));
    column0 << (check ? QString("box") : form.table->item(row, 0)->text());
    EXPECT_EQ(form.table->item(row, 1)->toolTip(), QString("/p/%1.xml").arg(QChar('a' + row)));
  }
  EXPECT_EQ(column0, (QStringList{"n/a", "box", "n/a"}));
  EXPECT_EQ(form.table->item(0, 1)->text(), "a.xml");
  EXPECT_FALSE(form.table->item(0, 1)->flags().testFlag(Qt::ItemIsEnabled));
  EXPECT_EQ(form.table->currentItem(), nullptr);
  EXPECT_EQ(dialog.filesToSave(), std::set<QString>{"/p/b.xml"});

  // The box starts checked, as b.xml was already among the files to save. Clearing it takes the
  // file out.
  qobject_cast<CenterCheckStateWidget*>(form.table->cellWidget(1, 0))->checkbox->setChecked(false);
  EXPECT_TRUE(dialog.filesToSave().empty());
}

TEST_F(ProjectDialogsTest, DialogsRememberTheirSize)
{
  {
    // The inner block matters: the sizes are stored by the time both dialogs are gone, and only
    // dialogs built after that can pick them up.
    SaveProjectDialog save("", "P", nullptr);
    save.resize(700, 350);
    ExportProjectDialog exporting("", "P", nullptr);
    exporting.resize(800, 450);
  }
  EXPECT_EQ(SaveProjectDialog("", "P", nullptr).size(), QSize(700, 350));
  EXPECT_EQ(ExportProjectDialog("", "P", nullptr).size(), QSize(800, 450));
}

TEST_F(ProjectDialogsTest, ExportProposesADirectoryAndAName)
{
  const QString project = test_support::writeFile(dir, "data/proj/p.btproj", "<root/>");
  ExportProjectDialog saved(project, "P", nullptr);
  Form form(saved);
  // The project lies in data/proj, and the proposal is the directory above it. The file name stays
  // that of the saved file, "p", not the project name "P".
  EXPECT_EQ(form.path->text(), path("data"));
  EXPECT_EQ(saved.projectPath(), path("data/p.btproj"));
  EXPECT_TRUE(saved.openAfterSave());

  // A project never saved goes into the directory of the last export, named after itself.
  QSettings().setValue(ExportProjectDialog::kProjectDirKey, project);
  // The remembered value is a project file here, so its directory data/proj becomes the target.
  ExportProjectDialog fresh("", "Fresh", nullptr);
  EXPECT_EQ(Form(fresh).path->text(), path("data/proj"));
  EXPECT_EQ(fresh.projectPath(), path("data/proj/Fresh.btproj"));

  const Form freshForm(fresh);
  auto* name = fresh.findChild<QLineEdit*>("lineEditName");
  freshForm.type(name, "copy.BTPROJ");
  EXPECT_EQ(name->text(), "copy.BTPROJ.btproj");
  EXPECT_FALSE(freshForm.orange(name));
  freshForm.type(name, "p");
  EXPECT_EQ(name->text(), "p.btproj");
  // "p" becomes p.btproj, which already lies in data/proj. The name copy.BTPROJ.btproj before it
  // does not exist there, so it gave no warning.
  EXPECT_TRUE(freshForm.orange(name)) << "the project file exists there";
  EXPECT_EQ(name->toolTip(), project);
}

TEST_F(ProjectDialogsTest, ExportGoesWhereTheDirectoryWasTyped)
{
  // The directory has to exist before it is typed, as the dialog refuses one that is missing.
  QDir(dir.path()).mkpath("data/export");
  ExportProjectDialog dialog("", "P", nullptr);
  dialog.addFiles({{"/src/a.xml", false}});
  Form form(dialog);

  form.type(form.path, path("data/export"));
  EXPECT_EQ(form.path->text(), path("data/export"));
  EXPECT_EQ(dialog.filesToSave(), (std::set<std::pair<QString, QString>>{{"/src/a.xml", path("data/export/a.xml")}}));
  EXPECT_EQ(dialog.projectPath(), path("data/export/P.btproj"));
  // A usable directory is remembered as soon as it is entered, without the dialog being accepted.
  EXPECT_EQ(QSettings().value(ExportProjectDialog::kProjectDirKey).toString(), path("data/export"));

  // A directory that cannot be used stays as typed and blocks OK; the targets do not move.
  for (const QString& refused : {path("data/export/none"), QString("/proc")})
  {
    SCOPED_TRACE(refused.toStdString());
    form.type(form.path, refused);
    EXPECT_EQ(form.path->text(), refused);
    EXPECT_TRUE(form.red(form.path));
    EXPECT_FALSE(form.ok->isEnabled());
    EXPECT_EQ(dialog.projectPath(), path("data/export/P.btproj"));
  }
  // This is the tool tip of the last round. /proc exists, but no file can be created in it, so the
  // message differs from that for a missing directory.
  EXPECT_EQ(form.path->toolTip(), "'/proc' is not valid.");

  // A relative text is taken against the base, the last usable directory, and an empty one
  // names the base.
  form.type(form.path, "..");
  EXPECT_EQ(form.path->text(), path("data"));
  // The base moved to data with the entry before, so an empty text now gives data and not
  // data/export.
  form.type(form.path, "");
  EXPECT_EQ(form.path->text(), path("data"));
  EXPECT_TRUE(form.ok->isEnabled());
}

TEST_F(ProjectDialogsTest, ExportNamesAreRenamedColouredAndChecked)
{
  // Lies in the export directory before the dialog opens, so the export of util.xml would
  // overwrite it and its row turns orange.
  test_support::writeFile(dir, "util.xml", "");
  ExportProjectDialog dialog("", "P", nullptr);
  // The result tells whether any added file has unsaved changes; here lib/main.xml does.
  const bool unsaved = dialog.addFiles(
    {{"/data/proj/main.xml", false}, {"/data/proj/lib/main.xml", true}, {"/data/proj/util.xml", false}});
  EXPECT_TRUE(unsaved);
  Form form(dialog);

  // Reads the table anew on each call and writes a row as "name <- source colour", with a star
  // when the source has an icon, which in these rows marks the unsaved file.
  const auto rows = [&] {
    QStringList shown;
    for (int row = 0; row < form.table->rowCount(); ++row)
    {
      const QTableWidgetItem* name = form.table->item(row, 0);
      const QTableWidgetItem* source = form.table->item(row, 1);
      QString colour = name->foreground().color() == Qt::red                ? "red"
                       : name->foreground().color() == QColor(200, 90, 0) ? "orange"
                                                                           : "black";
      shown << QString("%1 <- %2 %3%4")
                 .arg(name->text(), source->data(ExportProjectDialog::SourcePath).toString(), colour,
                      source->icon().isNull() ? "" : " *");
    }
    return shown;
  };
  // Two files are called main.xml, so each takes its directory as prefix: lib_main.xml and
  // proj_main.xml. Rows are sorted by the new name, not in the order they were added.
  EXPECT_EQ(rows(), (QStringList{"lib_main.xml <- /data/proj/lib/main.xml black *",
                                 "proj_main.xml <- /data/proj/main.xml black",
                                 "util.xml <- /data/proj/util.xml orange"}));
  EXPECT_EQ(form.table->item(2, 0)->toolTip(), path("util.xml"));
  EXPECT_TRUE(form.table->item(2, 0)->data(ExportProjectDialog::TargetExists).toBool());
  EXPECT_EQ(form.table->currentItem(), nullptr);
  EXPECT_TRUE(form.ok->isEnabled());

  // The user renames a row: the suffix is added, the row moves, a clash turns both red.
  form.table->item(0, 0)->setText("util");
  // Setting the text sets off the dialog's own handling, which completes "util" to "util.xml" and
  // sorts again. The edited row moves from 0 to 1, so row numbers from before a rename no longer
  // hold.
  EXPECT_EQ(rows(), (QStringList{"proj_main.xml <- /data/proj/main.xml black",
                                 "util.xml <- /data/proj/lib/main.xml red *", "util.xml <- /data/proj/util.xml red"}));
  EXPECT_FALSE(form.ok->isEnabled());

  // Row 1 is still lib/main.xml. With the clash gone, util.xml falls back from red to orange,
  // because the file on disk is still there.
  form.table->item(1, 0)->setText("lib.xml");
  EXPECT_EQ(rows(), (QStringList{"lib.xml <- /data/proj/lib/main.xml black *",
                                 "proj_main.xml <- /data/proj/main.xml black",
                                 "util.xml <- /data/proj/util.xml orange"}));
  EXPECT_TRUE(form.ok->isEnabled());
  // Renaming changes only the target of each pair; the source path stays as it was added.
  EXPECT_EQ(dialog.filesToSave(), (std::set<std::pair<QString, QString>>{
                                    {"/data/proj/lib/main.xml", path("lib.xml")},
                                    {"/data/proj/main.xml", path("proj_main.xml")},
                                    {"/data/proj/util.xml", path("util.xml")}}));
}

TEST_F(ProjectDialogsTest, ExportShowsNewFilesByTheirName)
{
  ExportProjectDialog dialog("", "P", nullptr);
  EXPECT_FALSE(dialog.addFiles({{":/resources/untitled.xml", false}}));
  // The Form is a temporary, but the item belongs to the dialog's table and stays valid after it.
  const QTableWidgetItem* source = Form(dialog).table->item(0, 1);
  EXPECT_EQ(source->text(), "untitled");
  EXPECT_EQ(source->toolTip(), "untitled");
  // The user sees only "untitled", while the full resource path stays in the item's data to
  // identify the source.
  EXPECT_EQ(source->data(ExportProjectDialog::SourcePath).toString(), ":/resources/untitled.xml");
}
TEST_F(ProjectDialogsTest, HeadlessAnswersAreTheSafeDefaults)
{
  WidgetProjectDialogs dialogs;
  // Must exist before the first question, as the loop at the end looks for the messages of all
  // calls.
  test_support::LogCapture log;
  // With nobody to ask, each question has a fixed answer: changes are discarded and unsaved files
  // may be exported, but existing files are not overwritten.
  EXPECT_EQ(dialogs.askUnsavedChanges(nullptr), ProjectDialogs::UnsavedChoice::Discard);
  EXPECT_TRUE(dialogs.confirmExportUnsaved(nullptr));
  EXPECT_FALSE(dialogs.confirmExportOverwrite(nullptr, {path("a.xml")}));

  // A dialog answers as its OK button would, with what it proposes.
  SaveProjectDialog usable("", "P", nullptr);
  EXPECT_TRUE(dialogs.runSaveDialog(usable));
  // The folder does not exist, so OK is disabled in this dialog and running it counts as a
  // refusal.
  SaveProjectDialog refused(path("missing/p.btproj"), "P", nullptr);
  EXPECT_FALSE(dialogs.runSaveDialog(refused));
  ExportProjectDialog exporting("", "P", nullptr);
  EXPECT_TRUE(dialogs.runExportDialog(exporting));
  // Every question and both dialogs log their title, so a title that is not found names the call
  // that failed to report.
  for (const char* title : {"Unsaved changes!", "Some files are not saved", "Overwrite files?", "Choose project path",
                            "Choose project directory"})
  {
    EXPECT_TRUE(log.contains(QString("[headless] \"%1\"").arg(title))) << title << log.lines().join('\n').toStdString();
  }
}
}  // namespace
