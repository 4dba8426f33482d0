/*
 * Drives NodeWidget as its users do, with synthetic mouse and key events, settings writes and
 * edits to the shared node instance, then checks the child widgets and the signals that come out.
 * The helpers find children by object name and property, so renaming an embedded child breaks the
 * lookups. Node data and widget are separate: a test changes the node and calls onInstanceUpdated,
 * or changes a setting and calls onStyleUpdated, before it looks at the widget again. Settings and
 * built themes outlive a single widget, so the fixture clears the settings after each test, while
 * themes stay for the whole process.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTest>

#include <string>
#include <vector>

#include <QGraphicsScene>
#include <QGraphicsView>

#include <marionex/element_finder.h>
#include <marionex/event_injector.h>

#include "node_widget_fixture.h"
#include "stylesheet.h"
#include "test_support.h"

using namespace node_widget_fixture;
using BtGraphics::ClickedArea;
using vantu::NodeAttribute;

namespace
{

// Condition labels share one object name, so the attribute is told apart by a dynamic property
// holding its XML-style name, such as "_skipIf". The result is null when no label carries that
// name.
QLabel* conditionLabel(NodeWidget& widget, const QString& attribute)
{
  for (QLabel* label : widget.findChildren<QLabel*>("embeddedConditionsLabel"))
  {
    if (label->property("attribute").toString() == attribute)
    {
      return label;
    }
  }
  return nullptr;
}

// Fields carry no attribute of their own here, so a field is paired with its label by position:
// the label's index among its sibling labels is used to pick from its sibling fields. This holds
// as long as both kinds are added to the parent in the same order. The search stays with direct
// children so that nested widgets cannot shift the index, and QList::value yields null if there
// are fewer fields than labels.
QLabel* conditionField(NodeWidget& widget, const QString& attribute)
{
  QLabel* label = conditionLabel(widget, attribute);
  if (label == nullptr)
  {
    return nullptr;
  }
  const auto fields = label->parentWidget()->findChildren<QLabel*>("embeddedConditionsField", Qt::FindDirectChildrenOnly);
  const auto labels = label->parentWidget()->findChildren<QLabel*>("embeddedConditionsLabel", Qt::FindDirectChildrenOnly);
  return fields.value(labels.indexOf(label));
}

// Sends two plain press and release pairs and no double-click event, so the receiver has to pair
// the presses itself. The events go straight to the target, even when a child lies under the
// position.
void doubleClick(QWidget* target, QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
  QTest::mousePress(target, Qt::LeftButton, modifiers, pos);
  QTest::mouseRelease(target, Qt::LeftButton, modifiers, pos);
  QTest::mousePress(target, Qt::LeftButton, modifiers, pos);
  QTest::mouseRelease(target, Qt::LeftButton, modifiers, pos);
}

// Gives the position in the coordinates of the node widget, because the clicks are sent to that
// widget and it must work out which section lies there. The child must not be null.
QPoint centreIn(NodeWidget& widget, QWidget* child)
{
  return child->mapTo(&widget, child->rect().center());
}

// The middle of the first port's painted name.
QPoint portNameCentre(NodeWidget& widget)
{
  QWidget* ports = portEdits(widget).front()->parentWidget();
  return ports->mapTo(&widget, widget.portRows().front().name->geometry().center());
}

// Tests write to the application's persistent settings, so the store is emptied after each one;
// otherwise a theme or layout choice would leak into the next test.
class NodeWidgetTest : public ::testing::Test
{
protected:
  void TearDown() override { QSettings().clear(); }
};

// A root node comes up locked and an unlock request must not change that, for the node as well as
// for its port editor.
TEST_F(NodeWidgetTest, RootStaysLockedAndIgnoresDoubleClicks)
{
  NodeWidget root(makeNode(makeModel("Root", BT::NodeType::CONTROL, {{"main_tree"}})));
  root.show();
  QSignalSpy config(&root, &NodeWidget::configRequested);

  root.lock(false);
  EXPECT_TRUE(root.property("locked").toBool());
  EXPECT_TRUE(portEdits(root).front()->isReadOnly());
  doubleClick(&root, QPoint(3, 3));
  EXPECT_EQ(config.count(), 0);

  // The counterpart with an ordinary action shows that lock works in both directions, so the first
  // half cannot pass merely because lock does nothing.
  NodeWidget action(makeNode(makeModel("Move", BT::NodeType::ACTION, {{"goal"}})));
  action.lock(true);
  EXPECT_TRUE(portEdits(action).front()->isReadOnly());
  action.lock(false);
  EXPECT_FALSE(action.property("locked").toBool());
  EXPECT_FALSE(portEdits(action).front()->isReadOnly());
}

// The reported index is the attribute's place in its section's fixed order, not its rank among the
// conditions that are set. Here just _skipIf and _while are set as preconditions, yet _while
// reports 3 rather than 1, and the lone postcondition _onHalted reports 2. Areas without
// conditions report -1.
TEST_F(NodeWidgetTest, DoubleClickReportsTheSectionAndConditionIndex)
{
  const auto build = [](BT::NodeType type) {
    auto node = makeNode(makeModel("Move", type, {{"goal"}}));
    node->attributes[NodeAttribute::pre_skipIf] = "a > 1";
    node->attributes[NodeAttribute::pre_whileDo] = "busy";
    node->attributes[NodeAttribute::post_onHalted] = "halted = true";
    return node;
  };
  struct Case
  {
    BT::NodeType type;
    std::function<QPoint(NodeWidget&)> target;
    ClickedArea area;
    int index;
  };
  // Wraps a child finder into a function that gives the click position. The lookup is deferred
  // because the table is filled before any of the widgets exists.
  const auto centreOf = [](auto find) { return [find](NodeWidget& w) { return centreIn(w, find(w)); }; };
  // The last two rows click the same spot, a port name, and differ in node type alone: an action
  // reports no area, a subtree reports its port remaps.
  const std::vector<Case> cases = {
      {BT::NodeType::ACTION, centreOf([](NodeWidget& w) { return conditionField(w, "_skipIf"); }),
       ClickedArea::kPreConditions, 0},
      {BT::NodeType::ACTION, centreOf([](NodeWidget& w) { return conditionField(w, "_while"); }),
       ClickedArea::kPreConditions, 3},
      {BT::NodeType::ACTION, centreOf([](NodeWidget& w) { return conditionLabel(w, "_onHalted"); }),
       ClickedArea::kPostConditions, 2},
      {BT::NodeType::ACTION, centreOf([](NodeWidget& w) { return w.findChild<QLabel*>("embeddedType"); }),
       ClickedArea::kNone, -1},
      {BT::NodeType::ACTION, portNameCentre, ClickedArea::kNone, -1},
      {BT::NodeType::SUBTREE, portNameCentre, ClickedArea::kPortRemaps, -1},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
  {
    NodeWidget widget(build(cases[i].type));
    // Showing the widget runs its layout, so the geometry read by the target function on the next
    // lines is real and not a default rectangle.
    widget.show();
    QSignalSpy config(&widget, &NodeWidget::configRequested);
    doubleClick(&widget, cases[i].target(widget));
    ASSERT_EQ(config.count(), 1) << i;
    EXPECT_EQ(config.at(0).at(0).value<ClickedArea>(), cases[i].area) << i;
    EXPECT_EQ(config.at(0).at(1).toInt(), cases[i].index) << i;
  }
}

// The widget pairs presses itself, so both ways a second press can arrive count, and a completed
// pair must be forgotten. Otherwise a third quick press would pair with the second and make a
// second request.
TEST_F(NodeWidgetTest, OnlyTwoPressesWithinTheIntervalMakeARequest)
{
  NodeWidget widget(makeNode(makeModel("Move", BT::NodeType::ACTION)));
  widget.show();
  QSignalSpy config(&widget, &NodeWidget::configRequested);

  // As the window system delivers quick clicks to a widget: the second press comes as a
  // double-click event, the third as a press again.
  const auto send = [&](QEvent::Type type) {
    // sendEvent delivers before it returns, so the event can live on the stack and the counts can
    // be checked straight away.
    QMouseEvent event(type, QPointF(3, 3), widget.mapToGlobal(QPointF(3, 3)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
  };
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease})
  {
    send(type);
  }
  EXPECT_EQ(config.count(), 1) << "a double click";
  send(QEvent::MouseButtonPress);
  send(QEvent::MouseButtonRelease);
  EXPECT_EQ(config.count(), 1) << "a third quick press starts over";

  const int interval = QApplication::doubleClickInterval();
  // The interval is shortened to 30 ms so that waits of 80 ms are clearly too long. The first wait
  // separates the click from the quick presses above, the second separates the two clicks from
  // each other. The interval belongs to the whole application, hence it is put back before the
  // check.
  QApplication::setDoubleClickInterval(30);
  QTest::qWait(80);
  QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  QTest::qWait(80);
  QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  QApplication::setDoubleClickInterval(interval);
  EXPECT_EQ(config.count(), 1);
}

TEST_F(NodeWidgetTest, HeaderShowsNameCommentAndDecoration)
{
  auto node = makeNode(makeModel("Move", BT::NodeType::ACTION));
  // An empty comment still counts as a comment: the presence of the key shows the button's row,
  // and the row disappears further down once the attributes are cleared.
  node->attributes[NodeAttribute::comment] = "";
  NodeWidget widget(node);
  // The model name stands out: bold, two points above the name below it.
  const QFont typeFont = widget.findChild<QLabel*>("embeddedType")->font();
  auto* name = widget.findChild<QLabel*>("embeddedNameLabel");
  EXPECT_TRUE(typeFont.bold());
  EXPECT_DOUBLE_EQ(typeFont.pointSizeF(), name->font().pointSizeF() + 2);
  EXPECT_TRUE(name->isHidden());
  // The widget is never shown in this test, so isVisible would be false throughout. isVisibleTo
  // asks instead whether the row would appear if the widget did.
  EXPECT_TRUE(widget.findChild<QPushButton*>("embeddedCommentButton")->parentWidget()->isVisibleTo(&widget));

  QSignalSpy changed(&widget, &NodeWidget::changed);
  const QString mark = ":/resources/icons_svg/plus.svg";
  // The second call passes the same image with another text; it is refused and emits nothing,
  // which leaves the count of changes at one.
  EXPECT_TRUE(widget.setDecoration(mark, "hook"));
  EXPECT_FALSE(widget.setDecoration(mark, "other hook"));
  EXPECT_EQ(changed.count(), 1);

  node->instance_name = "move_to_goal";
  node->attributes.clear();
  widget.onInstanceUpdated();
  EXPECT_FALSE(name->isHidden());
  EXPECT_EQ(name->text(), "move_to_goal");
  EXPECT_FALSE(widget.findChild<QPushButton*>("embeddedCommentButton")->parentWidget()->isVisibleTo(&widget));

  QSignalSpy config(&widget, &NodeWidget::configRequested);
  // click() fires on an enabled button even while its row is hidden, so the route to the
  // description can be tested without bringing the comment back.
  widget.findChild<QPushButton*>("embeddedCommentButton")->click();
  ASSERT_EQ(config.count(), 1);
  EXPECT_EQ(config.at(0).at(0).value<ClickedArea>(), ClickedArea::kDescription);
}

// Reading is lenient and writing is strict: " 1 " and "FALSE" are understood, but the stored text
// is rewritten to "true" or "false" only when the user clicks. A refresh that wrote back its own
// reading would alter a file that was merely opened and add an undo step.
TEST_F(NodeWidgetTest, ShowingASubTreeLeavesItsAutoremapValueAlone)
{
  auto node = makeNode(makeModel("Sub", BT::NodeType::SUBTREE));
  node->attributes[NodeAttribute::sub_autoremap] = " 1 ";
  NodeWidget widget(node);
  QSignalSpy changed(&widget, &NodeWidget::changed);
  QSignalSpy undoable(&widget, &NodeWidget::undoableChange);
  auto* box = widget.findChild<QCheckBox*>("embeddedAutoremapCheckbox");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "_autoremap");
  EXPECT_TRUE(box->isChecked());

  node->attributes[NodeAttribute::sub_autoremap] = "FALSE";
  widget.onInstanceUpdated();
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(node->attributes[NodeAttribute::sub_autoremap], "FALSE");
  EXPECT_EQ(undoable.count(), 0);

  // Both signals append to one list, because separate spies would give counts but not the order.
  // An undo listener may rely on the change having been announced first.
  std::vector<std::string> order;
  QObject::connect(&widget, &NodeWidget::changed, [&] { order.push_back("changed"); });
  QObject::connect(&widget, &NodeWidget::undoableChange, [&] { order.push_back("undoable"); });
  box->click();
  EXPECT_EQ(node->attributes[NodeAttribute::sub_autoremap], "true");
  EXPECT_EQ(order, (std::vector<std::string>{"changed", "undoable"}));
  box->click();
  EXPECT_EQ(node->attributes[NodeAttribute::sub_autoremap], "false");
}

// The format setting is written before the widgets are built, and the label then depends on the
// model's SubtreePlus option. Without the setting the box reads "_autoremap", as the previous test
// shows. An action gets no check box at all.
TEST_F(NodeWidgetTest, AutoremapBoxNamesTheOlderFormatsAttribute)
{
  setSetting("Vantu::format", 3);
  auto plus = makeModel("SubPlus", BT::NodeType::SUBTREE);
  plus->setOption(vantu::NodeModel::SubtreePlus, true);
  NodeWidget with_plus(makeNode(plus));
  NodeWidget without(makeNode(makeModel("Sub", BT::NodeType::SUBTREE)));
  EXPECT_EQ(with_plus.findChild<QCheckBox*>("embeddedAutoremapCheckbox")->text(), "__autoremap");
  EXPECT_EQ(without.findChild<QCheckBox*>("embeddedAutoremapCheckbox")->text(), "__shared_blackboard");
  NodeWidget action(makeNode(makeModel("Move", BT::NodeType::ACTION)));
  EXPECT_EQ(action.findChild<QCheckBox*>(), nullptr);
}

// The button requests an expansion but does not carry it out. A click toggles a checkable button,
// so the widget has to set it back, and it keeps "+" until expand() confirms the new state.
TEST_F(NodeWidgetTest, ExpandButtonAsksAndFollowsTheAnswer)
{
  NodeWidget widget(makeNode(makeModel("Sub", BT::NodeType::SUBTREE)));
  widget.show();
  QSignalSpy expand(&widget, &NodeWidget::expandRequested);
  QSignalSpy open(&widget, &NodeWidget::openCorrespondingSubtree);
  auto* button = widget.findChild<QPushButton*>("embeddedExpandButton");

  button->click();
  ASSERT_EQ(expand.count(), 1);
  EXPECT_TRUE(expand.at(0).at(0).toBool());
  EXPECT_FALSE(button->isChecked());
  EXPECT_EQ(button->text(), "+");

  widget.expand(true);
  EXPECT_EQ(button->text(), "-");
  // Now that the widget is expanded, the same click asks for the opposite, so the signal carries
  // false.
  button->click();
  EXPECT_FALSE(expand.at(1).at(0).toBool());

  QTest::mouseClick(&widget, Qt::LeftButton, Qt::ControlModifier, QPoint(3, 3));
  EXPECT_EQ(open.count(), 1);
}

TEST_F(NodeWidgetTest, RowsTakeOneLineEachUnlessMultiRowIsOn)
{
  auto node = makeNode(makeModel("Move", BT::NodeType::ACTION, {{"goal"}, {"speed"}}), {"{goal}", "1"});
  node->attributes[NodeAttribute::pre_successIf] = "done";
  node->attributes[NodeAttribute::post_postScript] = "count += 1";
  NodeWidget widget(node);
  auto edits = portEdits(widget);
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(gridPlace(edits[1]).line, 1);
  EXPECT_EQ(gridPlace(edits[1]).column, 2);
  EXPECT_EQ(gridPlace(conditionField(widget, "_post")).column, 1);

  setSetting("Settings::multirow_ports", true);
  QSignalSpy changed(&widget, &NodeWidget::changed);
  QSignalSpy size(&widget, &NodeWidget::sizeChanged);
  widget.onStyleUpdated();
  EXPECT_EQ(changed.count(), 1);
  EXPECT_GE(size.count(), 1);

  // The editors are looked up again because the relayout may have replaced them, and an old
  // pointer could then dangle.
  edits = portEdits(widget);
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(gridPlace(edits[1]).line, 3);
  EXPECT_EQ(gridPlace(edits[1]).column_span, 2);
  EXPECT_EQ(edits[1]->text(), "1");
  const GridPlace field = gridPlace(conditionField(widget, "_successIf"));
  EXPECT_EQ(field.line, 1);
  EXPECT_EQ(field.column_span, 2);
}

// In adaptive mode a row is split when label and text do not fit side by side in the width the
// widget ends up with, so the outcome of one row depends on the others.
TEST_F(NodeWidgetTest, AdaptiveLayoutSplitsOnlyRowsThatDoNotFit)
{
  setSetting("Settings::multirow_ports", true);
  setSetting("Settings::multirow_adaptive", true);
  const std::string short_code = "x";
  const std::string long_code(120, 'w');
  const std::string a_bit_shorter(116, 'w');
  const std::string medium(60, 'w');
  struct Case
  {
    std::string skip_if, success_if, failure_if;
    bool split_skip, split_success, split_failure;
  };
  // In the second case a split line of 120 letters sets the width. A text of 116 leaves room for
  // four letters beside it, too little for its label, so it is split too. In the third case 60
  // letters fit easily into the width that the long row has already claimed.
  const std::vector<Case> cases = {
      {short_code, long_code, short_code, false, true, false},
      {long_code, a_bit_shorter, short_code, true, true, false},
      {medium, long_code, short_code, false, true, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
  {
    auto node = makeNode(makeModel("ModelWithQuiteALongNameForWidth", BT::NodeType::ACTION));
    node->attributes[NodeAttribute::pre_skipIf] = cases[i].skip_if;
    node->attributes[NodeAttribute::pre_successIf] = cases[i].success_if;
    node->attributes[NodeAttribute::pre_failureIf] = cases[i].failure_if;
    NodeWidget widget(node);
    widget.onStyleUpdated();
    // A field that spans two columns has a line of its own; on a shared line it takes one.
    const auto split = [&](const char* attribute) { return gridPlace(conditionField(widget, attribute)).column_span == 2; };
    EXPECT_EQ(split("_skipIf"), cases[i].split_skip) << i;
    EXPECT_EQ(split("_successIf"), cases[i].split_success) << i;
    EXPECT_EQ(split("_failureIf"), cases[i].split_failure) << i;
  }
}

// The two switches hide a section's container and leave its children in place, which is why the
// containers and editors can still be queried after being hidden.
TEST_F(NodeWidgetTest, PrePostSwitchRefreshesConditionsWithoutRebuildingPorts)
{
  auto node = makeNode(makeModel("Move", BT::NodeType::ACTION, {{"goal"}}));
  node->attributes[NodeAttribute::pre_skipIf] = "a";
  NodeWidget widget(node);
  PortEdit* edit = portEdits(widget).front();
  QWidget* pre = conditionLabel(widget, "_skipIf")->parentWidget();
  EXPECT_TRUE(pre->isVisibleTo(&widget));

  setSetting("Settings::prepost_show", false);
  widget.onStyleUpdated();
  EXPECT_FALSE(pre->isVisibleTo(&widget));
  // The same pointer means the editor survived, and with it any cursor position or edit in
  // progress.
  EXPECT_EQ(portEdits(widget).front(), edit);

  setSetting("Settings::ports_show", false);
  widget.onStyleUpdated();
  EXPECT_FALSE(portEdits(widget).front()->parentWidget()->isVisibleTo(&widget));
}

// Creating many widgets would otherwise read the settings store for each of them. The reading
// shared by a batch must still give way to a restyle, or widgets of one scene could differ in
// look.
TEST_F(NodeWidgetTest, ABatchReadsTheSettingsOnceAndFollowsARestyle)
{
  const auto model = makeModel("Move", BT::NodeType::ACTION, {{"goal"}});
  const auto portsShown = [](NodeWidget& widget) {
    return portEdits(widget).front()->parentWidget()->isVisibleTo(&widget);
  };
  {
    // The batch is not handed to the widgets; they pick it up while it exists, so this block's
    // scope decides which of them share the reading.
    const NodeWidget::SettingsBatch batch;
    // Written behind the batch's back: the widgets of the batch keep what it read.
    setSetting("Settings::ports_show", false);
    NodeWidget first(makeNode(model));
    EXPECT_TRUE(portsShown(first));
    // A restyle reads the settings again, and the widgets still to come follow it.
    first.onStyleUpdated();
    EXPECT_FALSE(portsShown(first));
    NodeWidget second(makeNode(model));
    EXPECT_FALSE(portsShown(second));
  }
  setSetting("Settings::ports_show", true);
  // The batch last read false, so visible ports here prove that a widget built after its end reads
  // the store afresh.
  NodeWidget after(makeNode(model));
  EXPECT_TRUE(portsShown(after));
}

// The colour a theme gives the type label of an action.
QColor typeColour(NodeWidget& widget)
{
  return widget.findChild<QLabel*>("embeddedType")->palette().color(QPalette::WindowText);
}

// A named theme is built once and kept, while "custom" is rebuilt from each new text. Existing
// widgets take up a new style at their next onStyleUpdated, not when the theme is set.
TEST_F(NodeWidgetTest, ThemeStylesAreCachedAndCustomIsAppliedOnEveryUpdate)
{
  const QString dark = ThemeJsonText("dark", ":/resources");
  const QString light = ThemeJsonText("light", ":/resources");
  // True is returned even if an earlier test in this process has already built "dark", so the test
  // does not depend on running first.
  ASSERT_TRUE(NodeWidget::SetThemeStylesheet("dark", dark));
  NodeWidget widget(makeNode(makeModel("Move", BT::NodeType::ACTION, {{"goal"}})));
  const QColor dark_colour = typeColour(widget);
  EXPECT_EQ(dark_colour, QColor("white"));
  // Colours and painting only: no part of the widget carries a style sheet.
  EXPECT_TRUE(widget.styleSheet().isEmpty());
  for (const QWidget* child : widget.findChildren<QWidget*>())
  {
    EXPECT_TRUE(child->styleSheet().isEmpty()) << child->objectName().toStdString();
  }

  // Built once per process: a later text for "dark" changes nothing.
  EXPECT_TRUE(NodeWidget::SetThemeStylesheet("dark", light));
  NodeWidget second(makeNode(makeModel("Move", BT::NodeType::ACTION)));
  EXPECT_EQ(typeColour(second), dark_colour);

  setSetting("Settings::node_editor_theme", "custom");
  ASSERT_TRUE(NodeWidget::SetThemeStylesheet("custom", light));
  widget.onStyleUpdated();
  EXPECT_EQ(typeColour(widget), QColor("#222222"));
  EXPECT_EQ(portEdits(widget).front()->palette().color(QPalette::Text), QColor("#004488"));
  // A second text under the same name takes effect this time, unlike the one for "dark" above.
  ASSERT_TRUE(NodeWidget::SetThemeStylesheet("custom", dark));
  widget.onStyleUpdated();
  EXPECT_EQ(typeColour(widget), dark_colour);

  // A theme never built leaves the application's colours.
  setSetting("Settings::node_editor_theme", "unknown");
  widget.onStyleUpdated();
  EXPECT_EQ(typeColour(widget), QApplication::palette().color(QPalette::WindowText));
}

// A theme text that cannot be used is rejected as a whole: the call returns false, a message is
// logged, and the style held under that name stays in use.
TEST_F(NodeWidgetTest, ABrokenThemeWarnsAndKeepsTheCurrentStyle)
{
  const QString dark = ThemeJsonText("dark", ":/resources");
  QString yellow = dark;
  // The replacement relies on the exact spacing of the theme text. If that changes, nothing is
  // replaced and the check for yellow below stops the test.
  yellow.replace("\"general_type\": \"white\"", "\"general_type\": \"yellow\"");
  ASSERT_TRUE(NodeWidget::SetThemeStylesheet("darker", yellow));
  setSetting("Settings::node_editor_theme", "darker");
  NodeWidget widget(makeNode(makeModel("Move", BT::NodeType::ACTION)));
  ASSERT_EQ(typeColour(widget), QColor("yellow"));

  QString without_control = dark;
  without_control.replace("\"control_type\"", "\"renamed_type\"");
  // One text lacks everything, the other a single entry, so even one missing key must be enough
  // for rejection. Yellow does not occur in either, which makes a partly applied text visible.
  for (const QString& broken : {QString("{}"), without_control})
  {
    test_support::LogCapture log;
    EXPECT_FALSE(NodeWidget::SetThemeStylesheet("darker", broken));
    EXPECT_TRUE(log.contains("[headless]"));
    widget.onStyleUpdated();
    EXPECT_EQ(typeColour(widget), QColor("yellow"));
  }
}

// Deleting the widget takes the focus from its editor, which ends the edit in the middle of
// destruction. A signal sent at that point would reach listeners with an object whose derived part
// is already gone.
TEST_F(NodeWidgetTest, AWidgetDestroyedWhileEditingReportsNothing)
{
  auto node = makeNode(makeModel("Move", BT::NodeType::ACTION, {{"goal"}}), {"{goal}"});
  int reports = 0;
  {
    auto* widget = new NodeWidget(node);
    widget->show();
    widget->activateWindow();
    // Keyboard focus is granted only in an active window, so without this wait the focus check
    // below could fail on a slow desktop.
    ASSERT_TRUE(QTest::qWaitForWindowActive(widget));
    PortEdit* edit = portEdits(*widget).front();
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    QTest::keyClicks(edit, "x");
    // Connected after the typing, because each key stroke may report a new size and would be
    // counted. The counter is declared outside the block so that it outlives the widget.
    for (auto signal : {&NodeWidget::changed, &NodeWidget::undoableChange, &NodeWidget::sizeChanged})
    {
      QObject::connect(widget, signal, [&reports] { ++reports; });
    }
    // Giving up the focus on the way out ends the edit; the half-destroyed widget must not hear it.
    delete widget;
  }
  EXPECT_EQ(reports, 0);
  // The typed letter is kept because typing stores at once and does not wait for the edit to end.
  EXPECT_EQ(node->port_values[0], "{goal}x");
}

TEST_F(NodeWidgetTest, TheAutomationFinderReachesAndTypesIntoEveryPortEditor)
{
  // Two nodes of one model on a canvas: their editors share names, and so do the nodes.
  const auto model = makeModel("Move", BT::NodeType::ACTION, {{"goal"}, {"speed"}, {"note"}});
  const std::vector<vantu::NodeInstance::Ptr> nodes{makeNode(model, {"{goal}", "", "first\nsecond"}),
                                                    makeNode(model, {"a", "b", "c"})};
  QGraphicsScene scene;
  QGraphicsView view(&scene);
  for (const auto& node : nodes)
  {
    // The scene's proxy takes ownership of the widget, so it is not deleted here.
    scene.addWidget(new NodeWidget(node));
  }
  view.show();

  marionex::ElementFinder finder;
  marionex::EventInjector injector;
  marionex::ElementFinder::FindOptions options;
  // The finder skips hidden widgets, so the view has to be shown before the search; it should find
  // 2 nodes times 3 ports, that is 6 editors.
  options.visibleOnly = true;
  const auto found = finder.findAll("@class:PortEdit", options);
  ASSERT_EQ(found.size(), 6);
  for (const auto& result : found)
  {
    // By the path it names, a client gets the same editor back and types into it.
    QWidget* edit = marionex::ElementFinder().find(result.resolvedPath).widget;
    // A path must lead to exactly one editor although names repeat within and across the nodes. A
    // fresh finder is used so that nothing remembered from the first search can help.
    ASSERT_EQ(edit, result.widget) << result.resolvedPath.toStdString();
    ASSERT_TRUE(injector.type(edit, "x").success) << result.resolvedPath.toStdString();
  }
  // Each value gains a single "x" at its end, including the empty and the two-line one. A path
  // leading to the wrong editor would leave one value without it and give another two.
  EXPECT_EQ(nodes[0]->port_values, (std::vector<std::string>{"{goal}x", "x", "first\nsecondx"}));
  EXPECT_EQ(nodes[1]->port_values, (std::vector<std::string>{"ax", "bx", "cx"}));
}

// The state starts from saveState so that the keys not under test stay valid. Loading must update
// both the instance and what the widget shows.
TEST_F(NodeWidgetTest, LoadStateRefreshesTheWidget)
{
  auto node = makeNode(makeModel("Move", BT::NodeType::ACTION, {{"goal"}}));
  NodeWidget widget(node);
  std::vector<std::string> order;
  QObject::connect(&widget, &NodeWidget::sizeChanged, [&] { order.push_back("size"); });
  QObject::connect(&widget, &NodeWidget::changed, [&] { order.push_back("changed"); });

  QJsonObject state = widget.saveState();
  state["_name"] = "renamed";
  state["_ports"] = QJsonObject{{"goal", "{target}"}};
  state["_skipIf"] = "x > 1";
  widget.loadState(state);

  EXPECT_EQ(node->instance_name, "renamed");
  EXPECT_EQ(portEdits(widget).front()->text(), "{target}");
  EXPECT_NE(conditionLabel(widget, "_skipIf"), nullptr);
  EXPECT_EQ(widget.findChild<QLabel*>("embeddedNameLabel")->text(), "renamed");
  // Earlier reports are allowed, but the last two must be the size and then the change. The guard
  // also keeps size() - 2 from wrapping around on a shorter list.
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[order.size() - 2], "size");
  EXPECT_EQ(order.back(), "changed");
}

}  // namespace
