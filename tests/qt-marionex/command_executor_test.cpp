/*
 * Runs commands through CommandExecutor and checks the answers, from a bare handler result up to a
 * transaction with rollback. dispatch looks a name up and returns the handler's object, execute
 * wraps that object in a Response, and a transaction executes a list of commands until one fails.
 * The fixture's handlers act on a small store in the fixture itself, so a test can see both what
 * was reported and what really happened. Undo steps recorded by a handler are what a rollback
 * runs.
 */
#include "fixture_windows.h"

#include <marionex/command_executor.h>
#include <marionex/error_codes.h>

#include <QJsonArray>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include "qt_printers.h"

#include <stdexcept>

using namespace marionex;

namespace
{

// Gives an empty object when the result has no error or the error is not an object, so a lookup in
// it is harmless.
QJsonObject errorOf(const QJsonObject& result)
{
  return result.value("error").toObject();
}

// An executor with a table of application commands that keep a small store of values and record
// an undo step for every value they set.
class ExecutorTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The undo step is recorded with the old value before the store changes. A key not set before
    // reads as 0, so undoing it writes 0 rather than removing the key.
    custom_["set"] = [this](const QJsonObject& params) {
      const QString key = params.value("key").toString();
      const int old = values_.value(key);
      executor_.recordUndo({[this, key, old] {
                              undone_.append(key);
                              values_[key] = old;
                            },
                            "Restore " + key});
      values_[key] = params.value("value").toInt();
      return QJsonObject{{"set", key}};
    };
    custom_["fail"] = [](const QJsonObject&) { return commandError(errors::InvalidParams, "no good"); };
    // Counts its runs, which lets a test prove that a command did or did not run.
    custom_["count"] = [this](const QJsonObject&) {
      ++counted_;
      return QJsonObject{};
    };
    // The executor is given the address of the table, so commands that a test adds to custom_
    // later are found without another call.
    executor_.setCustomCommands(&custom_);
  }

  // The fixed id "tx" is what the tests expect back in the response and in the completion signal.
  Transaction transaction(bool rollback, const QList<Command>& steps)
  {
    Transaction t;
    t.id = "tx";
    t.rollbackOnFailure = rollback;
    t.steps = steps;
    return t;
  }

  static Command step(const QString& name, const QJsonObject& params = {})
  {
    Command c;
    c.name = name;
    c.params = params;
    return c;
  }

  static Command set(const QString& key, int value) { return step("set", {{"key", key}, {"value", value}}); }

  CommandExecutor executor_;
  CommandExecutor::CommandTable custom_;
  QHash<QString, int> values_;
  QStringList undone_;
  int counted_ = 0;
};

}  // namespace

// An application command cannot replace a built-in one of the same name. Names are case-sensitive,
// and an empty name is answered like an unknown one.
TEST_F(ExecutorTest, DispatchFindsBuiltinsFirstThenApplicationCommands)
{
  // Shares its name with a built-in command, so the "custom" key would show up if the
  // application's table were searched first.
  custom_["find"] = [](const QJsonObject&) { return QJsonObject{{"custom", true}}; };
  const QJsonObject builtin = executor_.dispatch("find", {{"query", "@name:nothing-here"}});
  EXPECT_FALSE(builtin.contains("custom"));
  EXPECT_EQ(builtin.value("count"), 0);

  EXPECT_EQ(executor_.dispatch("set", {{"key", "a"}, {"value", 1}}), (QJsonObject{{"set", "a"}}));

  for (const char* name : {"nope", "Find", "SET", ""})
  {
    const QJsonObject unknown = executor_.dispatch(name, {});
    EXPECT_EQ(unknown, commandError(errors::InvalidCommand, QString("Unknown command: ") + name)) << name;
  }

  // Without a table, "set" becomes unknown, although it worked a few lines above.
  executor_.setCustomCommands(nullptr);
  EXPECT_EQ(errorOf(executor_.dispatch("set", {})).value("code"), errors::InvalidCommand);
}

// A handler may throw a standard exception or something else; neither reaches the caller. What
// carries no text, such as the thrown 42, is reported as "unknown exception", and the message
// tells application commands from built-in ones.
TEST_F(ExecutorTest, AnythingAHandlerThrowsBecomesAFailure)
{
  custom_["throws_std"] = [](const QJsonObject&) -> QJsonObject { throw std::runtime_error("bad state"); };
  custom_["throws_int"] = [](const QJsonObject&) -> QJsonObject { throw 42; };
  executor_.registerCommand("builtin_throws", [](const QJsonObject&) -> QJsonObject {
    throw std::logic_error("broken");
  });

  const struct
  {
    const char* name;
    const char* message;
  } cases[] = {
      {"throws_std", "Custom command 'throws_std' threw exception: bad state"},
      {"throws_int", "Custom command 'throws_int' threw exception: unknown exception"},
      {"builtin_throws", "Command 'builtin_throws' threw exception: broken"},
  };
  for (const auto& c : cases)
  {
    Command command = step(c.name);
    command.id = "x";
    const Response response = executor_.execute(command);
    EXPECT_FALSE(response.success) << c.name;
    // The id has to survive the failure, or the sender could not match the answer to its request.
    EXPECT_EQ(response.id, "x");
    EXPECT_EQ(response.error.code, errors::InvocationFailed) << c.name;
    EXPECT_EQ(response.error.message, c.message);
  }
}

