/*
 * Checks recording at two levels: through record_start and record_stop messages sent to a running
 * server, and directly on an ActionRecorder fed with commands and responses. The server tests run
 * commands between start and stop, then read the steps out of the JSON that the stop returns. The
 * direct test counts signals and actions through start, record, stop and clear, an order that
 * matters because commands before the start are ignored.
 */
#include <marionex/action_recorder.h>
#include <marionex/server.h>

#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "qt_printers.h"
#include "server_fixture.h"

using namespace marionex;

namespace
{

// The id is a JSON value rather than a string so that a test can send an id of the wrong type,
// such as the number 5.
QJsonObject record(const QString& type, const QJsonValue& id = "r")
{
  return {{"type", type}, {"id", id}};
}

// A missing key or index gives an undefined value and then an empty container, so this returns an
// empty array both for no steps and for a recording of another shape. Check the shape separately
// where that matters.
QJsonArray stepsOf(const QJsonObject& recording)
{
  return recording.value("tests").toArray().at(0).toObject().value("steps").toArray();
}

}  // namespace

TEST_F(ServerTest, RecordsWhatClientsRunButNotWhatOnlyLooksNorTransactions)
{
  auto client = connected();
  auto other = connected();
  EXPECT_EQ(client->request(record("record_start", "s1")),
            (QJsonObject{{"type", "response"}, {"id", "s1"}, {"success", true}, {"result", QJsonObject{{"recording", true}}}}));
  EXPECT_TRUE(server_->isRecording());

  const QJsonObject missing{{"target", "@name:noSuchWidget"}};
  // Fails for want of the widget, yet it is expected among the steps below: success is no
  // condition for being recorded.
  EXPECT_EQ(client->request(command("c", "click", missing)).value("success"), false);
  EXPECT_EQ(client->request(command("g", "get_tree")).value("success"), true);
  EXPECT_EQ(client->request(QJsonObject{{"transaction", true},
                                        {"id", "t"},
                                        {"steps", QJsonArray{QJsonObject{{"command", "count"}}}}})
                .value("success"),
            true);
  // Sent by the second client but expected in the same recording, which belongs to the server and
  // not to one connection.
  EXPECT_EQ(other->request(command("e", "echo", {{"from", "other"}})).value("success"), true);

  const QJsonObject stopped = client->request(record("record_stop", 5));
  // The numeric id 5 is not echoed; the reply carries an empty string instead.
  EXPECT_EQ(stopped.value("id"), "");
  EXPECT_EQ(stopped.value("success"), true);
  EXPECT_FALSE(stopped.contains("error") || stopped.contains("duration_ms"));
  const QJsonObject recording = stopped.value("result").toObject();
  EXPECT_EQ(stepsOf(recording), (QJsonArray{QJsonObject{{"command", "click"}, {"params", missing}},
                                           QJsonObject{{"command", "echo"}, {"params", QJsonObject{{"from", "other"}}}}}));
  // QJsonObject returns its keys sorted, so this list is alphabetical and also proves that no
  // further key is present.
  EXPECT_EQ(recording.keys(), (QStringList{"description", "name", "setup", "teardown", "tests"}));
  EXPECT_EQ(recording.value("name"), "Recorded Session");
  EXPECT_TRUE(QRegularExpression(R"(^Recorded on \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$)")
                  .match(recording.value("description").toString())
                  .hasMatch())
      << recording.value("description").toString().toStdString();
  EXPECT_EQ(recording.value("tests").toArray().at(0).toObject().value("name"), "Recorded Test");
  EXPECT_EQ(recording.value("tests").toArray().at(0).toObject().value("assertions"), QJsonArray());
  EXPECT_EQ(recording.value("setup"), QJsonArray());
  EXPECT_EQ(recording.value("teardown"), QJsonArray());

  // Kept after the stop, and a command run now is not added.
  EXPECT_EQ(client->request(command("e2", "echo")).value("success"), true);
  // Compares the whole object, description included, so the start time must survive a repeated
  // stop as well as the steps.
  EXPECT_EQ(client->request(record("record_stop")).value("result").toObject(), recording);
  EXPECT_FALSE(server_->isRecording());
}

