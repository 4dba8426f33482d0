#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "editor/file_fixture.h"
#include "running_program.h"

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
}  // namespace
