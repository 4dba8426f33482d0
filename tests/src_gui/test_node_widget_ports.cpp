/*
 * Follows a port value through the widget: from the node instance into an editor, through typing
 * and commit back into the instance, and out as signals. Editors are fetched with portEdits in
 * port order, so their indexes match those of port_values and portRows. Marks for errors and
 * highlights are read from dynamic properties of the editors, not from their colours. After a
 * change to the model, the instance or a setting, the matching update method has to be called
 * before the widget is checked.
 */
#include <gtest/gtest.h>

#include <QCompleter>
#include <QHelpEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTest>
#include <QToolTip>

#include <string>
#include <vector>

#include "node_widget_fixture.h"

using namespace node_widget_fixture;

namespace
{

// Validation is switched through the persistent settings, so they are cleared after each test to
// bring back the defaults.
class NodeWidgetPorts : public ::testing::Test
{
protected:
  void TearDown() override { QSettings().clear(); }
};

// One port with one value. The expected error text also decides whether the editor must carry the
// invalid mark.
struct ValidationCase
{
  const char* label;
  BT::PortDirection direction;
  const char* type;
  const char* value;
  bool locked;
  bool validate;
  const char* error;
};

TEST_F(NodeWidgetPorts, ValidationMarksOnlyCheckedInvalidValues)
{
  using BT::PortDirection;
  // The rules in short: an output needs a reference in braces, a literal must convert to the
  // port's type once outer blanks are dropped, and a reference is not checked against the type. So
  // " 42 " passes as int and "{count}" passes too, while "{pose" fails for its missing brace.
  const ValidationCase cases[] = {
      {"output literal", PortDirection::OUTPUT, "", "literal", false, true, "Output ports must use blackboard variables"},
      {"output reference", PortDirection::OUTPUT, "", "{pose}", false, true, ""},
      {"conversion", PortDirection::INPUT, "int", "abc", false, true, "Value cannot be converted to int"},
      {"conversion, blanks", PortDirection::INPUT, "int", " 42 ", false, true, ""},
      {"reference skips types", PortDirection::INOUT, "int", "{count}", false, true, ""},
      {"locked", PortDirection::INPUT, "int", "abc", true, true, ""},
      {"validation off", PortDirection::OUTPUT, "int", "abc", false, false, ""},
      {"unbalanced braces", PortDirection::INPUT, "", "{pose", false, true,
       "Blackboard values should start with '{' and end with '}'."},
      {"no type", PortDirection::INPUT, "", "anything", false, true, ""},
  };
  for (const ValidationCase& c : cases)
  {
    setSetting("Settings::validate_ports", c.validate);
    NodeWidget widget(makeNode(makeModel("Move", BT::NodeType::ACTION, {{"port", c.direction, c.type}}), {c.value}));
    // The widget is built unlocked and may already have marked the value, so the style update
    // after locking has to remove that mark as well.
    widget.lock(c.locked);
    widget.onStyleUpdated();
    PortEdit* edit = portEdits(widget).front();
    EXPECT_EQ(edit->errorsAsToolTipText(), QString::fromUtf8(c.error)) << c.label;
    EXPECT_EQ(edit->property("hasInvalidValue").toBool(), *c.error != '\0') << c.label;
    // A reference needs both braces, hence "{pose" is expected not to count as one.
    EXPECT_EQ(edit->property("isBlackboard").toBool(), c.value[0] == '{' && std::string(c.value).back() == '}')
        << c.label;
  }
}

// The same editor is examined before and after, so the update must clear an existing mark and not
// just skip the next check.
TEST_F(NodeWidgetPorts, TurningValidationOffClearsMarksAtTheNextStyleUpdate)
{
  NodeWidget widget(makeNode(makeModel("Move", BT::NodeType::ACTION, {{"out", BT::PortDirection::OUTPUT}}), {"literal"}));
  PortEdit* edit = portEdits(widget).front();
  ASSERT_TRUE(edit->property("hasInvalidValue").toBool());

  setSetting("Settings::validate_ports", false);
  widget.onStyleUpdated();
  EXPECT_FALSE(edit->property("hasInvalidValue").toBool());
  EXPECT_EQ(edit->errorsAsToolTipText(), "");
}

// Typing and committing have separate effects. Each key stores the raw text and reports a size,
// here three keys and three reports, but announces no change. Return then trims "15  " to "15" in
// both node and editor and reports the change before the undo step.
TEST_F(NodeWidgetPorts, TypingStoresAtOnceAndACommitStoresTheTrimmedValue)
{
  auto node = makeNode(makeModel("Move", BT::NodeType::ACTION, {{"speed", BT::PortDirection::INPUT, "int"}}), {"1"});
  NodeWidget widget(node);
  PortEdit* edit = portEdits(widget).front();
  std::vector<std::string> signals_seen;
  QObject::connect(&widget, &NodeWidget::changed, [&] { signals_seen.push_back("changed"); });
  QObject::connect(&widget, &NodeWidget::undoableChange, [&] { signals_seen.push_back("undoable"); });
  QSignalSpy size(&widget, &NodeWidget::sizeChanged);

  // Puts the cursor behind the "1", so the typed digit gives 15 and not 51.
  edit->end(false);
  QTest::keyClicks(edit, "5  ");
  EXPECT_EQ(node->port_values[0], "15  ");
  EXPECT_EQ(size.count(), 3);
  EXPECT_TRUE(signals_seen.empty());

  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(node->port_values[0], "15");
  EXPECT_EQ(edit->text(), "15");
  EXPECT_EQ(signals_seen, (std::vector<std::string>{"changed", "undoable"}));
}

// Each commit compares the trimmed text with the value at the last commit or load. A commit that
// matches still reports a change, but no undo step.
TEST_F(NodeWidgetPorts, ACommitThatChangesNothingRecordsNoUndoStep)
{
  auto node = makeNode(makeModel("Move", BT::NodeType::ACTION, {{"goal"}}), {"{goal}"});
  NodeWidget widget(node);
  PortEdit* edit = portEdits(widget).front();
  QSignalSpy undoable(&widget, &NodeWidget::undoableChange);
  QSignalSpy changed(&widget, &NodeWidget::changed);

  // Focus-out without typing; then an edit that is undone by hand before the commit.
  emit edit->editingFinished();
  edit->setText("{goal} x");
  // Trimmed, this equals the starting value, so the detour through "{goal} x" leaves nothing to
  // undo.
  edit->setText(" {goal} ");
  emit edit->editingFinished();
  EXPECT_EQ(undoable.count(), 0);
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(node->port_values[0], "{goal}");

  // The first commit makes "{pose}" the new starting point, so the second finds no difference and
  // the count stays at one.
  edit->setText("{pose}");
  emit edit->editingFinished();
  emit edit->editingFinished();
  EXPECT_EQ(undoable.count(), 1);

  // A value loaded from the instance is the new starting point.
  node->port_values[0] = "{target}";
  widget.onInstanceUpdated();
  emit edit->editingFinished();
  EXPECT_EQ(undoable.count(), 1);
}

// The widest line sets the width, so "ab" above the wide line changes the height alone. An empty
// editor is measured by its placeholder, here the port's default value. With neither text nor
// default the floor applies: 60 wide and 26 high.
TEST_F(NodeWidgetPorts, EditorsAreSizedForTheirTextOrPlaceholder)
{
  const std::string wide = "a_rather_wide_line_of_text";
  auto model = makeModel("Move", BT::NodeType::ACTION,
                         {{"one_line"}, {"two_lines"}, {"empty", BT::PortDirection::INPUT, "", wide}, {"bare"}});
  NodeWidget widget(makeNode(model, {wide, "ab\n" + wide, "", ""}));
  const auto edits = portEdits(widget);
  ASSERT_EQ(edits.size(), 4u);

  EXPECT_EQ(edits[1]->minimumWidth(), edits[0]->minimumWidth());
  EXPECT_GT(edits[1]->maximumHeight(), edits[0]->maximumHeight());
  EXPECT_EQ(edits[2]->minimumWidth(), edits[0]->minimumWidth());
  EXPECT_EQ(edits[3]->minimumWidth(), 60);
  EXPECT_EQ(edits[3]->maximumHeight(), 26);
  EXPECT_GE(edits[0]->maximumHeight(), 26);
}

TEST_F(NodeWidgetPorts, RowsFollowTheModelsPorts)
{
  auto node = makeNode(makeModel("Move", BT::NodeType::ACTION,
                                 {{"in"}, {"out", BT::PortDirection::OUTPUT}, {"both", BT::PortDirection::INOUT},
                                  {"remap", BT::PortDirection::REMAP}}),
                       {"{a}", "{b}", "{c}", "{d}"});
  NodeWidget widget(node);
  const auto& rows = widget.portRows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].direction_text, "IN: ");
  EXPECT_EQ(rows[1].direction_text, "OUT: ");
  EXPECT_EQ(rows[2].direction_text, "IN/OUT: ");
  EXPECT_EQ(rows[3].direction_text, "");
  EXPECT_EQ(rows[3].name_text, "remap");
  EXPECT_EQ(rows[3].value->property("portDirection").toInt(), 3);
  // Each painted label asks for the room its text needs.
  EXPECT_GT(rows[2].direction->sizeHint().width(), rows[0].direction->sizeHint().width());
  EXPECT_EQ(rows[3].direction->sizeHint().width(), 0);

  // Changing the model alters the node at once, but the rows follow at onInstanceUpdated. The
  // value "{a}" must survive both the loss of two ports and the arrival of a new one, which starts
  // empty.
  auto fewer = makeModel("Move", BT::NodeType::ACTION, {{"in"}, {"out", BT::PortDirection::OUTPUT}});
  node->updateModel(fewer);
  widget.onInstanceUpdated();
  EXPECT_EQ(portEdits(widget).size(), 2u);
  EXPECT_EQ(widget.portRows().size(), 2u);

  auto more = makeModel("Move", BT::NodeType::ACTION, {{"in"}, {"out", BT::PortDirection::OUTPUT}, {"added"}});
  node->updateModel(more);
  widget.onInstanceUpdated();
  const auto edits = portEdits(widget);
  ASSERT_EQ(edits.size(), 3u);
  EXPECT_EQ(edits[0]->text(), "{a}");
  EXPECT_EQ(edits[2]->property("portName").toString(), "added");
  EXPECT_EQ(edits[2]->text(), "");
  EXPECT_EQ(widget.portRows()[2].name_text, "added");
}

