/*
 * Sends input commands through a CommandExecutor to live widgets, then compares both the JSON
 * answer and the effect: signals, widget contents or recorded events. A click and a non-blocking
 * key are answered before their input is delivered, so those tests must call settle() before
 * looking for the effect; the other commands are checked right after they return. The drag and
 * set_value tests build their own windows, since they depend on exact positions or on many widget
 * kinds.
 */
#include "command_test_helpers.h"
#include "event_recorder.h"

#include <marionex/error_codes.h>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace marionex;

namespace
{

// One shown window holding a button, a line edit and a text editor, all named.
class InputTest : public ::testing::Test
{
protected:
  // The window is shown here because pointer commands refuse invisible targets. It is not waited
  // for, so a test that needs an active window must do that itself.
  InputTest()
  {
    window_.setObjectName("window");
    auto* layout = new QVBoxLayout(&window_);
    button_ = new QPushButton("Press", &window_);
    button_->setObjectName("button");
    edit_ = new QLineEdit(&window_);
    edit_->setObjectName("edit");
    editor_ = new QPlainTextEdit(&window_);
    editor_->setObjectName("editor");
    layout->addWidget(button_);
    layout->addWidget(edit_);
    layout->addWidget(editor_);
    window_.show();
  }

  // Runs the event loop for 100 ms so that deferred input can arrive. It is a fixed wait, not a
  // wait for a condition, because some tests must also see that nothing happens.
  static void settle() { QTest::qWait(100); }

  QWidget window_;
  QPushButton* button_;
  QLineEdit* edit_;
  QPlainTextEdit* editor_;
  CommandExecutor executor_;
};

// Takes every mouse event it gets, so none is passed on to its window as well.
class MouseCatcher : public QWidget
{
public:
  using QWidget::QWidget;

protected:
  // QWidget's own handlers ignore mouse events, and Qt then offers them to the parent. The drag
  // test compares exact lists of events, so a second delivery would upset it.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
  void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
};

}  // namespace

TEST_F(InputTest, ClickIsScheduledAndReachesTheButtonLater)
{
  QSignalSpy clicked(button_, &QPushButton::clicked);
  const QJsonObject answer = run(executor_, "click", {{"target", "@name:button"}});
  EXPECT_TRUE(answer.value("clicked").toBool());
  EXPECT_EQ(answer.value("target_geometry").toObject().value("width").toInt(), button_->width());
  EXPECT_EQ(clicked.count(), 0) << "the click arrives after the answer";
  settle();
  EXPECT_EQ(clicked.count(), 1);

  // The corner (0, 0) means the centre; an unknown button word is the left button.
  run(executor_, "click", {{"target", "@name:button"}, {"pos", QJsonObject{{"x", 0}, {"y", 0}}}});
  run(executor_, "click", {{"target", "@name:button"}, {"button", "Right"}});
  settle();
  // One click from before plus these two. "Right" with a capital is not recognised, so it clicks
  // with the left button: button words are case-sensitive.
  EXPECT_EQ(clicked.count(), 3);

  // Created after the earlier clicks have been delivered, so that the single press it holds is the
  // right click.
  EventRecorder recorder(button_);
  run(executor_, "click", {{"target", "@name:button"}, {"button", "right"}});
  settle();
  EXPECT_EQ(clicked.count(), 3) << "a right click is a pointer event, not a programmatic click";
  ASSERT_EQ(recorder.of(QEvent::MouseButtonPress).size(), 1);
  EXPECT_EQ(recorder.of(QEvent::MouseButtonPress).first().button, Qt::RightButton);
}

TEST_F(InputTest, AWidgetDestroyedBeforeItsDeferredInputIsLeftAlone)
{
  auto* doomed = new QLineEdit(&window_);
  doomed->setObjectName("doomed");
  // A child added to a window that is already shown stays hidden until it is shown itself, and
  // click would refuse it.
  doomed->show();
  EXPECT_TRUE(run(executor_, "click", {{"target", "@name:doomed"}}).value("clicked").toBool());
  EXPECT_TRUE(run(executor_, "key", {{"target", "@name:doomed"}, {"key", "a"}, {"blocking", false}}).value("async").toBool());
  // The click and the key are both still pending here. Input that held on to a plain pointer would
  // touch freed memory during settle(), so getting past it is the real check.
  delete doomed;
  settle();
  SUCCEED() << "nothing reached the destroyed widget";
}

