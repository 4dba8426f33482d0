/*
 * Checks the commands that act on windows and dialogs, those that report existence and visibility,
 * and the assert command, by comparing their JSON answers with the state of real widgets. Closing,
 * accepting and rejecting answer first and take effect on a later pass of the event loop, so
 * events must be pumped before the widget is inspected. The dialog commands work from the active
 * window, which is why the tests activate a dialog before calling them. The last test covers
 * widgets embedded in a graphics scene, which are found and reported through the window of the
 * view that shows them.
 */
#include "command_test_helpers.h"
#include "fixture_windows.h"

#include <marionex/error_codes.h>

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace marionex;

namespace
{

Command step(const QString& name, const QJsonObject& params = {})
{
  Command command;
  command.name = name;
  command.params = params;
  return command;
}

// The index counts from 0 in the order of the transaction's steps. QJsonArray::at() gives an
// undefined value for an index out of range, which turns into an empty object here, so a missing
// step shows up as a failed check on its fields.
QJsonObject transactionStep(const TransactionResponse& response, int index)
{
  return response.stepsResults.at(index).toObject();
}

}  // namespace

TEST(WindowCommands, NothingToActOnWithoutAnActiveWindow)
{
  CommandExecutor executor;
  // The answers below hold only while no window is active or listed, so a window left open by an
  // earlier test would break this one. Stopping here makes that cause plain.
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  EXPECT_EQ(errorMessage(run(executor, "accept_dialog")), "No active dialog to accept");
  EXPECT_EQ(errorMessage(run(executor, "reject_dialog")), "No active dialog to reject");
  EXPECT_EQ(errorCode(run(executor, "close_window")), errors::ElementNotFound);
  EXPECT_EQ(errorMessage(run(executor, "close_window")), "No window to close");
  EXPECT_EQ(run(executor, "is_dialog_open"), (QJsonObject{{"is_open", false}}));
  EXPECT_EQ(run(executor, "list_windows"), (QJsonObject{{"windows", QJsonArray()}, {"count", 0}}));
}

TEST(WindowCommands, AcceptNeedsAnActiveDialog)
{
  FixtureWindows windows;
  ASSERT_TRUE(FixtureWindows::activate(windows.main.get()));
  CommandExecutor executor;
  // A main window is active at this point, but it is not a dialog, so the answer is the same as
  // with no window at all.
  EXPECT_EQ(errorMessage(run(executor, "accept_dialog")), "No active dialog to accept");

  QMessageBox box(QMessageBox::Question, "Really?", "Go on?", QMessageBox::Ok | QMessageBox::Cancel, windows.main.get());
  box.setWindowModality(Qt::ApplicationModal);
  ASSERT_TRUE(FixtureWindows::activate(&box));
  const QJsonObject accepted = run(executor, "accept_dialog");
  EXPECT_EQ(accepted, (QJsonObject{{"accepted", true}, {"dialog_title", "Really?"}, {"dialog_class", "QMessageBox"}}));
  EXPECT_TRUE(box.isVisible()) << "the accept runs on a later pass of the event loop";
  QTest::qWait(10);
  EXPECT_FALSE(box.isVisible());
  // The result is the dialog code Accepted and not the value of the Ok button, because the command
  // accepts the dialog without clicking a button.
  EXPECT_EQ(box.result(), QDialog::Accepted);
}

