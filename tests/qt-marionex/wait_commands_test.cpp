/*
 * Runs the wait, sleep and quit commands through a CommandExecutor in the test's own process and
 * checks their JSON answers. The commands and the widgets they watch share one thread, so a change
 * during a wait has to come from a timer queued beforehand, which fires while the command pumps
 * events. An answer carries either result fields or an error with a code and a message. The last
 * test starts the application's event loop itself and relies on the quit command to end it.
 */
#include "command_test_helpers.h"

#include <marionex/error_codes.h>
#include <marionex/synchronizer.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace marionex;

namespace
{

// The edit is shown, enabled and holds "hello", and the conditions in the tests are chosen to
// match or contradict exactly that state. Every test gets a fresh edit and executor, so disabling
// or moving the edit does not leak into the next test.
class WaitTest : public ::testing::Test
{
protected:
  WaitTest()
  {
    edit_.setObjectName("edit");
    edit_.setText("hello");
    edit_.show();
  }

  QLineEdit edit_;
  CommandExecutor executor_;
};

}  // namespace

TEST(SynchronizerConditions, WordsParseExactly)
{
  struct Case
  {
    QString word;
    Synchronizer::Condition condition;
    QString name;
    QString value;
  };
  using C = Synchronizer::Condition;
  // Words are case sensitive, and one that is not recognised falls back to Exists instead of
  // failing. A property word is split at its first '=' after the name, so "property:text=a=b"
  // gives the name "text" and the value "a=b". An empty value is accepted; a missing '=' or an
  // empty name is not, and then name and value stay empty.
  const QList<Case> cases{
      {"visible", C::Visible, {}, {}},
      {"not_exists", C::NotExists, {}, {}},
      {"stable", C::Stable, {}, {}},
      {"idle", C::Idle, {}, {}},
      {"Visible", C::Exists, {}, {}},
      {"property:text=a=b", C::PropertyEquals, "text", "a=b"},
      {"property:text=", C::PropertyEquals, "text", ""},
      {"property:text", C::Exists, {}, {}},
      {"property:=x", C::Exists, {}, {}},
  };
  for (const Case& c : cases)
  {
    QString name;
    QVariant value;
    EXPECT_EQ(Synchronizer::parseCondition(c.word, name, value), c.condition) << c.word.toStdString();
    EXPECT_EQ(name, c.name) << c.word.toStdString();
    EXPECT_EQ(value.toString(), c.value) << c.word.toStdString();
  }
}

TEST_F(WaitTest, ConditionsThatHoldEndTheWaitAtOnce)
{
  // The first entry has no condition and waits for existence. The negative conditions are asked of
  // a name that no widget has, so absence satisfies not_visible as well as not_exists.
  const QList<QJsonObject> holding{
      {{"target", "@name:edit"}},
      {{"target", "@name:edit"}, {"condition", "visible"}},
      {{"target", "@name:edit"}, {"condition", "enabled"}},
      {{"target", "@name:edit"}, {"condition", "property:text=hello"}},
      {{"target", "@name:ghost"}, {"condition", "not_visible"}},
      {{"target", "@name:ghost"}, {"condition", "not_exists"}},
      {{"condition", "idle"}},
  };
  for (const QJsonObject& params : holding)
  {
    // No timeout is passed, so the 50 ms ceiling shows that a condition which already holds ends
    // the wait without using up the default timeout.
    const QJsonObject answer = run(executor_, "wait", params);
    EXPECT_TRUE(answer.value("waited").toBool()) << params.value("condition").toString().toStdString();
    EXPECT_LT(answer.value("elapsed_ms").toInt(), 50);
  }
}

TEST_F(WaitTest, TimeoutZeroFailsEvenWhenTheConditionHolds)
{
  const QJsonObject answer = run(executor_, "wait", {{"target", "@name:edit"}, {"timeout_ms", 0}});
  EXPECT_EQ(errorCode(answer), errors::Timeout);
  EXPECT_EQ(errorMessage(answer), "Timeout waiting for condition on '@name:edit'");
}

TEST_F(WaitTest, ConditionsThatDoNotHoldTimeOut)
{
  // With no target, "exists" cannot come true, whereas "idle" in the test above needs none.
  const QList<QJsonObject> failing{
      {{"target", "@name:edit"}, {"condition", "disabled"}},
      {{"target", "@name:edit"}, {"condition", "property:text=bye"}},
      {{"target", "@name:ghost"}, {"condition", "no_such_word"}},  // waits for existence
      {{"condition", "exists"}},
  };
  for (const QJsonObject& params : failing)
  {
    QJsonObject withTimeout = params;
    withTimeout.insert("timeout_ms", 60);
    withTimeout.insert("poll_interval_ms", 10);
    const QJsonObject answer = run(executor_, "wait", withTimeout);
    EXPECT_EQ(errorCode(answer), errors::Timeout) << params.value("condition").toString().toStdString();
  }
}