TEST_F(InputTest, TargetsMustBeVisibleAndEnabled)
{
  // The button is visible but disabled and the editor enabled but hidden, so each target breaks
  // one condition and its message shows which check refused it.
  button_->setEnabled(false);
  editor_->hide();
  for (const char* command : {"click", "double_click", "right_click", "hover", "scroll"})
  {
    EXPECT_EQ(errorMessage(run(executor_, command, {{"target", "@name:button"}})), "Target widget is not enabled") << command;
    const QJsonObject hidden = run(executor_, command, {{"target", "@name:editor"}});
    EXPECT_EQ(errorCode(hidden), errors::InvocationFailed) << command;
    EXPECT_EQ(errorMessage(hidden), "Target widget is not visible") << command;
    EXPECT_EQ(errorMessage(run(executor_, command, {})), "Missing 'target' parameter") << command;
  }
  EXPECT_EQ(errorMessage(run(executor_, "focus", {{"target", "@name:editor"}})), "Target widget is not visible");
  // focus has no message for a disabled target: it tries, and reports that the focus could not be
  // set.
  EXPECT_EQ(errorMessage(run(executor_, "focus", {{"target", "@name:button"}})), "Failed to set focus on widget");
}

TEST_F(InputTest, TypeSendsEveryCharacterWithoutEndingTheProgram)
{
  // Line feed, accented and Cyrillic letters and an emoji lie outside Qt Test's character table.
  const QString text = QString::fromUtf8("aB é\nж\u00e5😀");
  // The multi-line editor is used because it keeps the line feed. The emoji takes two UTF-16 units
  // in a QString, so the comparison also shows that the pair arrives whole.
  EXPECT_TRUE(run(executor_, "type", {{"target", "@name:editor"}, {"text", text}}).value("typed").toBool());
  EXPECT_EQ(editor_->toPlainText(), text);

  EventRecorder recorder(edit_);
  run(executor_, "type", {{"target", "@name:edit"}, {"text", "aB"}});
  const QList<EventRecorder::Seen> presses = recorder.of(QEvent::KeyPress);
  ASSERT_EQ(presses.size(), 2);
  EXPECT_EQ(presses[0].key, Qt::Key_A);
  EXPECT_EQ(presses[0].text, "a");
  EXPECT_EQ(presses[1].key, Qt::Key_B);
  // The capital comes from the event's text, not from a Shift modifier: key B is sent with the
  // text "B".
  EXPECT_EQ(presses[1].modifiers, Qt::NoModifier);
  EXPECT_EQ(edit_->text(), "aB");
}

TEST_F(InputTest, TypeChecksItsTargetBeforeItsTextAndCanClearFirst)
{
  // Both parameters are missing here, and the error is about the target. The codes differ as well:
  // a missing target is ElementNotFound, a missing text is InvalidParams.
  EXPECT_EQ(errorCode(run(executor_, "type")), errors::ElementNotFound);
  EXPECT_EQ(errorMessage(run(executor_, "type")), "Missing 'target' parameter");
  const QJsonObject noText = run(executor_, "type", {{"target", "@name:edit"}});
  EXPECT_EQ(errorCode(noText), errors::InvalidParams);
  EXPECT_EQ(errorMessage(noText), "Missing 'text' parameter");

  edit_->setText("old text");
  run(executor_, "type", {{"target", "@name:edit"}, {"text", "new"}, {"clear_first", true}});
  // Without clear_first the typed text would join the old one, as setText() leaves the cursor at
  // the end.
  EXPECT_EQ(edit_->text(), "new");
}