TEST(WindowCommands, AQueuedAcceptIsSeenOnlyAfterTheEventLoopRan)
{
  FixtureWindows windows;
  windows.settingsDialog->setWindowTitle("Settings");
  windows.settingsDialog->setModal(true);
  ASSERT_TRUE(FixtureWindows::activate(windows.settingsDialog));
  CommandExecutor executor;

  // Steps of a transaction follow one another without a pass of the event loop in between, so the
  // second step still runs against an open dialog. Its "success" says only that the step ran; the
  // separate is_dialog_open call below shows that the dialog still counts as open.
  Transaction direct;
  direct.steps = {step("accept_dialog"), step("is_dialog_open")};
  const TransactionResponse first = executor.execute(direct);
  ASSERT_TRUE(first.success);
  EXPECT_EQ(transactionStep(first, 1).value("success").toBool(), true);
  EXPECT_TRUE(run(executor, "is_dialog_open").value("is_open").toBool()) << "nothing ran the event loop yet";
  QTest::qWait(10);
  EXPECT_FALSE(windows.settingsDialog->isVisible());

  // The queued accept has hidden the dialog by now, so it has to be activated again before the
  // second half.
  ASSERT_TRUE(FixtureWindows::activate(windows.settingsDialog));
  const QJsonObject open = run(executor, "is_dialog_open");
  EXPECT_EQ(open, (QJsonObject{{"is_open", true}, {"window_title", "Settings"}, {"class_name", "QDialog"}, {"is_modal", true}}));
  Transaction waited;
  // The wait_idle step pumps events, which lets the queued reject hide the dialog before the
  // assert reads its visibility. Without it the assert would meet the dialog still visible, as in
  // the first transaction.
  waited.steps = {step("reject_dialog"), step("wait_idle"), step("assert", {{"target", "@name:settingsDialog"},
                                                                            {"property", "visible"},
                                                                            {"value", false}})};
  const TransactionResponse second = executor.execute(waited);
  EXPECT_TRUE(second.success);
}

TEST(WindowCommands, NonModalDialogsDoNotCountAsOpenDialogs)
{
  FixtureWindows windows;
  ASSERT_TRUE(FixtureWindows::activate(windows.customDialog.get()));
  CommandExecutor executor;
  EXPECT_EQ(run(executor, "is_dialog_open"), (QJsonObject{{"is_open", false}}));
  EXPECT_TRUE(run(executor, "accept_dialog").value("accepted").toBool()) << "accepting asks for a dialog, not modality";
}

TEST(WindowCommands, CloseWindowClosesTheTargetsWindow)
{
  FixtureWindows windows;
  windows.main->setWindowTitle("Main");
  windows.main->show();
  ASSERT_TRUE(FixtureWindows::activate(windows.settingsDialog));
  CommandExecutor executor;

  // A target that is present but empty is an error of its own. Leaving the key out is a different
  // case, answered with "No window to close" when nothing is active.
  EXPECT_EQ(errorMessage(run(executor, "close_window", {{"target", ""}})), "Missing 'target' parameter");
  // The path names a widget inside the dialog and starts at the main window, yet the nearest
  // enclosing window is what closes. The title is empty because this test sets one only on the
  // main window.
  const QJsonObject closed = run(executor, "close_window", {{"target", "MainWindow/settingsDialog/buttons"}});
  EXPECT_EQ(closed, (QJsonObject{{"closed", true}, {"window_title", ""}, {"window_class", "QDialog"}}));
  QTest::qWait(10);
  EXPECT_FALSE(windows.settingsDialog->isVisible());
  EXPECT_TRUE(windows.main->isVisible());

  const QJsonObject list = run(executor, "list_windows");
  ASSERT_EQ(list.value("count").toInt(), 1) << "the hidden dialog is left out";
  const QJsonObject entry = list.value("windows").toArray().first().toObject();
  EXPECT_EQ(entry.value("objectName").toString(), "MainWindow");
  EXPECT_EQ(entry.value("windowTitle").toString(), "Main");
  EXPECT_EQ(entry.value("className").toString(), "QMainWindow");
  EXPECT_EQ(entry.value("geometry").toObject().value("width").toInt(), windows.main->width());
}

TEST(WindowCommands, AWindowDestroyedBeforeItsQueuedCloseIsLeftAlone)
{
  CommandExecutor executor;
  auto window = std::make_unique<QWidget>();
  window->setObjectName("shortLived");
  window->show();
  EXPECT_TRUE(run(executor, "close_window", {{"target", "@name:shortLived"}}).value("closed").toBool());
  // The close is still queued when the window is destroyed. Pumping events afterwards would crash
  // if the queued call used the dead widget, so reaching the end is the whole check.
  window.reset();
  QTest::qWait(10);
  SUCCEED();
}