// Port names are painted by their parent and are no widgets of their own, so the help event goes
// to the parent with a position inside the name's rectangle. The parent has to find the name
// there.
TEST_F(NodeWidgetPorts, APortNameShowsItsDescriptionAsTooltip)
{
  auto model = makeModel("Move", BT::NodeType::ACTION, {{"goal"}});
  model->ports.front().description = "where to go";
  NodeWidget widget(makeNode(model));
  widget.show();
  QWidget* ports = portEdits(widget).front()->parentWidget();
  const QRect name = widget.portRows().front().name->geometry();
  QHelpEvent help(QEvent::ToolTip, name.center(), ports->mapToGlobal(name.center()));
  QCoreApplication::sendEvent(ports, &help);
  EXPECT_EQ(QToolTip::text(), "where to go");
  // The tooltip is shared by the application, so it is taken down for the tests that follow.
  QToolTip::hideText();
}

TEST_F(NodeWidgetPorts, MismatchesAndHighlightsReachTheRightEditors)
{
  NodeWidget widget(makeNode(makeModel("Move", BT::NodeType::ACTION, {{"a"}, {"b"}, {"c"}}), {"{x}", "{=}", "x"}));
  const auto edits = portEdits(widget);

  // With three ports the valid indexes are 0 to 2, so this call must be ignored without touching
  // an editor. An empty message, as used below, removes an earlier mark.
  widget.setPortTypeMismatchError(3, "ignored");
  widget.setPortTypeMismatchError(1, "types differ");
  EXPECT_EQ(edits[1]->errorsAsToolTipText(), "types differ");
  EXPECT_TRUE(edits[1]->property("hasInvalidValue").toBool());
  widget.setPortTypeMismatchError(1, "");
  EXPECT_FALSE(edits[1]->property("hasInvalidValue").toBool());

  EXPECT_EQ(widget.highlightPorts("{x}"), 1);
  // "{=}" stands for a variable with the port's own name, so the port b matches "{b}". The literal
  // "x" in port c has no braces and did not match "{x}" above.
  EXPECT_EQ(widget.highlightPorts("{b}"), 1);
  EXPECT_TRUE(edits[1]->property("highlighted").toBool());
  EXPECT_EQ(widget.highlightPorts(""), 0);
}