// An "error" key in the handler's object makes the response a failure, whatever its value is.
// Code, message and details are taken out of it.
TEST_F(ExecutorTest, ExecuteTurnsTheHandlerObjectIntoAResponse)
{
  custom_["detailed"] = [](const QJsonObject&) {
    QJsonObject failure = commandError("SOME_CODE", "went wrong", {{"searched_path", "A/B"}});
    // Sits beside the error and is dropped: the result of a failed response is empty.
    failure.insert("extra", 1);
    return failure;
  };
  // The error is a string here, so the response fails with empty code and message.
  custom_["bare_error"] = [](const QJsonObject&) { return QJsonObject{{"error", "not an object"}}; };
  custom_["slow"] = [](const QJsonObject&) {
    QThread::msleep(20);
    return QJsonObject{{"done", true}};
  };

  Command detailed = step("detailed");
  detailed.id = "d";
  const Response failed = executor_.execute(detailed);
  EXPECT_FALSE(failed.success);
  EXPECT_EQ(failed.id, "d");
  EXPECT_EQ(failed.error.code, "SOME_CODE");
  EXPECT_EQ(failed.error.message, "went wrong");
  EXPECT_EQ(failed.error.details, (QJsonObject{{"searched_path", "A/B"}}));
  EXPECT_TRUE(failed.result.isEmpty());

  const Response bare = executor_.execute(step("bare_error"));
  EXPECT_FALSE(bare.success);
  EXPECT_TRUE(bare.error.code.isEmpty());
  EXPECT_TRUE(bare.error.message.isEmpty());

  const Response slow = executor_.execute(step("slow"));
  EXPECT_TRUE(slow.success);
  EXPECT_EQ(slow.result, (QJsonObject{{"done", true}}));
  // The handler sleeps 20 ms, so the duration must span the handler call.
  EXPECT_GE(slow.durationMs, 20);
}

// With track_changes on, the target widget's state before and after the command is compared, and
// the differences go into the result as "changes". The steps build on each other: the box stays
// checked after the first one, and the last one deletes it.
TEST_F(ExecutorTest, TrackChangesReportsWhatTheCommandChanged)
{
  FixtureWindows windows;
  QPointer<QCheckBox> check = windows.enableCheck;
  // Returns a "changes" entry of its own, to show that tracking overwrites it and that it passes
  // through when tracking is off.
  custom_["check"] = [&check](const QJsonObject&) {
    check->setChecked(true);
    return QJsonObject{{"changes", "from the handler"}};
  };
  custom_["destroy"] = [&check](const QJsonObject&) {
    // After this no widget is left to compare with, so the result must arrive without changes.
    delete check.data();
    return QJsonObject{{"gone", true}};
  };

  auto tracked = [](const QString& name, const QString& target) {
    Command command = step(name, {{"target", target}});
    command.options = {{"track_changes", true}};
    return command;
  };

  const Response checked = executor_.execute(tracked("check", "@name:enableCheck"));
  ASSERT_TRUE(checked.success);
  EXPECT_EQ(checked.result.value("changes"),
            (QJsonArray{QJsonObject{{"property", "checked"}, {"old", false}, {"new", true}}}));

  const Response unchanged = executor_.execute(tracked("count", "@name:enableCheck"));
  EXPECT_TRUE(unchanged.success);
  EXPECT_FALSE(unchanged.result.contains("changes"));

  // A target that cannot be found does not stop the command. The count of 2 is one run from the
  // step before and one from this.
  const Response unresolved = executor_.execute(tracked("count", "@name:missing"));
  EXPECT_TRUE(unresolved.success);
  EXPECT_EQ(counted_, 2);

  Command untracked = tracked("check", "@name:enableCheck");
  // The option must be a real boolean; the string "yes" leaves tracking off.
  untracked.options = {{"track_changes", "yes"}};
  EXPECT_EQ(executor_.execute(untracked).result.value("changes"), "from the handler");

  const Response destroyed = executor_.execute(tracked("destroy", "@name:enableCheck"));
  EXPECT_TRUE(destroyed.success);
  EXPECT_EQ(destroyed.result, (QJsonObject{{"gone", true}}));
}

