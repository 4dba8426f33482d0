// The hook dialog, the breakpoint prompt and the hooks table.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>

#include <memory>

#include "monitor/widgets/graphics_hook_prompt.h"
#include "monitor/widgets/hooks_widget.h"
#include "monitor/widgets/node_hook_config.h"
#include "../named_child.h"

namespace
{
using vantu::Monitor::Hook;
using BT::NodeStatus;

using test_support::child;

// Makes a new hook on each call, so cases never share one. The uid is always 12, which the table
// tests look for in the tool tips; position and `enabled` keep their defaults.
Hook::Ptr hookOf(Hook::Mode mode, NodeStatus status, bool once)
{
  auto hook = std::make_shared<Hook>(std::uint16_t{12});
  hook->mode = mode;
  hook->desired_status = status;
  hook->remove_when_done = once;
  return hook;
}

// The form is read right after construction, without showing the dialog, so the presets must be
// made in the constructor.
TEST(NodeHookConfig, PresetsTheFormFromTheHook)
{
  struct Case
  {
    Hook::Ptr hook;
    // The object name of the radio button that must be checked; it also labels a failing case.
    const char* checkedMode;
    bool replaceEnabled;
    bool failureChecked;
    bool once;
  };
  // The status counts only for a replacement: FAILURE on a breakpoint leaves the failure button
  // unchecked, and on a REPLACE hook it checks it. SKIPPED on a REPLACE hook does not check it
  // either.
  const Case cases[] = {
    {hookOf(Hook::UNDEFINED, NodeStatus::SKIPPED, false), "rbNone", false, false, false},
    {hookOf(Hook::BREAKPOINT, NodeStatus::FAILURE, true), "rbBreakpoint", false, false, true},
    {hookOf(Hook::REPLACE, NodeStatus::FAILURE, false), "rbReplaceNode", true, true, false},
    {hookOf(Hook::REPLACE, NodeStatus::SKIPPED, true), "rbReplaceNode", true, false, true},
  };
  for (const Case& c : cases)
  {
    NodeHookConfig dialog(c.hook, nullptr);
    EXPECT_TRUE(child<QRadioButton>(dialog, c.checkedMode)->isChecked()) << c.checkedMode;
    EXPECT_EQ(child<QGroupBox>(dialog, "groupBoxReplace")->isEnabled(), c.replaceEnabled) << c.checkedMode;
    EXPECT_EQ(child<QRadioButton>(dialog, "rbReplaceFailure")->isChecked(), c.failureChecked) << c.checkedMode;
    EXPECT_EQ(child<QCheckBox>(dialog, "checkBoxOnce")->isChecked(), c.once) << c.checkedMode;
  }
}

// The dialog writes into the hook it was given, and only when accepted. Members the form does not
// offer, such as the position, must survive.
TEST(NodeHookConfig, AcceptingWritesTheChoiceAndCancellingNothing)
{
  struct Case
  {
    const char* mode;
    bool pickFailure;
    bool once;
    Hook::Mode expectedMode;
    NodeStatus expectedStatus;
  };
  // The hook starts as a breakpoint whose status was FAILURE: a breakpoint keeps it.
  const Case cases[] = {
    {"rbNone", false, false, Hook::UNDEFINED, NodeStatus::FAILURE},
    {"rbBreakpoint", false, true, Hook::BREAKPOINT, NodeStatus::FAILURE},
    {"rbReplaceNode", false, false, Hook::REPLACE, NodeStatus::SUCCESS},
    {"rbReplaceNode", true, true, Hook::REPLACE, NodeStatus::FAILURE},
  };
  for (const Case& c : cases)
  {
    // A new hook for each case, because accepting the dialog changes it.
    const Hook::Ptr hook = hookOf(Hook::BREAKPOINT, NodeStatus::FAILURE, false);
    hook->position = Hook::POST;
    NodeHookConfig dialog(hook, nullptr);
    // Replacing is chosen first together with a status, and the mode of the case last. The
    // breakpoint case is thus accepted with Success picked in the form, and its hook must still
    // keep FAILURE.
    child<QRadioButton>(dialog, "rbReplaceNode")->setChecked(true);
    child<QRadioButton>(dialog, c.pickFailure ? "rbReplaceFailure" : "rbReplaceSuccess")->setChecked(true);
    child<QRadioButton>(dialog, c.mode)->setChecked(true);
    child<QCheckBox>(dialog, "checkBoxOnce")->setChecked(c.once);
    // `done` ends the dialog with a result without running its event loop, so the hook can be
    // checked on the next line.
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(hook->mode, c.expectedMode) << c.mode;
    EXPECT_EQ(hook->desired_status, c.expectedStatus) << c.mode;
    EXPECT_EQ(hook->remove_when_done, c.once) << c.mode;
    EXPECT_EQ(hook->position, Hook::POST) << c.mode;
    EXPECT_TRUE(hook->enabled) << c.mode;
  }

  // The cancelled form differs from the hook in both mode and "once", so a write of either would
  // show.
  const Hook::Ptr hook = hookOf(Hook::REPLACE, NodeStatus::SUCCESS, false);
  NodeHookConfig dialog(hook, nullptr);
  child<QRadioButton>(dialog, "rbBreakpoint")->setChecked(true);
  child<QCheckBox>(dialog, "checkBoxOnce")->setChecked(true);
  // The group follows the mode while the form is being edited, not just when it is preset.
  EXPECT_FALSE(child<QGroupBox>(dialog, "groupBoxReplace")->isEnabled());
  dialog.done(QDialog::Rejected);
  EXPECT_EQ(hook->mode, Hook::REPLACE);
  EXPECT_FALSE(hook->remove_when_done);
}

// Returns the button texts in layout order and gives the layout's direction through `direction`.
// Each layout item must be a push button, because the cast is used without a check.
QStringList buttonOrder(GraphicsHookPrompt& prompt, QBoxLayout::Direction& direction)
{
  auto* layout = qobject_cast<QBoxLayout*>(prompt.findChild<QFrame*>()->layout());
  direction = layout->direction();
  QStringList texts;
  for (int i = 0; i < layout->count(); ++i)
  {
    texts << qobject_cast<QPushButton*>(layout->itemAt(i)->widget())->text();
  }
  return texts;
}

// Turning the prompt changes the direction of its layout, never the order of the answers.
TEST(GraphicsHookPrompt, StacksItsButtonsAndKeepsTheirOrderWhenTurned)
{
  GraphicsHookPrompt prompt;
  const QStringList order{"Continue", "FAILURE", "SUCCESS"};
  QBoxLayout::Direction direction{};
  EXPECT_EQ(buttonOrder(prompt, direction), order);
  EXPECT_EQ(direction, QBoxLayout::TopToBottom);
  // Taken before the turn: side by side, the buttons must make the prompt wider and lower than
  // this.
  const QSize stacked = prompt.size();

  prompt.setButtonsOrientation(Qt::Horizontal);
  EXPECT_EQ(buttonOrder(prompt, direction), order);
  EXPECT_EQ(direction, QBoxLayout::LeftToRight);
  EXPECT_GT(prompt.width(), stacked.width());
  EXPECT_LT(prompt.height(), stacked.height());
  for (QPushButton* button : prompt.findChildren<QPushButton*>())
  {
    EXPECT_TRUE(button->property("small").toBool());
  }

  // Asking for the orientation it already has must keep the same layout object, hence the
  // comparison of pointers.
  auto* before = prompt.findChild<QFrame*>()->layout();
  prompt.setButtonsOrientation(Qt::Horizontal);
  EXPECT_EQ(prompt.findChild<QFrame*>()->layout(), before);
}

TEST(GraphicsHookPrompt, EachButtonSignalsItsAnswer)
{
  GraphicsHookPrompt prompt;
  // Shown only so that the last check can tell whether a click hid it.
  prompt.show();
  QStringList answers;
  QObject::connect(&prompt, &GraphicsHookPrompt::continueSelected, [&] { answers << "continue"; });
  QObject::connect(&prompt, &GraphicsHookPrompt::failureSelected, [&] { answers << "failure"; });
  QObject::connect(&prompt, &GraphicsHookPrompt::successSelected, [&] { answers << "success"; });
  // The buttons are clicked in the order in which they are found as children, and the expected
  // answers rely on that order.
  for (QPushButton* button : prompt.findChildren<QPushButton*>())
  {
    button->click();
  }
  EXPECT_EQ(answers, (QStringList{"continue", "failure", "success"}));
  // Hiding is its owner's decision.
  EXPECT_TRUE(prompt.isVisible());
}

// Works on the widget alone, without a manager: the tests call its slots and methods as a manager
// would and watch its signals.
class HooksWidgetTest : public ::testing::Test
{
protected:
  void SetUp() override { QSettings().clear(); }