TEST_F(NodeWidgetPorts, EditorsRelayTheirRequestsInWidgetCoordinates)
{
  NodeWidget widget(makeNode(makeModel("Move", BT::NodeType::ACTION, {{"first"}, {"second"}})));
  // Made when an editor first needs one, and shared by the node's editors.
  EXPECT_EQ(widget.findChild<QCompleter*>(), nullptr);
  widget.show();
  widget.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
  const auto edits = portEdits(widget);
  // The spy stores signal arguments as QVariant, which requires the pointer type to be known to
  // the meta-type system.
  qRegisterMetaType<QCompleter*>();
  QSignalSpy completer(&widget, &NodeWidget::showCompleter);
  QSignalSpy highlight(&widget, &NodeWidget::highlightPortsRequested);

  QTest::keyClicks(edits[1], "abc");
  // Three keys lead to one request, so the completer is not asked for again with each letter.
  ASSERT_EQ(completer.count(), 1);
  auto* shared = completer.at(0).at(0).value<QCompleter*>();
  EXPECT_NE(shared, nullptr);
  EXPECT_EQ(shared, edits[1]->completer());
  const QRect rect = completer.at(0).at(1).toRect();
  // The second editor is used because it lies below the top of the widget. A rectangle left in the
  // editor's own coordinates would start near zero and fail here.
  EXPECT_GE(rect.top(), edits[1]->mapTo(&widget, QPoint(0, 0)).y());
  edits[0]->setFocus();
  EXPECT_EQ(edits[0]->completer(), shared);

  QTest::mouseClick(edits[1], Qt::LeftButton);
  ASSERT_FALSE(highlight.isEmpty());
  EXPECT_EQ(highlight.last().at(0).toString(), "abc");
}

}  // namespace
