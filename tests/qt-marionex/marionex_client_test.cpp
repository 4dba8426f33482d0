/*
 * Checks that MarionexClient turns typed calls into named commands with JSON parameters, and turns
 * the JSON answers into Result values. The first test gives the client an executor that records
 * what it is sent, the second lets the client create its own and act on real widgets. The last
 * runs a client beside a server and shows that its commands reach neither the server's recording
 * nor its subscribers.
 */
#include <marionex/marionex_client.h>
#include <marionex/server.h>

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "qt_printers.h"
#include "server_fixture.h"

#include <functional>

using namespace marionex;

namespace
{

// An executor whose commands only note what they were sent and answer with a canned result.
struct SpyExecutor
{
  // Registers a recording callback under each name, in place of whatever the executor would do for
  // it, so no widget is needed. The callbacks capture this, so a SpyExecutor must stay where it
  // was built: a copy's commands would still write to the first one's list.
  SpyExecutor()
  {
    for (const char* name : {"click", "double_click", "right_click", "type", "key", "key_sequence", "drag", "scroll",
                             "hover", "focus", "set_value", "set_property", "get_property", "invoke", "exists",
                             "is_visible", "list_properties", "get_tree", "find", "describe", "get_actions",
                             "get_form_fields", "wait", "wait_idle", "wait_signal", "sleep", "screenshot", "call",
                             "list_objects", "list_custom_commands", "quit"})
    {
      executor.registerCommand(name, [this, name](const QJsonObject& params) {
        sent.append({name, params});
        return answer;
      });
    }
  }

  CommandExecutor executor;
  // Name and parameters of the commands, in the order they arrived.
  QList<std::pair<QString, QJsonObject>> sent;
  // One answer serves all commands, and some of its types are wrong on purpose. "visible" is text,
  // so isVisible has to give false, and "value" is a number without any "text" beside it, so
  // getText has to give an empty string.
  QJsonObject answer{{"value", 4}, {"exists", true}, {"visible", "yes"}, {"properties", QJsonArray{"a"}}};
};

}  // namespace