TEST_F(ServerTest, RecordMessagesNeverFail)
{
  auto client = connected();
  // Stopping without a start still succeeds and gives the usual structure, with nothing after
  // "Recorded on " because there is no start time.
  const QJsonObject unstarted = client->request(record("record_stop")).value("result").toObject();
  EXPECT_EQ(unstarted.value("description"), "Recorded on ");
  EXPECT_EQ(stepsOf(unstarted), QJsonArray());

  client->request(record("record_start"));
  client->request(command("a", "echo", {{"n", 1}}));
  // A second start keeps what is recorded.
  EXPECT_EQ(client->request(record("record_start")).value("result"), (QJsonObject{{"recording", true}}));
  client->request(command("b", "echo", {{"n", 2}}));
  // Two steps, n 1 and n 2: one from before the repeated start and one from after it.
  EXPECT_EQ(stepsOf(client->request(record("record_stop")).value("result").toObject()).size(), 2);

  // The next start begins afresh.
  client->request(record("record_start"));
  // Read from the server while recording is still on, so no stop is needed to get at the steps.
  EXPECT_EQ(stepsOf(server_->getRecording()), QJsonArray());
}

TEST(ActionRecorder, LeavesOutTheCommandsThatOnlyInspect)
{
  ActionRecorder recorder;
  QSignalSpy recorded(&recorder, &ActionRecorder::actionRecorded);
  const Response answered = Response::ok("x", {});

  recorder.recordCommand(Command{"x", "click", {}, {}}, answered);
  EXPECT_EQ(recorder.actionCount(), 0) << "nothing is recorded before the start";

  QSignalSpy started(&recorder, &ActionRecorder::recordingStarted);
  recorder.start();
  recorder.start();
  // The second start changes nothing and therefore emits no second signal.
  EXPECT_EQ(started.count(), 1);
  EXPECT_TRUE(recorder.startTime().isValid());

  const QStringList inspecting{"get_tree", "find", "describe", "get_property", "list_properties", "get_actions",
                               "screenshot", "exists", "is_visible", "list_objects", "list_custom_commands"};
  // Some of these also just query, but they are recorded all the same. "Find" shows that names are
  // compared with case: "find" is left out, "Find" is kept.
  const QStringList acting{"get_form_fields", "list_windows", "is_dialog_open", "wait", "quit", "my_command", "Find"};
  for (const QString& name : inspecting + acting)
  {
    // Failed responses are used here too, and the 7 ms must travel from the response into the
    // recorded action.
    Response response = Response::fail("x", "E", "failed");
    response.durationMs = 7;
    recorder.recordCommand(Command{"x", name, {{"n", name}}, {}}, response);
  }
  ASSERT_EQ(recorder.actionCount(), acting.size());
  ASSERT_EQ(recorded.count(), acting.size());
  for (qsizetype i = 0; i < acting.size(); ++i)
  {
    const auto action = recorded.at(i).at(0).value<RecordedAction>();
    EXPECT_EQ(action.command, acting.at(i));
    EXPECT_EQ(action.durationMs, 7);
    // The duration is held in the action but does not appear in its JSON.
    EXPECT_EQ(action.toJson(), (QJsonObject{{"command", acting.at(i)}, {"params", QJsonObject{{"n", acting.at(i)}}}}));
  }

  QSignalSpy stopped(&recorder, &ActionRecorder::recordingStopped);
  recorder.stop();
  recorder.stop();
  EXPECT_EQ(stopped.count(), 1);
  EXPECT_TRUE(recorder.endTime().isValid());
  // Stopping keeps the actions; it takes clear() to drop them together with both times.
  EXPECT_EQ(recorder.actionCount(), acting.size());

  recorder.clear();
  EXPECT_EQ(recorder.actionCount(), 0);
  EXPECT_FALSE(recorder.startTime().isValid());
  EXPECT_FALSE(recorder.endTime().isValid());
}
