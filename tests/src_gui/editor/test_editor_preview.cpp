/*
 * Checks the XML preview windows of the editor: one per file, refreshed when that file changes,
 * kept across a first save and closed when the file is removed. Tests ask for a preview through
 * the project widget's signal, then look it up by file path among the panel's children. Edits are
 * made in the controller's stored tree and have to be announced by a signal before a preview shows
 * them. Window geometry passes from a closed preview to the next one through QSettings, so the
 * settings are cleared after each test.
 */
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "editor/widgets/project_widget.h"
#include "editor/widgets/xml_preview_dialog.h"
#include "editor_mode_fixture.h"
#include "file_fixture.h"
#include "utils/headless_file_answers.h"
#include "widgets/code_editor/qcode_editor.h"

namespace
{
// The tree name replaces %1, so one template serves both files. The Script node comes first in the
// tree and its code is its first port value, which is what editTree overwrites.
const QByteArray kFile = R"(<root BRNCR_format="4"><BehaviorTree ID="%1"><Script code="{x} := 1"/></BehaviorTree></root>)";

class EditorPreviewTest : public test_support::EditorModeFixture
{
protected:
  void SetUp() override
  {
    EditorModeFixture::SetUp();
    ASSERT_TRUE(dir.isValid());
    first = open("first.xml", "One");
    second = open("second.xml", "Two");
  }
  void TearDown() override
  {
    ClearFileDialogAnswers();
    // Geometry stored by a closed preview would otherwise carry over: a remembered 640 by 360
    // would break the test that expects at least 700 by 600.
    QSettings().clear();
    EditorModeFixture::TearDown();
  }

  QString open(const QString& name, const QString& tree)
  {
    const QString path = test_support::writeFile(dir, name, QString(kFile).arg(tree).toUtf8());
    // EXPECT rather than ASSERT, because fatal assertions can't be used in a function that returns
    // a value.
    EXPECT_TRUE(mode->openFile(path));
    return path;
  }
  // The open previews of a file; deleted ones are gone once their deletion has run.
  QList<XMLPreviewDialog*> previews(const QString& path) const
  {
    // The tests don't return to an event loop between steps, so pending deletions are run by hand
    // here. Otherwise a closed preview would still be found among the panel's children.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<XMLPreviewDialog*> found;
    for (XMLPreviewDialog* preview : panel->findChildren<XMLPreviewDialog*>())
    {
      if (preview->filePath() == path)
      {
        found.append(preview);
      }
    }
    return found;
  }
  static QString text(XMLPreviewDialog* preview) { return preview->findChild<QCodeEditor*>()->toPlainText(); }
  void editTree(const TreeID& id, const std::string& code)
  {
    // Changing the stored value tells nobody, hence the signal afterwards. The first node must
    // have at least one port, as at() throws on an empty list.
    controller.findTree(id, true)->nodes.front()->port_values.at(0) = code;
    emit views->treeUpdated(id);
  }