// The windows are never shown, so "visible" is false throughout. "checked" appears for the check
// box but not for the line edit or the label, and a null widget gives an empty object.
TEST(ExecutorWidgetState, SnapshotHoldsOneRowPerGroup)
{
  FixtureWindows windows;
  windows.enableCheck->setChecked(true);
  windows.nameEdit->setText("abc");
  windows.frame->setEnabled(false);

  EXPECT_EQ(CommandExecutor::captureWidgetState(nullptr), QJsonObject());
  EXPECT_EQ(CommandExecutor::captureWidgetState(windows.enableCheck),
            (QJsonObject{{"enabled", true}, {"visible", false}, {"text", "Enable"}, {"checked", true}}));
  EXPECT_EQ(CommandExecutor::captureWidgetState(windows.nameEdit),
            (QJsonObject{{"enabled", true}, {"visible", false}, {"text", "abc"}}));
  // The label was not disabled itself; it reports false because the frame was, and Qt passes that
  // on to child widgets.
  EXPECT_EQ(CommandExecutor::captureWidgetState(windows.statusLabel),
            (QJsonObject{{"enabled", false}, {"visible", false}, {"text", "Ready"}}));
}

// No steps means no step signal, but completion is still announced once, with success.
TEST_F(ExecutorTest, EmptyTransactionSucceeds)
{
  QSignalSpy steps(&executor_, &CommandExecutor::stepCompleted);
  QSignalSpy completed(&executor_, &CommandExecutor::transactionCompleted);

  const TransactionResponse response = executor_.execute(transaction(true, {}));
  EXPECT_TRUE(response.success);
  EXPECT_EQ(response.id, "tx");
  EXPECT_EQ(response.totalSteps, 0);
  EXPECT_EQ(response.completedSteps, 0);
  EXPECT_TRUE(response.stepsResults.isEmpty());
  EXPECT_FALSE(response.rollbackPerformed);
  EXPECT_EQ(steps.count(), 0);
  ASSERT_EQ(completed.count(), 1);
  EXPECT_EQ(completed.at(0), (QVariantList{"tx", true}));
}

// Runs the same three steps with and without rollback. The failed step is listed in the results
// but is neither counted as completed nor announced by stepCompleted, hence two entries against a
// count of one.
TEST_F(ExecutorTest, FailureAtTheSecondOfThreeStepsStopsTheTransaction)
{
  for (const bool rollback : {true, false})
  {
    // The fixture is shared by both rounds, so the traces of the first have to go. The spies are
    // created anew in each round and start at zero.
    values_.clear();
    undone_.clear();
    counted_ = 0;
    QSignalSpy steps(&executor_, &CommandExecutor::stepCompleted);
    QSignalSpy completed(&executor_, &CommandExecutor::transactionCompleted);

    const TransactionResponse response = executor_.execute(transaction(rollback, {set("a", 5), step("fail"), step("count")}));
    EXPECT_FALSE(response.success);
    EXPECT_EQ(response.totalSteps, 3);
    EXPECT_EQ(response.completedSteps, 1);
    EXPECT_EQ(response.rollbackPerformed, rollback);
    EXPECT_EQ(response.stepsResults,
              (QJsonArray{QJsonObject{{"step", 0}, {"command", "set"}, {"success", true}},
                          QJsonObject{{"step", 1},
                                      {"command", "fail"},
                                      {"success", false},
                                      {"error", QJsonObject{{"code", "INVALID_PARAMS"}, {"message", "no good"}}}}}));
    EXPECT_EQ(counted_, 0) << "the third step must not run";
    EXPECT_EQ(steps.count(), 1);
    ASSERT_EQ(completed.count(), 1);
    EXPECT_EQ(completed.at(0), (QVariantList{"tx", false}));
    // Rollback puts back the 0 that "a" had before it was set; without rollback the 5 stays.
    EXPECT_EQ(values_.value("a"), rollback ? 0 : 5);
  }
}

// Undo steps run in reverse order, because a later step may build on an earlier one. Here "b" was
// set last and is restored first.
TEST_F(ExecutorTest, RollbackRestoresNewestFirstAndOnlyTheTransactionsOwnSteps)
{
  // Runs outside a transaction but records an undo step all the same; the rollback below must not
  // touch it.
  executor_.execute(set("outside", 1));
  executor_.execute(transaction(true, {set("a", 1), set("b", 2), step("fail")}));
  EXPECT_EQ(undone_, (QStringList{"b", "a"}));
  EXPECT_EQ(values_.value("a"), 0);
  EXPECT_EQ(values_.value("b"), 0);
  EXPECT_EQ(values_.value("outside"), 1);

  // A successful transaction leaves nothing behind for a later rollback.
  undone_.clear();
  // The explicit rollback afterwards finds nothing to undo, so "c" keeps its 3.
  executor_.execute(transaction(true, {set("c", 3)}));
  executor_.rollback();
  EXPECT_TRUE(undone_.isEmpty());
  EXPECT_EQ(values_.value("c"), 3);

  // Without rollback the recorded steps stay until the next transaction discards them unrun.
  executor_.execute(transaction(false, {set("d", 4), step("fail")}));
  // Fails at its first step with rollback on. If the undo step for "d" were still held, it would
  // run now and set "d" back to 0.
  executor_.execute(transaction(true, {step("fail")}));
  EXPECT_TRUE(undone_.isEmpty());
  EXPECT_EQ(values_.value("d"), 4);
}