TEST_F(InputTest, KeyNamesLettersAndModifiers)
{
  QSignalSpy returned(edit_, &QLineEdit::returnPressed);
  EXPECT_TRUE(run(executor_, "key", {{"target", "@name:edit"}, {"key", "Enter"}}).value("key_pressed").toBool());
  EXPECT_EQ(returned.count(), 1) << "Enter is the Return key";

  // Unlike type, key takes "A" as the name of a key and not as text, so without Shift it enters
  // "a". The field is not cleared in between, and the expected text grows with each call.
  run(executor_, "key", {{"target", "@name:edit"}, {"key", "A"}});
  run(executor_, "key", {{"target", "@name:edit"}, {"key", QString::fromUtf8("ж")}});
  EXPECT_EQ(edit_->text(), QString::fromUtf8("aж")) << "a letter key carries its lower-case text";
  run(executor_, "key", {{"target", "@name:edit"}, {"key", "a"}, {"modifiers", QJsonArray{"shift"}}});
  EXPECT_EQ(edit_->text(), QString::fromUtf8("aжA")) << "with Shift, its upper-case text";

  // Key names are case-sensitive: "enter" fails although "Enter" worked above.
  for (const char* unknown : {"enter", "F5", "Up", "Hyper"})
  {
    const QJsonObject answer = run(executor_, "key", {{"target", "@name:edit"}, {"key", unknown}});
    EXPECT_EQ(errorCode(answer), errors::InvalidParams) << unknown;
    EXPECT_EQ(errorMessage(answer), QString("Unknown key name '%1'").arg(unknown));
  }
  EXPECT_EQ(errorMessage(run(executor_, "key", {{"target", "@name:edit"}})), "Missing 'key' parameter");

  EventRecorder recorder(edit_);
  // Modifiers are looser than key names: their case does not matter, and the unknown "hyper" is
  // dropped without an error.
  run(executor_, "key", {{"target", "@name:edit"}, {"key", "a"}, {"modifiers", QJsonArray{"Ctrl", "SHIFT", "hyper"}}});
  const QList<EventRecorder::Seen> presses = recorder.of(QEvent::KeyPress);
  ASSERT_FALSE(presses.isEmpty());
  // Modifier keys may send presses of their own first, so the letter is looked for in the last
  // press.
  EXPECT_EQ(presses.last().key, Qt::Key_A);
  EXPECT_EQ(presses.last().modifiers, Qt::ControlModifier | Qt::ShiftModifier);
}

TEST_F(InputTest, NonBlockingKeyIsSentLaterWithoutChecks)
{
  // A disabled target is not refused here: the answer reports success at once, and the press still
  // arrives once the event loop runs.
  edit_->setEnabled(false);
  EventRecorder recorder(edit_);
  const QJsonObject answer = run(executor_, "key", {{"target", "@name:edit"}, {"key", "x"}, {"blocking", false}});
  EXPECT_EQ(answer, (QJsonObject{{"key_pressed", true}, {"async", true}}));
  EXPECT_TRUE(recorder.of(QEvent::KeyPress).isEmpty());
  settle();
  ASSERT_EQ(recorder.of(QEvent::KeyPress).size(), 1);
  EXPECT_EQ(recorder.of(QEvent::KeyPress).first().key, Qt::Key_X);
}

TEST_F(InputTest, KeySequenceSendsOneClickPerCombination)
{
  EventRecorder recorder(edit_);
  const QJsonObject answer = run(executor_, "key_sequence", {{"target", "@name:edit"}, {"sequence", "Ctrl+S, Ctrl+Q"}});
  EXPECT_EQ(answer, (QJsonObject{{"key_sequence_sent", true}, {"sequence", "Ctrl+S, Ctrl+Q"}}));
  QList<int> keys;
  for (const EventRecorder::Seen& seen : recorder.of(QEvent::KeyPress))
  {
    // The Ctrl key can show up as a press of its own. Leaving it out makes the list hold one entry
    // per combination.
    if (seen.key != Qt::Key_Control)
    {
      keys.append(seen.key);
      EXPECT_EQ(seen.modifiers, Qt::ControlModifier);
    }
  }
  EXPECT_EQ(keys, (QList<int>{Qt::Key_S, Qt::Key_Q}));

  EXPECT_EQ(errorCode(run(executor_, "key_sequence", {{"target", "@name:edit"}, {"sequence", "Ctrl+Nonsense"}})),
            errors::InvalidParams);
  EXPECT_EQ(errorMessage(run(executor_, "key_sequence", {{"target", "@name:edit"}})), "Missing 'sequence' parameter");
}