  QTemporaryDir dir;
  QString first;
  QString second;
};

TEST_F(EditorPreviewTest, OneWindowPerFileFollowingOnlyItsFile)
{
  emit projectWidget->showXMLPreview(first);
  emit projectWidget->showXMLPreview(first);
  emit projectWidget->showXMLPreview(second);
  // Two requests for the same file must end in a single window.
  ASSERT_EQ(previews(first).size(), 1);
  ASSERT_EQ(previews(second).size(), 1);
  XMLPreviewDialog* preview = previews(first).front();
  EXPECT_EQ(preview->windowTitle(), "XML preview");
  EXPECT_TRUE(preview->isWindow());
  EXPECT_TRUE(preview->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(preview->findChild<QCodeEditor*>()->isReadOnly());
  EXPECT_EQ(preview->findChild<QLabel*>()->text(), first);
  EXPECT_TRUE(text(preview).contains(R"(<BehaviorTree ID="One">)")) << text(preview).toStdString();

  editTree({first, "One"}, "{x} := 2");
  EXPECT_TRUE(text(preview).contains("{x} := 2"));
  EXPECT_FALSE(text(previews(second).front()).contains("{x} := 2"));
  editTree({second, "Two"}, "{x} := 3");
  EXPECT_FALSE(text(preview).contains("{x} := 3"));
  EXPECT_TRUE(text(previews(second).front()).contains("{x} := 3"));

  // The file's changed state refreshes it too.
  controller.findTree({first, "One"}, true)->nodes.front()->port_values.at(0) = "{x} := 4";
  // The stored code was changed without treeUpdated, so only this signal can bring the new text
  // into the preview.
  emit projectWidget->fileStateChanged(first);
  EXPECT_TRUE(text(preview).contains("{x} := 4"));
}

TEST_F(EditorPreviewTest, OpensReadableAndWrapsEveryLine)
{
  emit projectWidget->showXMLPreview(first);
  XMLPreviewDialog* preview = previews(first).front();
  EXPECT_GE(preview->width(), 700);
  EXPECT_GE(preview->height(), 600);

  // Even a value longer than a line is wrapped rather than scrolled.
  editTree({first, "One"}, std::string(400, 'x'));
  preview->resize(400, 300);
  // Lets the pending resize and layout events run before the scroll bar is read.
  QApplication::processEvents();
  auto* editor = preview->findChild<QCodeEditor*>();
  // A maximum of 0 means there is nothing to scroll sideways. The 400 letters contain no space, so
  // they must have been broken inside the word.
  EXPECT_EQ(editor->horizontalScrollBar()->maximum(), 0);
}

TEST_F(EditorPreviewTest, TheFirstSaveOfANewFileKeepsItsPreview)
{
  mode->onEmptyFileRequested();
  const QString untitled = ":/resources/untitled_1.xml";
  ASSERT_EQ(controller.getTreenamesByFile(untitled), QStringList{"Untitled"});
  emit projectWidget->showXMLPreview(untitled);
  ASSERT_EQ(previews(untitled).size(), 1);
  XMLPreviewDialog* preview = previews(untitled).front();

  const QString saved = dir.filePath("saved.xml");
  // Queued before the save, which asks for the target path while it runs.
  PresetFileDialogAnswer(saved);
  mode->onFileSaveRequested(untitled, true);
  ASSERT_EQ(controller.getTreenamesByFile(saved), QStringList{"Untitled"});
  // The comparison is by pointer: the window opened for the untitled file is now the one found
  // under the saved path.
  ASSERT_EQ(previews(saved), QList<XMLPreviewDialog*>{preview});
  EXPECT_EQ(preview->findChild<QLabel*>()->text(), saved);
  // The edit uses the new file path in its id, so the preview must have switched to following that
  // file and not just changed its label.
  controller.findTree({saved, "Untitled"}, true)->nodes.back()->instance_name = "renamed";
  emit views->treeUpdated({saved, "Untitled"});
  EXPECT_TRUE(text(preview).contains("renamed")) << text(preview).toStdString();
  // Asked again for the saved file, it is the same window.
  emit projectWidget->showXMLPreview(saved);
  EXPECT_EQ(previews(saved).size(), 1);
}

TEST_F(EditorPreviewTest, RemovingTheFileClosesItsPreview)
{
  emit projectWidget->showXMLPreview(first);
  emit projectWidget->showXMLPreview(second);
  emit projectWidget->fileRemoved(first);
  EXPECT_TRUE(previews(first).isEmpty());
  EXPECT_EQ(previews(second).size(), 1);
  // Closed, it may be opened again.
  emit projectWidget->showXMLPreview(first);
  EXPECT_EQ(previews(first).size(), 1);
}

TEST_F(EditorPreviewTest, ReopenedPreviewTakesTheGeometryOfTheClosedOne)
{
  emit projectWidget->showXMLPreview(first);
  XMLPreviewDialog* preview = previews(first).front();
  // The size differs from the default, which is at least 700 by 600, so finding it again can't be
  // a coincidence.
  preview->setGeometry(120, 80, 640, 360);
  preview->close();
  ASSERT_TRUE(previews(first).isEmpty());
  // By now the closed window has written its geometry, from which the next preview takes its size.
  EXPECT_EQ(QSettings().value("XMLPreviewDialog::geometry").typeId(), QMetaType::QByteArray);

  emit projectWidget->showXMLPreview(first);
  ASSERT_EQ(previews(first).size(), 1);
  EXPECT_EQ(previews(first).front()->size(), QSize(640, 360));
}
}  // namespace
