/*
 * Drives the program and a main window on an X display to check behaviour that depends on dialogs
 * and menus really opening. Two tests start the program as a separate process: one reads its exit
 * code and error output, the other talks to it over a port. The test between them builds the
 * window in its own process. Something that opens may block or arrive late, so the waits are
 * bounded or answered: by a time limit, a timer that rejects dialogs, or repeated queries.
 */
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "automation_client.h"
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
  // A message box waiting for an answer would keep the process alive, so the limit of 60 seconds
  // turns that into a failure instead of a hang.
  ASSERT_TRUE(program.waitForFinished(60000)) << "the program is still waiting for an answer";
  const QString err = QString::fromUtf8(program.readAllStandardError());
  EXPECT_EQ(program.exitCode(), 2) << err.toStdString();
  // The picture is written although the exit code is 2. A missing or unreadable file would give a
  // null image with size 0 x 0, so the size also proves that the file exists.
  EXPECT_EQ(QImage(image).size(), QSize(1600, 800));
  EXPECT_TRUE(err.contains("[headless] \"Error parsing <BehaviorTree>\" : \"Error at line 1:\\nA Control node must "
                           "have at least 1 child\""))
      << err.toStdString();
}

TEST(OnDisplay, SavingANewFileAsksWhereItGoes)
{
  // A native dialog need not be a Qt widget, and then activeModalWidget() could not find it for
  // the timer below.
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  MainWindow window;
  ASSERT_TRUE(window.openFile(":/resources/untitled.xml"));
  // A path starting with ":" lies in the Qt resources, which are read-only, so saving has to ask
  // for another place.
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
  // The timer must run before trigger(), which returns only after the dialog has closed; the
  // dialog's own event loop is what lets the timer fire.
  closer.start(50);
  auto* save = window.findChild<QAction*>("actionSaveCurrentFile");
  ASSERT_NE(save, nullptr);
  save->trigger();
  EXPECT_EQ(asked.toStdString(), "QFileDialog Save file as...");
}

// A test tool right-clicks a model in the palette: the menu opens after the answer, and the tool
// reads it and closes it.
TEST(OnDisplay, ARightClickOpensAContextMenuThatATestToolCanUse)
{
  test_support::RunningProgram program;
  program.setEnvironmentVariable("QT_QPA_PLATFORM", "xcb");
  const quint16 port = program.startServing();
  ASSERT_NE(port, 0) << program.errorOutput().toStdString();
  test_support::AutomationClient client;
  ASSERT_TRUE(client.open(port));
  // Filtering comes first because the click below uses a fixed position, which meets the model
  // only when the list is cut down to it.
  client.result("type", {{"target", "mainWindow/modelsWidget/leFilter"}, {"text", "AlwaysFailure"}});

  // The model is the second row, under its category.
  EXPECT_EQ(client.result("right_click", {{"target", "mainWindow/modelsWidget/treeView/qt_scrollarea_viewport"},
                                          {"pos", QJsonObject{{"x", 70}, {"y", 23}}}}),
            (QJsonObject{{"right_clicked", true}}));
  QJsonArray menus;
  // The last answer stays in menus, so the path can be taken from it without another query.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    menus = client.result("find", {{"query", "@class:QMenu"}, {"visible_only", true}}).value("matches").toArray();
    return !menus.isEmpty();
  }));
  const QString menu = menus.at(0)["path"].toString();
  QStringList entries;
  for (const QJsonValue& action : client.result("get_actions", {{"target", menu}}).value("actions").toArray())
  {
    entries << action["text"].toString();
  }
  EXPECT_TRUE(entries.contains("Duplicate...")) << entries.join(", ").toStdString();
  client.result("key", {{"target", menu}, {"key", "Escape"}});
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return client.result("find", {{"query", "@class:QMenu"}, {"visible_only", true}}).value("count").toInt() == 0;
  }));

  EXPECT_TRUE(client.result("quit").value("quitting").toBool());
  EXPECT_EQ(program.waitForExit(), 0) << program.errorOutput().toStdString();
}
}  // namespace