  QTableView& table() { return *child<QTableView>(*widget, "tableView"); }
  QAbstractItemModel& rows() { return *table().model(); }
  // The tool tip spells out name, uid, mode, repetition and note, so the tests read a row's state
  // from it.
  QString toolTip(int row) { return rows().index(row, 0).data(Qt::ToolTipRole).toString(); }

  // Held by pointer so that a test can destroy it early and look at what it left in the settings.
  std::unique_ptr<HooksWidget> widget = std::make_unique<HooksWidget>();
};

// Rows are matched by uid, not by name. The mode text joins mode and status: REPLACE with SUCCESS
// reads "Force Success", and a breakpoint reads "Interactive".
TEST_F(HooksWidgetTest, OneRowPerNodeWithItsModeInTheToolTip)
{
  widget->addHook(*hookOf(Hook::REPLACE, NodeStatus::SUCCESS, true), "Main", "grasp");
  Hook other(7);
  other.mode = Hook::BREAKPOINT;
  widget->addHook(other, "Sub", "look");
  ASSERT_EQ(rows().rowCount(), 2);
  EXPECT_EQ(rows().index(0, 0).data().toString(), "Main/grasp");
  EXPECT_EQ(toolTip(0), "Main/grasp\nuid: 12\nMode:Force Success\nRepeat:Once");
  EXPECT_EQ(toolTip(1), "Sub/look\nuid: 7\nMode:Interactive\nRepeat:Always");

  // The same node again: its row changes in place.
  widget->addHook(*hookOf(Hook::REPLACE, NodeStatus::FAILURE, false), "Main", "grasp2");
  // Still two rows: uid 12 was already there, although its name changed from "grasp" to "grasp2".
  ASSERT_EQ(rows().rowCount(), 2);
  EXPECT_EQ(toolTip(0), "Main/grasp2\nuid: 12\nMode:Force Failure\nRepeat:Always");

  // A note adds a last line to the tool tip and gives the row a text colour; an empty note takes
  // both away again.
  widget->setHookNote(12, "Not sent");
  EXPECT_EQ(toolTip(0), "Main/grasp2\nuid: 12\nMode:Force Failure\nRepeat:Always\nNot sent");
  EXPECT_TRUE(rows().index(0, 0).data(Qt::ForegroundRole).isValid());
  widget->setHookNote(12, QString());
  EXPECT_EQ(toolTip(0), "Main/grasp2\nuid: 12\nMode:Force Failure\nRepeat:Always");
  EXPECT_FALSE(rows().index(0, 0).data(Qt::ForegroundRole).isValid());
}

// The buttons only ask for a removal through signals. Rows go when `removeHook` or `clear` is
// called.
TEST_F(HooksWidgetTest, RemovalButtonsFollowTheRowsAndTheSelection)
{
  auto* removeAll = child<QPushButton>(*widget, "buttonRemoveAll");
  auto* removeSelection = child<QPushButton>(*widget, "buttonRemoveSelection");
  QSignalSpy removeOne(widget.get(), &HooksWidget::removeHookRequested);
  QSignalSpy removeEvery(widget.get(), &HooksWidget::removeAllHooksRequested);
  EXPECT_FALSE(removeAll->isEnabled());
  widget->addHook(Hook(3), "Main", "a");
  widget->addHook(Hook(4), "Main", "b");
  EXPECT_TRUE(removeAll->isEnabled());
  EXPECT_FALSE(removeSelection->isEnabled());

  // Row 1 holds uid 4, so the signal checked below must carry the uid and not the row number.
  table().selectRow(1);
  EXPECT_TRUE(removeSelection->isEnabled());
  removeSelection->click();
  ASSERT_EQ(removeOne.count(), 1);
  EXPECT_EQ(removeOne.first().first().value<vantu::UID>(), 4u);
  // The table waits for the manager's word before a row goes.
  EXPECT_EQ(rows().rowCount(), 2);

  removeAll->click();
  EXPECT_EQ(removeEvery.count(), 1);
  widget->removeHook(3);
  // No row has uid 99: the call changes nothing, and the row of node 4 keeps the button enabled.
  widget->removeHook(99);
  EXPECT_TRUE(removeAll->isEnabled());
  widget->removeHook(4);
  EXPECT_FALSE(removeAll->isEnabled());
  // Clearing a table that is already empty is allowed.
  widget->clear();
  EXPECT_EQ(rows().rowCount(), 0);
}

// A stop locks the answer buttons to its node until `onBreakpointUnlocked`, and each answer names
// that node.
TEST_F(HooksWidgetTest, AnswersCarryTheLockedNodeUntilItIsReleased)
{
  widget->addHook(Hook(3), "Main", "a");
  widget->addHook(Hook(4), "Main", "b");
  auto* frame = child<QWidget>(*widget, "breakpointButtonsFrame");
  QSignalSpy answers(widget.get(), &HooksWidget::breakpointButtonPushed);
  QSignalSpy focus(widget.get(), &HooksWidget::focusOnNodeRequested);
  EXPECT_FALSE(frame->isEnabled());

  widget->onBreakpointReached(4);
  EXPECT_TRUE(frame->isEnabled());
  // Node 4 is in the second row, and only that row gets the red mark.
  EXPECT_EQ(rows().index(1, 0).data(Qt::DecorationRole).value<QColor>(), QColor(Qt::red));
  EXPECT_FALSE(rows().index(0, 0).data(Qt::DecorationRole).isValid());
  ASSERT_EQ(focus.count(), 1);
  EXPECT_EQ(focus.first().first().value<vantu::UID>(), 4u);
  // Repeats of the stop leave the view where the user may have moved it.
  widget->onBreakpointReached(4);
  EXPECT_EQ(focus.count(), 1);

  // Continue is sent as SKIPPED, meaning that no result is forced on the node.
  const std::pair<const char*, NodeStatus> buttons[] = {
    {"buttonContinue", NodeStatus::SKIPPED}, {"buttonSuccess", NodeStatus::SUCCESS}, {"buttonFailure", NodeStatus::FAILURE}};
  for (const auto& [name, status] : buttons)
  {
    // A click does not release the lock: all three buttons are pressed in turn during one stop,
    // and each answer still carries node 4.
    child<QPushButton>(*widget, name)->click();
    ASSERT_FALSE(answers.isEmpty()) << name;
    // Taking the answer out empties the spy, so each round sees its own answer and the count at
    // the end starts from zero.
    const QList<QVariant> answer = answers.takeFirst();
    EXPECT_EQ(answer.at(0).value<vantu::UID>(), 4u) << name;
    EXPECT_EQ(answer.at(1).value<NodeStatus>(), status) << name;
  }

  // A notice for a node without a row still offers the answers.
  widget->onBreakpointReached(9);
  // The release names no node. It disables the buttons and also clears the mark on the row of node
  // 4, which was reached earlier.
  widget->onBreakpointUnlocked();
  EXPECT_FALSE(frame->isEnabled());
  EXPECT_FALSE(rows().index(1, 0).data(Qt::DecorationRole).isValid());
  widget->onBreakpointReached(9);
  child<QPushButton>(*widget, "buttonContinue")->click();
  ASSERT_EQ(answers.count(), 1);
  EXPECT_EQ(answers.first().at(0).value<vantu::UID>(), 9u);
}

TEST_F(HooksWidgetTest, AutoZoomDecidesTheFocusAndIsRemembered)
{
  widget->addHook(Hook(3), "Main", "a");
  QSignalSpy focus(widget.get(), &HooksWidget::focusOnNodeRequested);
  // The click switches auto zoom off. A stop then no longer moves the view, but it must still
  // enable the answer buttons.
  child<QPushButton>(*widget, "buttonAutoZoom")->click();
  widget->onBreakpointReached(3);
  EXPECT_EQ(focus.count(), 0);
  EXPECT_TRUE(child<QWidget>(*widget, "breakpointButtonsFrame")->isEnabled());

  // A double click always focuses, whatever cell.
  const QModelIndex cell = rows().index(0, 0);
  // The slot is called directly, so no mouse event or visible table is needed.
  widget->on_tableView_doubleClicked(cell);
  ASSERT_EQ(focus.count(), 1);
  EXPECT_EQ(focus.first().first().value<vantu::UID>(), 3u);

  // The widget is destroyed before the settings are read, so the choice must be stored by then. A
  // second widget has to start with it.
  widget.reset();
  EXPECT_FALSE(QSettings().value("HooksWidget::autozoom").toBool());
  HooksWidget again;
  EXPECT_FALSE(child<QPushButton>(again, "buttonAutoZoom")->isChecked());
}
}  // namespace
