#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "automation_client.h"
#include "running_program.h"

namespace
{
using test_support::AutomationClient;
using test_support::RunningProgram;

// The program under the X server that the test runs in, so that its window can become active
// and its shortcuts fire as they do for a user; dialogs answer themselves.
void runOnTheDisplay(RunningProgram& program)
{
  program.setEnvironmentVariable("QT_QPA_PLATFORM", "xcb");
  program.setEnvironmentVariable("VANTU2_INTEGRATION_TESTS", "1");
}

QJsonObject step(const QString& command, const QJsonObject& params)
{
  return {{"command", command}, {"params", params}};
}

TEST(ProgramRecording, RecordsWhatTheUserDidOncePerInputWhenTheProgramEnds)
{
  RunningProgram program;
  runOnTheDisplay(program);
  const QString recording = program.homePath("r.json");
  const QString tree = program.homePath("t.xml");
  QFile file(tree);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("<root BRNCR_format=\"4\"><BehaviorTree ID=\"Main\"><AlwaysSuccess/></BehaviorTree></root>");
  file.close();

  const quint16 port = program.startServing({"--nosplash", "--file", tree, "--record", recording});
  ASSERT_NE(port, 0) << program.errorOutput().toStdString();
  AutomationClient client;
  ASSERT_TRUE(client.open(port));

  // Hidden windows hold filter fields of the same name, and the toolkit lists its windows in no
  // set order: the path names the editor panel's.
  const QString filter = "mainWindow/centralwidget/leftSplitter/leftPanel/stackedWidgetSide/editorPanel/leFilter";
  // Nothing makes the window active first: each input command does, so the shortcut below fires.
  client.result("type", {{"target", filter}, {"text", "abc"}});
  // Recorded as the double click it is, not as a click.
  client.result("double_click", {{"target", filter}});
  // Off the centre, a click is a real press and release (clicks arrive a moment later).
  client.result("click", {{"target", "@name:toolButtonEditMode"}, {"pos", QJsonObject{{"x", 3}, {"y", 3}}}});
  client.result("wait_idle", {{"timeout_ms", 2000}});
  client.result("key", {{"target", filter}, {"key", "Escape"}});
  // A label takes no press: its parents up to the window see the same press in turn.
  client.result("click", {{"target", "mainWindow/centralwidget/leftSplitter/leftPanel/stackedWidgetSide/editorPanel/label"}});
  client.result("wait_idle", {{"timeout_ms", 2000}});
  // Taken by the save action before any widget sees a key press.
  client.result("key", {{"target", filter}, {"key", "S"}, {"modifiers", QJsonArray{"ctrl"}}});
  EXPECT_TRUE(client.result("quit").value("quitting").toBool());
  ASSERT_EQ(program.waitForExit(), 0) << program.errorOutput().toStdString();

  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("\n  <BehaviorTree ID=\"Main\">")) << "the shortcut saved the file";
  file.close();

  QFile written(recording);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << program.logFile().toStdString();
  const QJsonObject session = QJsonDocument::fromJson(written.readAll()).object();
  EXPECT_EQ(session.value("action_count"), 6);
  QJsonArray steps;
  for (const QJsonValue& value : session.value("tests").toArray().at(0).toObject().value("steps").toArray())
  {
    QJsonObject recorded = value.toObject();
    EXPECT_TRUE(recorded.take("timestamp_ms").isDouble());
    steps.append(recorded);
  }
  EXPECT_EQ(steps, (QJsonArray{step("type", {{"target", "#leFilter"}, {"text", "abc"}, {"clear_first", false}}),
                               step("double_click", {{"target", "#leFilter"}}),
                               step("click", {{"target", "#toolButtonEditMode"}}),
                               step("key_sequence", {{"target", "#leFilter"}, {"sequence", "Escape"}}),
                               step("click", {{"target", "#label"}}),
                               step("key_sequence", {{"target", "#leFilter"}, {"sequence", "Ctrl+S"}})}))
      << QJsonDocument(steps).toJson().toStdString();

  const QString log = program.logFile();
  EXPECT_TRUE(log.contains(QString("[UIEventRecorder] Recording UI events to: \"%1\"").arg(recording))) << log.toStdString();
  EXPECT_TRUE(log.contains(QString("[UIEventRecorder] Saved 6 actions to: \"%1\"").arg(recording))) << log.toStdString();
}

TEST(ProgramRecording, WritesNothingWithoutInput)
{
  RunningProgram program;
  runOnTheDisplay(program);
  const QString recording = program.homePath("r.json");
  ASSERT_TRUE(program.start({"--nosplash", "--record", recording, "--screenshot", program.homePath("s.png"),
                             "--delay", "200"}));
  ASSERT_EQ(program.waitForExit(), 0) << program.errorOutput().toStdString();
  EXPECT_FALSE(QFile::exists(recording));
  EXPECT_TRUE(program.logFile().contains("[UIEventRecorder] No actions recorded, skipping save"))
      << program.logFile().toStdString();
}
}  // namespace
