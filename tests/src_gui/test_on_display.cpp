#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "editor/file_fixture.h"
#include "mainwindow.h"
#include "running_program.h"
#include "view_controller.h"

// Runs on a real X server (Xvfb), where message boxes and file dialogs do open.
namespace
{
TEST(OnDisplay, AScreenshotRunEndsWhenItsFileIsRefused)
{
  QTemporaryDir home;
  const QString tree = test_support::writeFile(
      home, "broken.xml", "<root BRNCR_format=\"4\"><BehaviorTree ID=\"T\"><Sequence/></BehaviorTree></root>");
  const QString image = home.filePath("shot.png");

  QProcess program;
  QProcessEnvironment env = test_support::RunningProgram::isolatedEnvironment(home);
  env.insert("QT_QPA_PLATFORM", "xcb");
  program.setProcessEnvironment(env);
  program.start(VANTU2_PROGRAM, {"--nosplash", "--file", tree, "--screenshot", image, "--delay", "100"});
  ASSERT_TRUE(program.waitForFinished(60000)) << "the program is still waiting for an answer";
  const QString err = QString::fromUtf8(program.readAllStandardError());
  EXPECT_EQ(program.exitCode(), 2) << err.toStdString();
  EXPECT_EQ(QImage(image).size(), QSize(1600, 800));
  EXPECT_TRUE(err.contains("[headless] \"Error parsing <BehaviorTree>\" : \"Error at line 1:\\nA Control node must "
                           "have at least 1 child\""))
      << err.toStdString();
}

TEST(OnDisplay, SavingANewFileAsksWhereItGoes)
{
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  MainWindow window;
  ASSERT_TRUE(window.openFile(":/resources/untitled.xml"));
  ASSERT_TRUE(window.viewController().currentTreeId().filePath.startsWith(":"));
  window.show();

  // Whatever opens is closed again at once, so that the test goes on either way.
  QString asked;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
    {
      asked = QString("%1 %2").arg(modal->metaObject()->className(), modal->windowTitle());
      modal->reject();
    }
  });
  closer.start(50);
  auto* save = window.findChild<QAction*>("actionSaveCurrentFile");
  ASSERT_NE(save, nullptr);
  save->trigger();
  EXPECT_EQ(asked.toStdString(), "QFileDialog Save file as...");
}
}  // namespace
