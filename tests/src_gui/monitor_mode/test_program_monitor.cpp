// The real program, driven over its automation server, monitoring a fake executor.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <string>

#include "automation_client.h"
#include "fake_executor.h"
#include "pixels_near.h"
#include "running_program.h"

namespace
{
using test_support::AutomationClient;
using test_support::PixelsNear;
using test_support::RunningProgram;

const std::string kTree = R"(<root BRNCR_format="4" main_tree_to_execute="MainTree">
 <BehaviorTree ID="MainTree">
  <Sequence name="main_seq" _uid="1">
   <AlwaysSuccess name="first" _uid="2"/>
   <AlwaysFailure name="last" _uid="3"/>
  </Sequence>
 </BehaviorTree>
</root>)";

QString textOf(AutomationClient& client, const char* name)
{
  return client.result("get_property", {{"target", QString("@name:%1").arg(name)}, {"property", "text"}})
    .value("value")
    .toString();
}

// Starts the program's automation server, opens `client` on it and, as a user would, connects
// the monitor to `fake`.
void connectMonitor(RunningProgram& program, AutomationClient& client, const FakeExecutor& fake)
{
  const quint16 port = program.startServing();
  ASSERT_NE(port, 0) << program.errorOutput().toStdString();
  ASSERT_TRUE(client.open(port));

  client.result("switch_mode", {{"mode", "Monitor"}});
  client.result("set_value", {{"target", "@name:lineEditHost"}, {"value", "127.0.0.1"}});
  client.result("set_value", {{"target", "@name:lineEditPort"}, {"value", QString::number(fake.port())}});
  client.result("click", {{"target", "@name:buttonConnect"}});
}

TEST(ProgramMonitor, ConnectsToAnExecutorShowsItsTreesAndLeavesItClean)
{
  FakeExecutor fake;
  fake.setTreeXml(kTree);
  fake.setStatusFrame(StatusFrame({{1, 1}, {2, 12}}));
  RunningProgram program;
  AutomationClient client;
  ASSERT_NO_FATAL_FAILURE(connectMonitor(program, client, fake));
  ASSERT_TRUE(fake.waitForCount('S', 3));
  EXPECT_EQ(textOf(client, "labelConnectionStatus"), "Connected.");
  const QJsonArray trees = client.result("get_tree_names").value("trees").toArray();
  ASSERT_EQ(trees.size(), 1);
  EXPECT_EQ(trees.first().toObject().value("file").toString(),
            QString("tcp://127.0.0.1:%1/MainTree").arg(fake.port()));

  // Leaving the mode, as automation does it, ends the connection and drops the hooks there.
  client.result("switch_mode", {{"mode", "Editor"}});
  ASSERT_TRUE(fake.waitForCount('A', 1));
  EXPECT_EQ(client.result("get_tree_names").value("count").toInt(), 0);
  EXPECT_TRUE(client.result("quit").value("quitting").toBool());
  EXPECT_EQ(program.waitForExit(), 0) << program.errorOutput().toStdString();
}
// The window as the automation server renders it. With VANTU2_TEST_SHOTS set to a folder, the
// picture is also kept there under `name`, for a person to look at.
QImage screenshot(AutomationClient& client, const QString& name)
{
  const QJsonObject shot = client.result("screenshot");
  const QImage image =
    QImage::fromData(QByteArray::fromBase64(shot.value("screenshot").toString().toLatin1()), "PNG");
  if (const QString folder = qEnvironmentVariable("VANTU2_TEST_SHOTS"); !folder.isEmpty())
  {
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name));
  }
  return image;
}

bool isVisible(AutomationClient& client, const char* text)
{
  return client.request("is_visible", {{"target", QString("@text:%1").arg(text)}}).value("result").toObject()
    .value("visible")
    .toBool();
}

// The title of the modal dialog open now, empty when none is.
QString dialogTitle(AutomationClient& client)
{
  return client.request("is_dialog_open").value("result").toObject().value("window_title").toString();
}

// The hook dialog is a real window here: the platform is not the headless one, so the user's
// steps are the automation's.
TEST(ProgramMonitor, ShowsLiveColoursAndAnswersABreakpointBesideTheNode)
{
  FakeExecutor fake;
  fake.setTreeXml(kTree);
  fake.setStatusFrame(std::string());
  RunningProgram program;
  program.setEnvironmentVariable("QT_QPA_PLATFORM", "minimal:enable_fonts");
  AutomationClient client;
  ASSERT_NO_FATAL_FAILURE(connectMonitor(program, client, fake));
  ASSERT_TRUE(QTest::qWaitFor([&] { return isVisible(client, "first"); }, 10000));

  // The theme's running, success and failure colours appear with the statuses, not before.
  const QColor running("darkorange");
  const QColor success("#2ec27e");
  const QColor failure("red");
  const QImage idle = screenshot(client, "monitor_idle.png");
  fake.setStatusFrame(StatusFrame({{1, 1}, {2, 12}, {3, 3}}));
  const std::size_t polled = fake.count('S');
  ASSERT_TRUE(fake.waitForCount('S', polled + 3));
  client.result("wait_idle");
  const QImage live = screenshot(client, "monitor_live_colours.png");
  for (const QColor& colour : {running, success, failure})
  {
    EXPECT_GT(PixelsNear(live, colour), PixelsNear(idle, colour) + 50) << colour.name().toStdString();
  }

  // Two quick clicks on the node open its hook dialog.
  client.result("click", {{"target", "@text:first"}});
  client.result("click", {{"target", "@text:first"}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogTitle(client) == "Hook Config"; }, 10000)) << dialogTitle(client).toStdString();
  client.result("click", {{"target", "@name:rbBreakpoint"}});
  client.result("click", {{"target", "@ok"}});
  ASSERT_TRUE(fake.waitForCount('I', 1));
  EXPECT_EQ(fake.requests().back().payload(),
            R"({"desired_status":"SKIPPED","enabled":true,"mode":0,"once":false,"position":0,"uid":2})");

  fake.publish(BreakpointNoticeFrames("2"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return isVisible(client, "Continue"); }, 10000));
  screenshot(client, "monitor_breakpoint_prompt.png");
  EXPECT_TRUE(client.result("get_property", {{"target", "@name:breakpointButtonsFrame"}, {"property", "enabled"}})
                .value("value")
                .toBool());

  client.result("click", {{"target", "@text:SUCCESS"}});
  ASSERT_TRUE(fake.waitForCount('U', 1));
  EXPECT_EQ(fake.requests().back().payload(),
            R"({"desired_status":"SUCCESS","position":0,"remove_when_done":false,"uid":2})");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !isVisible(client, "Continue"); }, 10000));

  // A double click opens the dialog too, though no node of a monitored tree takes the first press.
  client.result("double_click", {{"target", "@text:first"}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogTitle(client) == "Hook Config"; }, 10000)) << dialogTitle(client).toStdString();
  client.result("click", {{"target", "@cancel"}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogTitle(client).isEmpty(); }, 10000)) << dialogTitle(client).toStdString();

  // Quitting while connected asks first; the executor hears that the monitor left.
  const std::size_t removals = fake.count('A');
  EXPECT_TRUE(client.result("quit").value("quitting").toBool());
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogTitle(client) == "Exiting monitor mode"; }, 10000));
  client.result("click", {{"target", "@yes"}});
  EXPECT_EQ(program.waitForExit(), 0) << program.errorOutput().toStdString();
  EXPECT_EQ(fake.count('A'), removals + 1);
}
}  // namespace