TEST_F(InputTest, ScrollSendsOneWheelEventEvenWithoutDeltas)
{
  EventRecorder recorder(editor_);
  EXPECT_TRUE(run(executor_, "scroll", {{"target", "@name:editor"}}).value("scrolled").toBool());
  run(executor_, "scroll", {{"target", "@name:editor"}, {"delta_y", -120}});
  const QList<EventRecorder::Seen> wheels = recorder.of(QEvent::Wheel);
  ASSERT_EQ(wheels.size(), 2);
  // Missing deltas count as zero, and the event is sent all the same instead of being dropped.
  EXPECT_EQ(wheels[0].angleDelta, QPoint(0, 0));
  EXPECT_EQ(wheels[1].angleDelta, QPoint(0, -120));
}

TEST_F(InputTest, FocusAndHover)
{
  // hasFocus() is true only inside the active window, so activation has to be complete before
  // focus is tested.
  window_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  EXPECT_TRUE(run(executor_, "focus", {{"target", "@name:edit"}}).value("focused").toBool());
  EXPECT_TRUE(edit_->hasFocus());
  EXPECT_TRUE(run(executor_, "hover", {{"target", "@name:button"}}).value("hovered").toBool());
  EXPECT_TRUE(run(executor_, "double_click", {{"target", "@name:edit"}}).value("double_clicked").toBool());
  EXPECT_TRUE(run(executor_, "right_click", {{"target", "@name:edit"}}).value("right_clicked").toBool());
}

TEST(DragCommand, MovesAlongTheLineInTenSteps)
{
  QWidget window;
  window.setObjectName("pad");
  window.setGeometry(0, 0, 400, 100);
  auto* source = new MouseCatcher(&window);
  source->setObjectName("source");
  source->setGeometry(99, 49, 3, 3);  // centre at (100, 50)
  auto* destination = new MouseCatcher(&window);
  destination->setObjectName("destination");
  destination->setGeometry(114, 49, 3, 3);  // centre at (115, 50)
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Recorded positions are global. Subtracting the window's origin makes the expected numbers
  // independent of where the window was placed.
  const QPoint origin = window.mapToGlobal(QPoint(0, 0));
  CommandExecutor executor;

  EventRecorder recorder;
  EXPECT_TRUE(run(executor, "drag", {{"from", "@name:source"}, {"to", "@name:destination"}}).value("dragged").toBool());
  QList<int> xs;
  for (const EventRecorder::Seen& move : recorder.of(QEvent::MouseMove))
  {
    xs.append(move.globalPos.x() - origin.x());
    // This holds for the last moves too, although x 115 lies over the destination, which spans
    // 114..116.
    EXPECT_EQ(move.receiver, source) << "the widget that took the press holds the pointer";
  }
  // The way from 100 to 115 is cut into ten steps of 1.5, with fractions dropped: 101.5 gives 101,
  // 103 stays, 104.5 gives 104. The start itself is not sent as a move, and the last step lands
  // exactly on the destination's centre.
  EXPECT_EQ(xs, (QList<int>{101, 103, 104, 106, 107, 109, 110, 112, 113, 115}));
  ASSERT_EQ(recorder.of(QEvent::MouseButtonPress).size(), 1);
  EXPECT_EQ(recorder.of(QEvent::MouseButtonPress).first().receiver, source);
  ASSERT_EQ(recorder.of(QEvent::MouseButtonRelease).size(), 1);
  EXPECT_EQ(recorder.of(QEvent::MouseButtonRelease).first().receiver, source);
  EXPECT_EQ(recorder.of(QEvent::MouseButtonRelease).first().globalPos.x() - origin.x(), 115);
}