// Each row pairs one client call with the exact command it must produce. The parameters are
// compared as whole objects, so a key sent needlessly fails just as a missing one does.
TEST(MarionexClient, SendsEachCommandWithOnlyTheKeysItsArgumentsCallFor)
{
  SpyExecutor spy;
  MarionexClient client(&spy.executor);
  EXPECT_EQ(client.executor(), &spy.executor);
  const struct
  {
    const char* call;
    // Kept as a function so that the call happens inside the loop, after the record was cleared.
    // It returns true when the client's result is the expected one, which for getters includes the
    // value read out of the canned answer.
    std::function<bool()> run;
    QString command;
    // Optional arguments at their neutral value leave no key: clear_first when false, modifiers
    // and args when empty, depth when -1, root when empty. A depth of 0 is a real request and is
    // sent, and so is the empty condition of waitFor.
    QJsonObject params;
  } cases[] = {
      {"click", [&] { return client.click("#a").success(); }, "click", {{"target", "#a"}}},
      {"doubleClick", [&] { return client.doubleClick("#a").success(); }, "double_click", {{"target", "#a"}}},
      {"rightClick", [&] { return client.rightClick("#a").success(); }, "right_click", {{"target", "#a"}}},
      {"type", [&] { return client.type("#a", "hi", false).success(); }, "type", {{"target", "#a"}, {"text", "hi"}}},
      {"type clearing", [&] { return client.type("#a", "hi", true).success(); }, "type",
       {{"target", "#a"}, {"text", "hi"}, {"clear_first", true}}},
      {"key", [&] { return client.key("#a", "Return", {}).success(); }, "key", {{"target", "#a"}, {"key", "Return"}}},
      {"key with modifiers", [&] { return client.key("#a", "S", {"ctrl", "shift"}).success(); }, "key",
       {{"target", "#a"}, {"key", "S"}, {"modifiers", QJsonArray{"ctrl", "shift"}}}},
      {"keySequence", [&] { return client.keySequence("#a", "Ctrl+S").success(); }, "key_sequence",
       {{"target", "#a"}, {"sequence", "Ctrl+S"}}},
      {"drag", [&] { return client.drag("#a", "#b").success(); }, "drag", {{"from", "#a"}, {"to", "#b"}}},
      {"scroll", [&] { return client.scroll("#a", 0, -120).success(); }, "scroll",
       {{"target", "#a"}, {"delta_x", 0}, {"delta_y", -120}}},
      {"hover", [&] { return client.hover("#a").success(); }, "hover", {{"target", "#a"}}},
      {"focus", [&] { return client.focus("#a").success(); }, "focus", {{"target", "#a"}}},
      {"setValue", [&] { return client.setValue("#a", QJsonArray{1}).success(); }, "set_value",
       {{"target", "#a"}, {"value", QJsonArray{1}}}},
      {"setProperty", [&] { return client.setProperty("#a", "text", "x").success(); }, "set_property",
       {{"target", "#a"}, {"property", "text"}, {"value", "x"}}},
      {"getProperty", [&] { return client.getProperty("#a", "value").value() == QJsonValue(4); }, "get_property",
       {{"target", "#a"}, {"property", "value"}}},
      {"invoke", [&] { return client.invoke("#a", "clear").success(); }, "invoke", {{"target", "#a"}, {"method", "clear"}}},
      {"exists", [&] { return client.exists("#a").value(); }, "exists", {{"target", "#a"}}},
      {"isVisible (not a boolean)", [&] { return !client.isVisible("#a").value(); }, "is_visible", {{"target", "#a"}}},
      {"getText (a number)", [&] { return client.getText("#a").value().isEmpty(); }, "get_property",
       {{"target", "#a"}, {"property", "text"}}},
      {"listProperties", [&] { return client.listProperties("#a").value() == QJsonArray{"a"}; }, "list_properties",
       {{"target", "#a"}}},
      {"getTree whole", [&] { return client.getTree(-1, false).value() == spy.answer; }, "get_tree", {}},
      {"getTree depth 0", [&] { return client.getTree(0, false).success(); }, "get_tree", {{"depth", 0}}},
      {"getTree invisible", [&] { return client.getTree(2, true).success(); }, "get_tree",
       {{"depth", 2}, {"include_invisible", true}}},
      {"find", [&] { return client.find("@class:QLabel", 5).success(); }, "find",
       {{"query", "@class:QLabel"}, {"max_results", 5}}},
      {"describe", [&] { return client.describe("#a").success(); }, "describe", {{"target", "#a"}}},
      {"getActions", [&] { return client.getActions("#a").success(); }, "get_actions", {{"target", "#a"}}},
      {"getFormFields all", [&] { return client.getFormFields("").success(); }, "get_form_fields", {}},
      {"getFormFields below", [&] { return client.getFormFields("#f").success(); }, "get_form_fields", {{"root", "#f"}}},
      {"waitFor", [&] { return client.waitFor("#a", "", 50).success(); }, "wait",
       {{"target", "#a"}, {"condition", ""}, {"timeout_ms", 50}}},
      {"waitIdle", [&] { return client.waitIdle(10).success(); }, "wait_idle", {{"timeout_ms", 10}}},
      {"waitSignal", [&] { return client.waitSignal("#a", "clicked", 10).success(); }, "wait_signal",
       {{"target", "#a"}, {"signal", "clicked"}, {"timeout_ms", 10}}},
      {"sleep", [&] { return client.sleep(1).success(); }, "sleep", {{"ms", 1}}},
      {"screenshot", [&] { return client.screenshot("").success(); }, "screenshot", {}},
      {"screenshot of one", [&] { return client.screenshot("#a").success(); }, "screenshot", {{"target", "#a"}}},
      {"screenshotAnnotated", [&] { return client.screenshotAnnotated("").success(); }, "screenshot", {{"annotate", true}}},
      {"call", [&] { return client.call("o", "m", {}).success(); }, "call", {{"object", "o"}, {"method", "m"}}},
      {"call with args", [&] { return client.call("o", "m", {1, "x"}).success(); }, "call",
       {{"object", "o"}, {"method", "m"}, {"args", QJsonArray{1, "x"}}}},
      {"listObjects", [&] { return client.listObjects().success(); }, "list_objects", {}},
      {"listCustomCommands", [&] { return client.listCustomCommands().success(); }, "list_custom_commands", {}},
      {"quit", [&] { return client.quit().success(); }, "quit", {}},
  };
  for (const auto& c : cases)
  {
    // Forgets the previous row's command, so that index 0 below belongs to this call.
    spy.sent.clear();
    EXPECT_TRUE(c.run()) << c.call;
    // Stops before at(0) would read from an empty list, and also catches a call that sends more
    // than one command.
    ASSERT_EQ(spy.sent.size(), 1) << c.call;
    EXPECT_EQ(spy.sent.at(0).first, c.command) << c.call;
    EXPECT_EQ(spy.sent.at(0).second, c.params) << c.call;
  }
}