TEST(WindowCommands, ExistsAndIsVisible)
{
  FixtureWindows windows;
  windows.main->show();
  CommandExecutor executor;

  // For these two queries a missing target is not an error: both answer false, and exists echoes
  // an empty target.
  EXPECT_EQ(run(executor, "exists"), (QJsonObject{{"exists", false}, {"target", ""}}));
  EXPECT_EQ(run(executor, "exists", {{"target", "@name:nameEdit"}}), (QJsonObject{{"exists", true}, {"target", "@name:nameEdit"}}));
  EXPECT_EQ(run(executor, "is_visible"), (QJsonObject{{"visible", false}, {"exists", false}}));
  EXPECT_EQ(run(executor, "is_visible", {{"target", "@name:nameEdit"}}), (QJsonObject{{"visible", true}, {"exists", true}}));
  windows.nameEdit->hide();
  EXPECT_TRUE(run(executor, "exists", {{"target", "@name:nameEdit"}}).value("exists").toBool());
  EXPECT_EQ(run(executor, "is_visible", {{"target", "@name:nameEdit"}}), (QJsonObject{{"visible", false}, {"exists", true}}));
  // The settings dialog was not shown in this test, so it exists without being visible, just like
  // the hidden edit above.
  EXPECT_EQ(run(executor, "is_visible", {{"target", "@name:settingsDialog"}}), (QJsonObject{{"visible", false}, {"exists", true}}));
}

TEST(AssertCommand, ComparesByTheActualValuesType)
{
  QWidget widget;
  widget.setObjectName("subject");
  // QWidget has no properties by these five names, so setProperty() stores them as dynamic ones
  // that keep the type of the value passed: text, int, unsigned, double and text. "enabled" and
  // "visible" in the table are the widget's built-in properties, and "visible" is false because
  // the widget is not shown.
  widget.setProperty("text", "10");
  widget.setProperty("count", 10);
  widget.setProperty("amount", 10u);
  widget.setProperty("ratio", 0.5);
  widget.setProperty("title", "Hello world");
  CommandExecutor executor;

  struct Case
  {
    const char* property;
    const char* op;
    QJsonValue value;
    bool passed;
  };
  // The property's own type decides how the expected value is read. A bool accepts true or the
  // text "True" but not the number 1, while an int accepts numeric text, so 10 < "11.5" passes.
  // Ordering needs a number on the actual side. Text matching is case sensitive, and an unknown
  // operator, including "EQUALS" in capitals, does not pass. A property that does not exist equals
  // both "" and null.
  const QList<Case> cases{
      {"enabled", "==", "True", true},
      {"enabled", "!=", false, true},
      {"enabled", "equals", true, true},
      {"enabled", "==", 1, false},
      {"visible", "not_equals", "true", true},
      {"count", "==", "10", true},
      {"count", ">", 5, true},
      {"count", "gte", 10, true},
      {"count", "<", "11.5", true},
      {"count", "lte", 9, false},
      {"text", ">", 5, false},  // a string's number form is 0
      {"amount", ">", 5, false},  // unsigned values arrive as text
      {"amount", "==", "10", true},
      {"ratio", "lt", 1, true},
      {"title", "contains", "lo wo", true},
      {"title", "contains", "", true},
      {"title", "contains", "LO", false},
      {"count", "contains", 1, true},  // both text forms are empty
      {"title", "EQUALS", "Hello world", false},
      {"title", "~=", "Hello world", false},
      {"missing", "==", "", true},
      {"missing", "==", QJsonValue::Null, true},
      {"missing", "!=", "x", true},
  };
  for (const Case& c : cases)
  {
    // A comparison that fails is still a normal answer with "passed" set to false. An error is
    // kept for a request that cannot be carried out, such as the one without a target at the end.
    const QJsonObject result =
        run(executor, "assert", {{"target", "@name:subject"}, {"property", c.property}, {"operator", c.op}, {"value", c.value}});
    EXPECT_FALSE(result.contains("error"));
    EXPECT_EQ(result.value("passed").toBool(), c.passed) << c.property << " " << c.op;
    EXPECT_EQ(result.value("operator").toString(), c.op);
  }

  const QJsonObject defaults = run(executor, "assert", {{"target", "@name:subject"}, {"property", "count"}});
  EXPECT_EQ(defaults, (QJsonObject{{"passed", false}, {"property", "count"}, {"operator", "=="}, {"actual", 10}}))
      << "no expected value: no \"expected\" key, and 10 is not 0";
  // The reply tells an absent property from an empty one by a null "actual", although the
  // comparison above treats null and "" alike.
  EXPECT_TRUE(run(executor, "assert", {{"target", "@name:subject"}, {"property", "missing"}}).value("actual").isNull());
  EXPECT_EQ(run(executor, "assert", {{"target", "@name:subject"}, {"property", "amount"}}).value("actual").toString(), "10");

  const QJsonObject missing = run(executor, "assert", {{"property", "count"}});
  EXPECT_EQ(errorCode(missing), errors::ElementNotFound);
  EXPECT_EQ(errorMessage(missing), "Missing 'target' parameter");
}

