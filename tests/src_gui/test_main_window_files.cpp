/*
 * Loads tree and project files through MainWindow::loadFile() and checks the result it returns,
 * the mode it leaves the window in and the tree it opens. Each test writes its input into its own
 * temporary directory, which is removed with the fixture.
 */
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "data_controller.h"
#include "mainwindow.h"
#include "view_controller.h"

namespace
{
class MainWindowFilesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    QSettings().clear();
    ASSERT_TRUE(dir.isValid());
  }
  // The working directory belongs to the whole process; without this, later tests would run in a
  // directory that has been deleted.
  void TearDown() override { QDir::setCurrent(previous); }

  // Returns the full path, so that the result can be handed to loadFile() directly.
  QString write(const QString& name, const QByteArray& content) const
  {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return file.fileName();
  }

  QTemporaryDir dir;
  // Taken when the fixture is constructed, before a test body can change the directory.
  const QString previous = QDir::currentPath();
};

// Tree b stands before a in the text, so a result of a, b shows that the names were sorted.
const QByteArray kMission = "<root BRNCR_format=\"4\">"
                            "<BehaviorTree ID=\"b\"><AlwaysSuccess/></BehaviorTree>"
                            "<BehaviorTree ID=\"a\"><Sequence><SubTree ID=\"b\"/></Sequence></BehaviorTree>"
                            "</root>";

TEST_F(MainWindowFilesTest, LoadFileSwitchesToTheEditorAndListsOnlyThatFilesTrees)
{
  MainWindow window;
  write("other.xml", "<root BRNCR_format=\"4\"><BehaviorTree ID=\"c\"><AlwaysSuccess/></BehaviorTree></root>");
  write("mission.xml", kMission);
  window.switchMode("Monitor");
  ASSERT_EQ(window.currentModeName(), "Monitor");

  // Relative to the working directory, as a command line names it.
  QDir::setCurrent(dir.path());
  const auto other = window.loadFile("other.xml");
  EXPECT_EQ(window.currentModeName(), "Editor");
  EXPECT_TRUE(other.success);
  EXPECT_EQ(other.loadedTrees, QStringList{"c"});

  const auto result = window.loadFile("mission.xml");
  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.loadedTrees, (QStringList{"a", "b"}));
  EXPECT_TRUE(result.error.isEmpty());
  // The file was given by a relative name, yet the tree is identified by the absolute path.
  EXPECT_EQ(window.viewController().currentTreeId(), (TreeID{dir.filePath("mission.xml"), "a"}));
  EXPECT_EQ(window.findChild<QStackedWidget*>("mainStack")->currentIndex(), 1);
}

TEST_F(MainWindowFilesTest, LoadFileOfAProjectListsTheTreesOfAllItsFiles)
{
  MainWindow window;
  ASSERT_TRUE(window.loadFile(write("before.xml", kMission)).success);
  write("z.xml", "<root BRNCR_format=\"4\"><BehaviorTree ID=\"c\"><AlwaysSuccess/></BehaviorTree></root>");
  write("mission.xml", kMission);
  // z.xml is included first but its tree c is expected last, because files are ordered by path and
  // not by their place in the project.
  const QString project = write("p.btproj", "<root BRNCR_format=\"4\" project_name=\"P\"><include path=\"z.xml\"/>"
                                            "<include path=\"mission.xml\"/></root>");
  const auto result = window.loadFile(project);
  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.loadedTrees, (QStringList{"a", "b", "c"})) << "by file, then by tree name";
}

TEST_F(MainWindowFilesTest, LoadFileFailures)
{
  MainWindow window;
  write("broken.xml", "<root BRNCR_format=\"4\"><BehaviorTree ID=\"a\">");
  // One file ends before its elements are closed and the other does not exist; both give the same
  // error and add no trees.
  for (const QString& name : {QString("broken.xml"), QString("missing.xml")})
  {
    SCOPED_TRACE(name.toStdString());
    const auto result = window.loadFile(dir.filePath(name));
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.loadedTrees.isEmpty());
    EXPECT_EQ(result.error, "Failed to load file");
  }
  EXPECT_TRUE(window.dataController().trees().empty());
  EXPECT_EQ(window.currentModeName(), "Editor");
}
}  // namespace
