/*
 * Runs the file dialogs without a user: a test queues paths as answers, calls a dialog function
 * and checks the returned path, the stored folder and the logged messages. Each call takes one
 * answer from the queue, and with an empty queue it behaves as if cancelled and returns an empty
 * string. Queue and settings live outside the fixture, so both are emptied before each test. All
 * paths lie in a temporary folder that goes away with the fixture.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLayout>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

#include "message_capture.h"
#include "utils/file_dialogs.h"
#include "utils/headless_file_answers.h"
#include "utils/qt_file_dialog.h"

namespace
{

class FileDialogTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(_dir.isValid());
    ClearFileDialogAnswers();
    QSettings().clear();
  }
  void TearDown() override { ClearFileDialogAnswers(); }

  QString path(const QString& name) const { return _dir.filePath(name); }
  void touch(const QString& name) const
  {
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }

  MessageCapture _capture;
  QTemporaryDir _dir;
};

TEST_F(FileDialogTest, SaveAppendsTheSuffixUnlessItIsExactlyThere)
{
  // The suffix is compared with its case and only at the very end, so "tree.XML" and
  // "tree.xml.bak" both get another ".xml".
  const struct
  {
    const char* chosen;
    const char* returned;
  } cases[] = {
      {"tree.XML", "tree.XML.xml"},
      {"tree", "tree.xml"},
      {"tree.xml", "tree.xml"},
      {"tree.xml.bak", "tree.xml.bak.xml"},
  };
  for (const auto& c : cases)
  {
    PresetFileDialogAnswer(path(c.chosen));
    EXPECT_EQ(SaveFileDialog(nullptr, "Save", "XML (*.xml)", "K", "xml"), path(c.returned)) << c.chosen;
  }
}

TEST_F(FileDialogTest, SuffixedNameThatExistsIsNotReplacedHeadless)
{
  touch("tree.xml");
  // The chosen name "tree" is free, but with the suffix it becomes "tree.xml", which exists. The
  // dialog could not have asked about that name, so the function has to ask itself.
  PresetFileDialogAnswer(path("tree"));
  EXPECT_EQ(SaveFileDialog(nullptr, "Save", "XML (*.xml)", "K", "xml"), QString());

  // The overwrite question went to the log and was answered No.
  ASSERT_FALSE(_capture.messages().isEmpty());
  EXPECT_TRUE(_capture.messages().last().text.startsWith(R"([headless] "Save" : "tree.xml already exists.)"));

  // A name chosen as typed was confirmed by the dialog itself.
  PresetFileDialogAnswer(path("tree.xml"));
  // The same existing file is returned this time, because no suffix was added and no second
  // question is needed.
  EXPECT_EQ(SaveFileDialog(nullptr, "Save", "XML (*.xml)", "K", "xml"), path("tree.xml"));
}

TEST_F(FileDialogTest, ChosenFileRemembersItsDirectoryAndDirectoryDialogTheDirectoryItself)
{
  const QString trees = path("trees");
  ASSERT_TRUE(QDir().mkpath(trees));

  PresetFileDialogAnswer(trees + "/a.xml");
  EXPECT_EQ(LoadFileDialog(nullptr, "Open", "XML (*.xml)", "K"), trees + "/a.xml");
  // The settings key receives the folder of the chosen file, not the file's path.
  EXPECT_EQ(QSettings().value("K").toString(), trees);
  EXPECT_EQ(StoredDialogDirectory("K"), trees);

  PresetFileDialogAnswer(trees + "/b");
  EXPECT_EQ(SaveFileDialog(nullptr, "Save", "XML (*.xml)", "S", "xml"), trees + "/b.xml");
  EXPECT_EQ(QSettings().value("S").toString(), trees);

  // For a folder dialog the choice itself is stored; storing its parent would open the next dialog
  // one level too high.
  PresetFileDialogAnswer(trees);
  EXPECT_EQ(SaveDirDialog(nullptr, "Folder", "D"), trees);
  EXPECT_EQ(QSettings().value("D").toString(), trees);
}

TEST_F(FileDialogTest, HeadlessWithoutAnswerIsCancelledAndChangesNoSetting)
{
  QSettings().setValue("K", "/kept");
  // Passed by pointer to the load dialog, which must leave it alone when cancelled.
  QString filter = "XML (*.xml)";
  EXPECT_EQ(LoadFileDialog(nullptr, "Open", "XML (*.xml);;All (*)", "K", &filter), QString());
  EXPECT_EQ(SaveFileDialog(nullptr, "Save", "XML (*.xml)", "K", "xml"), QString());
  EXPECT_EQ(SaveDirDialog(nullptr, "Folder", "K"), QString());
  EXPECT_EQ(QSettings().value("K").toString(), "/kept");
  EXPECT_EQ(filter, "XML (*.xml)");

  // One message for each of the three cancelled dialogs.
  ASSERT_EQ(_capture.messages().size(), 3);
  for (const auto& message : _capture.messages())
  {
    EXPECT_EQ(message.type, QtInfoMsg);
    EXPECT_TRUE(message.text.startsWith("[headless] ")) << message.text.toStdString();
  }
  // A key without a stored value falls back to the current directory.
  EXPECT_EQ(StoredDialogDirectory("never set"), QDir::currentPath());
}

TEST_F(FileDialogTest, AnswersAreTakenInTheOrderTheyWereQueued)
{
  PresetFileDialogAnswer(path("first.xml"));
  PresetFileDialogAnswer(path("second.xml"));
  EXPECT_EQ(LoadFileDialog(nullptr, "Open", "", "K"), path("first.xml"));
  EXPECT_EQ(LoadFileDialog(nullptr, "Open", "", "K"), path("second.xml"));
  // The queue is empty after two calls, so the third is a cancel; an answer is not used twice.
  EXPECT_EQ(LoadFileDialog(nullptr, "Open", "", "K"), QString());
}

TEST_F(FileDialogTest, QtFileDialogPutsWidgetsBesideTheFileName)
{
  const QString start = path("");
  QtFileDialog dialog(nullptr, "Include", "XML (*.xml)", "K", nullptr, &start);
  auto* box = new QCheckBox("Select as relative path");
  dialog.addWidgetToFileName(box);

  // The box was made without a parent, so the parent it has now comes from the dialog: the frame
  // that also holds the name field.
  auto* frame = qobject_cast<QFrame*>(box->parentWidget());
  ASSERT_NE(frame, nullptr);
  // Only direct children count, which shows that field and box really share one frame.
  auto* edit = frame->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(frame->layout()->indexOf(edit), 0);
  EXPECT_EQ(frame->layout()->indexOf(box), 1);
  EXPECT_EQ(QDir(dialog.directory()).absolutePath(), QDir(start).absolutePath());
}

TEST_F(FileDialogTest, QtFileDialogStartsInTheStoredDirectoryAndKeepsOnlyItsGeometry)
{
  QSettings().setValue("K", _dir.path());
  {
    // The inner scope matters: the geometry is expected in the settings only after this dialog is
    // destroyed.
    QtFileDialog dialog(nullptr, "Include", "XML (*.xml)", "K");
    EXPECT_EQ(QDir(dialog.directory()).absolutePath(), QDir(_dir.path()).absolutePath());
    dialog.resize(640, 420);
    PresetFileDialogAnswer(path("a.xml"));
    EXPECT_EQ(dialog.getOpenFileName(), path("a.xml"));
    // The one queued answer is used up, so the second call counts as cancelled.
    EXPECT_EQ(dialog.getOpenFileName(), QString());
  }
  EXPECT_EQ(QSettings().value("K").toString(), _dir.path());
  ASSERT_FALSE(QSettings().value("QtFileDialog::geometry").toByteArray().isEmpty());

  QtFileDialog again(nullptr, "Include", "XML (*.xml)", "K");
  // A new dialog takes the size from the stored geometry, without any call to resize it.
  EXPECT_EQ(again.size(), QSize(640, 420));
}

}  // namespace