TEST_F(WaitTest, WaitSeesChangesMadeWhileItPumpsEvents)
{
  // The timer can fire only if the wait processes events while it polls. The lower bound of 25 ms
  // leaves some slack below the 30 ms delay.
  QTimer::singleShot(30, &edit_, [this] { edit_.setEnabled(false); });
  const QJsonObject answer =
      run(executor_, "wait", {{"target", "@name:edit"}, {"condition", "disabled"}, {"poll_interval_ms", 5}});
  EXPECT_TRUE(answer.value("waited").toBool());
  EXPECT_GE(answer.value("elapsed_ms").toInt(), 25);
}

TEST_F(WaitTest, StableNeedsTheGeometryToStayPut)
{
  const QJsonObject still =
      run(executor_, "wait", {{"target", "@name:edit"}, {"condition", "stable"}, {"stability_ms", 60}, {"poll_interval_ms", 10}});
  EXPECT_TRUE(still.value("waited").toBool());
  EXPECT_GE(still.value("elapsed_ms").toInt(), 60);

  // The edit shifts by one pixel about every millisecond, so 40 ms without movement does not occur
  // and the 200 ms timeout ends the wait.
  QTimer mover;
  QObject::connect(&mover, &QTimer::timeout, &edit_, [this] { edit_.move(edit_.pos() + QPoint(1, 0)); });
  mover.start(1);
  const QJsonObject moving = run(executor_, "wait", {{"target", "@name:edit"}, {"condition", "stable"},
                                                    {"stability_ms", 40}, {"poll_interval_ms", 10}, {"timeout_ms", 200}});
  EXPECT_EQ(errorMessage(moving), "Timeout waiting for condition on '@name:edit'");
}

TEST_F(WaitTest, WaitIdlePumpsForAtLeastATenthOfASecond)
{
  const QJsonObject idle = run(executor_, "wait_idle");
  EXPECT_TRUE(idle.value("idle").toBool());
  EXPECT_GE(idle.value("elapsed_ms").toInt(), 100);
  // As with wait, a zero timeout is a failure and not a single immediate check.
  const QJsonObject none = run(executor_, "wait_idle", {{"timeout_ms", 0}});
  EXPECT_EQ(errorCode(none), errors::Timeout);
  EXPECT_EQ(errorMessage(none), "Timeout waiting for idle state");
}

TEST_F(WaitTest, WaitSignalWaitsForOneEmission)
{
  EXPECT_EQ(errorMessage(run(executor_, "wait_signal", {{"signal", "2textChanged(QString)"}})),
            "Missing 'target' parameter");
  EXPECT_EQ(errorCode(run(executor_, "wait_signal", {{"signal", "2textChanged(QString)"}})), errors::ElementNotFound);

  // Signals are written as Qt's SIGNAL() macro yields them, with a leading 2. The first entry
  // lacks that digit and the second names a signal QLineEdit does not have. Both answer with the
  // Timeout code, so only the message tells them from a wait that ran out.
  for (const char* unusable : {"textChanged(QString)", "2noSuchSignal()"})
  {
    const QJsonObject answer = run(executor_, "wait_signal", {{"target", "@name:edit"}, {"signal", unusable}});
    EXPECT_EQ(errorCode(answer), errors::Timeout) << unusable;
    EXPECT_EQ(errorMessage(answer), "Failed to connect to signal") << unusable;
  }

  QTimer::singleShot(20, &edit_, [this] { edit_.setText("changed"); });
  const QJsonObject received =
      run(executor_, "wait_signal", {{"target", "@name:edit"}, {"signal", "2textChanged( const QString & )"}});
  EXPECT_TRUE(received.value("signal_received").toBool()) << "the signature is normalised first";

  const QJsonObject silent =
      run(executor_, "wait_signal", {{"target", "@name:edit"}, {"signal", "2returnPressed()"}, {"timeout_ms", 20}});
  EXPECT_EQ(errorMessage(silent), "Timeout waiting for signal");
}

TEST(SleepAndQuit, SleepBlocksAndQuitEndsTheEventLoopSoonAfter)
{
  CommandExecutor executor;
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(run(executor, "sleep", {{"ms", 30}}), (QJsonObject{{"slept", true}, {"ms", 30}}));
  EXPECT_GE(timer.elapsed(), 30);
  // A negative duration is echoed unchanged and is not an error.
  EXPECT_EQ(run(executor, "sleep", {{"ms", -5}}), (QJsonObject{{"slept", true}, {"ms", -5}}));

  // If quit had no effect, exec() would not return and the test run would hang. The guard then
  // ends the loop after 3000 ms with code 1 and clears this flag.
  bool stoppedByQuit = true;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&stoppedByQuit] {
    stoppedByQuit = false;
    QCoreApplication::exit(1);
  });
  guard.start(3000);
  timer.restart();
  // The command answers before exec() has started. QCoreApplication::quit() does nothing without a
  // running loop, so the command has to defer it, and the timer below confirms a delay of at least
  // 100 ms.
  EXPECT_EQ(run(executor, "quit"), (QJsonObject{{"quitting", true}}));
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_TRUE(stoppedByQuit);
  EXPECT_GE(timer.elapsed(), 100);
}