// Runs the client on an executor of its own against real widgets, to see which outcomes arrive as
// values and which as errors.
TEST(MarionexClient, PassesOnTheCommandsErrorsAndAnswersOfItsOwnExecutor)
{
  QWidget window;
  window.setObjectName("clientWindow");
  // The children are made with new and given the window as parent, so the window deletes them when
  // the test ends.
  auto* edit = new QLineEdit("typed", &window);
  edit->setObjectName("edit");
  auto* counted = new QWidget(&window);
  counted->setObjectName("counted");
  // A dynamic property named text that holds a number. It separates two cases below: a text
  // property of another type reads as an empty string, while the window, which has no text
  // property at all, gives an error.
  counted->setProperty("text", 5);
  window.show();

  MarionexClient client;
  // Built without an executor, the client makes one and becomes its parent, so that executor is
  // deleted along with the client.
  EXPECT_EQ(client.executor()->parent(), &client);
  EXPECT_EQ(client.getText("@name:edit").value(), "typed");
  const Result<QString> number = client.getText("@name:counted");
  ASSERT_TRUE(number.success());
  EXPECT_EQ(number.value(), "");
  EXPECT_EQ(client.getText("@name:clientWindow").error().code, "PROPERTY_NOT_FOUND");

  // A missing element is a valid answer for exists, so the result succeeds and holds false. The
  // same kind of selector makes click fail, because there the element is needed to do the work.
  const Result<bool> missing = client.exists("@name:nowhere");
  ASSERT_TRUE(missing.success());
  EXPECT_FALSE(missing.value());
  const Result<void> clicked = client.click("@name:nowhere");
  ASSERT_FALSE(clicked.success());
  EXPECT_EQ(clicked.error().code, "ELEMENT_NOT_FOUND");
  EXPECT_FALSE(clicked.error().message.isEmpty());

  // The client's own executor has no table of custom commands or objects, and both listings then
  // come back empty instead of failing.
  EXPECT_EQ(client.listCustomCommands().value(), (QJsonObject{{"commands", QJsonArray()}, {"count", 0}}));
  EXPECT_EQ(client.listObjects().value(), (QJsonObject{{"objects", QJsonArray()}, {"count", 0}}));
}

// Sets up a listener and a recording first, then runs one command through a client and one over
// the connection. Only the second may leave a trace.
TEST_F(ServerTest, AnInProcessClientIsNeitherRecordedNorBroadcast)
{
  auto tool = connected();
  // Subscription and recording must both be running before the client acts, otherwise their
  // silence about its command would prove nothing.
  tool->request({{"type", "subscribe"}, {"id", "s"}, {"event_type", "command_executed"}});
  tool->request({{"type", "record_start"}, {"id", "r"}});
  // Broadcasting is switched on for the same reason: the event for echo below shows that events do
  // flow.
  server_->setEventBroadcastingEnabled(true);

  QLineEdit edit;
  edit.setObjectName("inProcessEdit");
  edit.show();
  MarionexClient client;
  ASSERT_TRUE(client.setProperty("@name:inProcessEdit", "text", "set").success());
  // Confirms that the client's command really took effect, so its absence from the record is not
  // due to a command that never ran.
  EXPECT_EQ(edit.text(), "set");

  // The replies to subscribe and record_start, then the event and the answer of this command only.
  tool->send(command("e", "echo"));
  // With replies at 0 and 1, the event for echo is at 2 and its answer at 3. Had the client's
  // set_property been broadcast, its event would have come before these and taken index 2, and the
  // checks below would fail.
  ASSERT_EQ(tool->receive(4).size(), 4);
  EXPECT_EQ(tool->received().at(3).value("id"), "e");
  EXPECT_EQ(tool->received().at(2).value("data").toObject().value("command"), "echo");
  // The single step is echo. A second one would mean that the client's command had been recorded
  // too.
  EXPECT_EQ(server_->getRecording().value("tests").toArray().at(0).toObject().value("steps").toArray().size(), 1);
}