TEST(DragCommand, ReportsWhichEndDidNotResolve)
{
  QWidget window;
  auto* source = new QWidget(&window);
  source->setObjectName("source");
  window.show();
  CommandExecutor executor;
  EventRecorder recorder;

  const QJsonObject noSource = run(executor, "drag", {{"from", "@name:nothing"}, {"to", "@name:source"}});
  EXPECT_EQ(errorCode(noSource), errors::ElementNotFound);
  EXPECT_EQ(errorMessage(noSource), "From: No widget with objectName 'nothing'");
  // The prefix names the end that failed; the rest is the general lookup message, which says
  // 'target' even though the parameter is called "to".
  EXPECT_EQ(errorMessage(run(executor, "drag", {{"from", "@name:source"}})), "To: Missing 'target' parameter");
  // Both ends are resolved before any button goes down, so a failed drag leaves no press without a
  // release.
  EXPECT_TRUE(recorder.of(QEvent::MouseButtonPress).isEmpty());
}

TEST(SetValueCommand, WritesThroughEachWidgetKindsSetter)
{
  QWidget form;
  form.setObjectName("form");
  auto* check = new QCheckBox(&form);
  auto* combo = new QComboBox(&form);
  combo->addItems({"zero", "one", "two"});
  auto* spin = new QSpinBox(&form);
  spin->setRange(-10, 10);
  spin->setValue(5);
  auto* doubleSpin = new QDoubleSpinBox(&form);
  auto* edit = new QLineEdit("text", &form);
  edit->setEnabled(false);  // hidden and disabled widgets are set too
  auto* date = new QDateTimeEdit(QDateTime(QDate(2020, 1, 1), QTime(8, 0)), &form);
  auto* label = new QLabel(&form);
  auto* list = new QListWidget(&form);
  list->addItems({"a", "b", "c", "d", "e"});
  auto* tree = new QTreeWidget(&form);
  auto* top = new QTreeWidgetItem(tree, QStringList{"top"});
  new QTreeWidgetItem(top, QStringList{"leaf"});
  auto* table = new QTableWidget(3, 2, &form);
  // The table's only item. The remaining cells have none, which matters for the searches and
  // selections below.
  table->setItem(2, 1, new QTableWidgetItem("cell"));
  auto* calendar = new QCalendarWidget(&form);
  auto* plain = new QPushButton(&form);
  const QList<std::pair<QWidget*, QString>> named{
      {check, "check"}, {combo, "combo"}, {spin, "spin"},   {doubleSpin, "double"}, {edit, "edit"},
      {date, "date"},   {label, "label"}, {list, "list"},   {tree, "tree"},         {table, "table"},
      {calendar, "calendar"}, {plain, "plain"}};
  for (const auto& [widget, name] : named)
  {
    widget->setObjectName(name);
  }
  CommandExecutor executor;
  auto set = [&executor](const QString& name, const QJsonValue& value) {
    QJsonObject params{{"target", "@name:" + name}};
    // Passing Undefined leaves "value" out of the parameters, which is how a missing value is
    // tested.
    if (!value.isUndefined())
    {
      params.insert("value", value);
    }
    return run(executor, "set_value", params);
  };

  EXPECT_EQ(set("check", true), (QJsonObject{{"value_set", true}}));
  EXPECT_TRUE(check->isChecked());
  set("check", 1);
  EXPECT_FALSE(check->isChecked()) << "only the JSON boolean true checks";
  set("check", true);
  set("check", "true");
  // The box was checked again just before, so this shows that the text "true" actively clears it
  // and is not merely ignored.
  EXPECT_FALSE(check->isChecked());

  set("combo", 2);
  EXPECT_EQ(combo->currentIndex(), 2);
  set("combo", "one");
  EXPECT_EQ(combo->currentIndex(), 1);
  set("combo", "2");
  // A number picks by index and a text by item text, so "2" is searched for as a text and does not
  // select index 2.
  EXPECT_EQ(combo->currentIndex(), 1) << "a text with no such item changes nothing";

  set("spin", QJsonValue::Undefined);
  // A missing value is written as 0, replacing the 5 set above. The range -10..10 includes 0, so
  // no clamping hides this.
  EXPECT_EQ(spin->value(), 0);
  set("spin", 7);
  set("spin", 2.5);
  // The 7 set first makes the change visible: 2.5 is neither rounded to 2 nor refused, it is
  // written as 0.
  EXPECT_EQ(spin->value(), 0) << "a fraction is no whole number";
  set("double", 2.5);
  EXPECT_DOUBLE_EQ(doubleSpin->value(), 2.5);

  set("edit", 12);
  // A number is not turned into text for a line edit; it clears the field. The label below
  // differs: there 3.5 becomes "3.5".
  EXPECT_EQ(edit->text(), "");
  set("edit", "typed");
  EXPECT_EQ(edit->text(), "typed");

  // A well-formed date that does not exist: February 2024 has 29 days.
  const QJsonObject badDate = set("date", "2024-02-30");
  EXPECT_EQ(errorCode(badDate), errors::InvalidParams);
  EXPECT_EQ(errorMessage(badDate), "Invalid date/time format. Use ISO format (YYYY-MM-DD, HH:MM:SS, or YYYY-MM-DDTHH:MM:SS)");
  set("date", "12:30:00");
  // A time alone replaces the time and keeps the date that was already there.
  EXPECT_EQ(date->dateTime(), QDateTime(QDate(2020, 1, 1), QTime(12, 30)));
  set("date", "2024-03-01");
  EXPECT_EQ(date->date(), QDate(2024, 3, 1));

  set("label", 3.5);
  EXPECT_EQ(label->text(), "3.5");

  // The five items have rows 0..4, so these are the first values outside at either end; -1 does
  // not serve to clear the selection.
  for (const int row : {5, -1})
  {
    EXPECT_EQ(errorMessage(set("list", row)), "Item not found in list") << row;
  }
  set("list", 4);
  EXPECT_EQ(list->currentRow(), 4);
  set("list", "b");
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_EQ(errorMessage(set("list", "z")), "Item not found in list");

  set("tree", "leaf");
  // The leaf is a child of "top", so the search goes below the top-level items.
  EXPECT_EQ(tree->currentItem()->text(0), "leaf");
  EXPECT_EQ(errorMessage(set("tree", "none")), "Item not found in tree");
  // A tree takes no row number; any number ends in the general message for unsupported widgets,
  // not in "Item not found in tree".
  EXPECT_EQ(errorMessage(set("tree", 1)), "Widget type does not support set_value");

  const QString tableMessage = R"(Invalid value for table. Use {"row": n, "column": m} or {"text": "value"})";
  // The table has 3 rows, so row 9 is out of range, and no "text" is given to fall back on. The
  // bare string on the next line fails as well, although such a cell exists: the value must be an
  // object.
  EXPECT_EQ(errorMessage(set("table", QJsonObject{{"row", 9}, {"column", 0}})), tableMessage);
  EXPECT_EQ(errorMessage(set("table", "cell")), tableMessage);
  set("table", QJsonObject{{"row", 9}, {"column", 0}, {"text", "cell"}});
  // Row 9 is still out of range, but this time the text is searched for and finds the item at row
  // 2, column 1.
  EXPECT_EQ(table->currentRow(), 2);
  EXPECT_EQ(table->currentColumn(), 1);
  set("table", QJsonObject{{"row", 0}, {"column", 1}});
  // Coordinates work for a cell without an item: (0, 1) was never filled.
  EXPECT_EQ(table->currentRow(), 0);

  EXPECT_EQ(errorMessage(set("calendar", "2024-13-01")), "Invalid date format. Use ISO format (YYYY-MM-DD)");
  set("calendar", "2024-05-06");
  EXPECT_EQ(calendar->selectedDate(), QDate(2024, 5, 6));

  const QJsonObject unsupported = set("plain", true);
  // An unsupported widget kind is InvocationFailed, while a value that cannot be read, such as the
  // bad date above, is InvalidParams.
  EXPECT_EQ(errorCode(unsupported), errors::InvocationFailed);
  EXPECT_EQ(errorMessage(unsupported), "Widget type does not support set_value");
}