// A widget shown in a graphics scene has no parent widget: it is still part of the view's window,
// never a window of its own.
TEST(WindowCommands, AWidgetInAGraphicsSceneBelongsToItsViewsWindow)
{
  CanvasWindow canvas;
  QWidget& window = canvas.window;
  window.setWindowTitle("Canvas");
  // The node must have no parent, since QGraphicsScene::addWidget() takes only top-level widgets.
  // The scene owns it from then on through its proxy, so the test does not delete it.
  auto* node = new QWidget;
  node->setObjectName("node");
  node->resize(100, 40);
  auto* port = new QLineEdit(node);
  port->setObjectName("port");
  canvas.scene.addWidget(node);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  CommandExecutor executor;

  const QJsonArray windows = run(executor, "list_windows").value("windows").toArray();
  ASSERT_EQ(windows.size(), 1);
  EXPECT_EQ(windows.at(0).toObject().value("objectName"), "canvasWindow");
  // Without a target the screenshot has the size of the canvas window, so the parentless node is
  // not picked in its place.
  const QJsonObject shot = run(executor, "screenshot");
  EXPECT_EQ(QSize(shot.value("width").toInt(), shot.value("height").toInt()), window.size());

  ElementFinder& finder = executor.finder();
  EXPECT_EQ(finder.find("@name:port").widget, port);
  EXPECT_EQ(finder.find("@class:QLineEdit").widget, port);
  // The path runs from the window through the view to the node, although the node has no QWidget
  // parent that links it to the view. Lookup also accepts a path that leaves out levels, as
  // "canvasWindow/port" shows.
  EXPECT_EQ(finder.pathFor(port), "canvasWindow/view/node/port");
  EXPECT_EQ(finder.find("canvasWindow/view/node/port").widget, port);
  EXPECT_EQ(finder.find("canvasWindow/port").widget, port);

  // A tool tip that the node opens is shown in the scene as well, yet it is the node's.
  auto* tip = new QLabel("Port help", node, Qt::ToolTip);
  tip->setObjectName("tip");
  tip->show();
  // Qt gives a window opened by an embedded widget a proxy of its own. The tip can therefore be
  // reached both as the node's child and through the scene, and the checks below need it counted
  // once and placed under the node.
  ASSERT_NE(tip->graphicsProxyWidget(), nullptr);
  const QJsonObject labels = run(executor, "find", {{"query", "@class:QLabel"}});
  EXPECT_EQ(labels.value("count"), 1) << "listed once";
  EXPECT_EQ(finder.pathFor(tip), "canvasWindow/view/node/tip");
  EXPECT_EQ(finder.find("canvasWindow/view/node/tip").widget, tip);
  EXPECT_EQ(run(executor, "list_windows").value("count"), 1);

  // The target sits inside the scene, and the window that closes is the one holding the view.
  const QJsonObject closed = run(executor, "close_window", {{"target", "@name:port"}});
  EXPECT_EQ(closed.value("window_title"), "Canvas");
  QTest::qWait(10);
  EXPECT_FALSE(window.isVisible());
}
