/*
 * Checks an editor widget from the outside: keys, clicks, focus changes and hovering go in as Qt
 * events, and the outcome is read from its text, signals, dynamic properties, palette and painted
 * pixels. The key and focus tests share a fixture that waits for an active window, since a widget
 * has no keyboard focus without one. The tooltip tests count live tooltip widgets in the whole
 * application, so pending deletions have to be carried out before a count that expects a closed
 * tooltip to be gone.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QEnterEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "stylesheet.h"
#include "widgets/port_edit.h"
#include "widgets/port_edit_error_tool_tip.h"

namespace
{

// The tests compare colours with the fields of this style, not with literal values, so they hold
// when the theme's colours change.
std::shared_ptr<const EmbeddedWidgetStyle> darkStyle()
{
  return std::make_shared<const EmbeddedWidgetStyle>(EmbeddedWidgetStyle::FromTheme(ThemeJsonText("dark", ":/resources")));
}

// Paints the widget into an image and reads a pixel in the middle column, four pixels above the
// bottom edge, where the background shows rather than letters. For a widget of 120 x 26 that is
// (60, 22).
QColor centreColour(QWidget& widget)
{
  return widget.grab().toImage().pixelColor(widget.width() / 2, widget.height() - 4);
}

// deleteLater() takes effect only when an event loop gets to it; this carries out the pending
// deletions of all objects at once.
void flushDeletes()
{
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// allWidgets() has no defined order and includes hidden widgets, so a tooltip that is closed but
// not yet deleted is still found.
QList<PortEditErrorToolTip*> openTooltips()
{
  QList<PortEditErrorToolTip*> found;
  for (QWidget* widget : QApplication::allWidgets())
  {
    if (auto* tip = qobject_cast<PortEditErrorToolTip*>(widget))
    {
      found << tip;
    }
  }
  return found;
}

// Sends the enter event directly, without moving the pointer, so the editor has handled it by the
// time this returns.
void hover(PortEdit& edit)
{
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), edit.mapToGlobal(QPointF(5, 5)));
  QCoreApplication::sendEvent(&edit, &enter);
}

struct InterpretedCase
{
  const char* port_name;
  const char* text;
  const char* interpreted;
};

class PortEditInterpreted : public ::testing::TestWithParam<InterpretedCase>
{
};

// With the port name "goal", "{=}" becomes "{goal}", also with blanks around it or a line break
// inside. Further text, as in "{=}x", prevents the expansion, and so does an empty port name.
TEST_P(PortEditInterpreted, ExpandsOnlyTheWholeShorthand)
{
  PortEdit edit;
  edit.setProperty("portName", QString::fromUtf8(GetParam().port_name));
  edit.setText(QString::fromUtf8(GetParam().text));
  EXPECT_EQ(edit.interpretedText(), QString::fromUtf8(GetParam().interpreted));
}

INSTANTIATE_TEST_SUITE_P(Cases, PortEditInterpreted,
                         ::testing::Values(InterpretedCase{"", "{=}", "{=}"},
                                           InterpretedCase{"goal", "{=}", "{goal}"},
                                           InterpretedCase{"goal", "  {=} \n", "{goal}"},
                                           InterpretedCase{"goal", "{=\n}", "{goal}"},
                                           InterpretedCase{"goal", "{=}x", "{=}x"},
                                           InterpretedCase{"goal", "{other}", "{other}"}));

class PortEditKeys : public ::testing::Test
{
protected:
  void SetUp() override
  {
    window.resize(300, 100);
    // The window owns the layout and the editor, so the fixture deletes neither.
    auto* layout = new QVBoxLayout(&window);
    edit = new PortEdit(&window);
    layout->addWidget(edit);
    window.show();
    window.activateWindow();
    // Without an active window setFocus() would not give the editor real focus, and the tests that
    // check hasFocus() would fail.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
  }

  QWidget window;
  PortEdit* edit = nullptr;
};

TEST_F(PortEditKeys, ShiftReturnBreaksTheLineWithoutEndingTheEdit)
{
  QSignalSpy finished(edit, &PortEdit::editingFinished);
  QTest::keyClicks(edit, "ab");
  QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(edit, "cd ");

  EXPECT_EQ(finished.count(), 0);
  EXPECT_TRUE(edit->isMultiLine());
  EXPECT_TRUE(edit->hasFocus());
  // The typed text is "ab", a break and "cd " with a blank at its end. Trimming drops only that
  // blank, while the single-line form also loses the break and joins the parts to "abcd".
  EXPECT_EQ(edit->trimmedText(), "ab\ncd");
  EXPECT_EQ(edit->singleLineText(), "abcd");

  // Return still ends the edit; the value keeps its line break.
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(edit->trimmedText(), "ab\ncd");
}

TEST_F(PortEditKeys, AValueShowsOnOneLineUnlessItHoldsABreak)
{
  // The form follows a new value at once only while no edit is running, so the focus SetUp() gave
  // has to go first.
  edit->clearFocus();
  edit->setText("one\ntwo");
  EXPECT_TRUE(edit->isMultiLine());
  edit->setText("one two");
  EXPECT_FALSE(edit->isMultiLine());

  // An edit keeps its form until it ends.
  edit->setText("one\ntwo");
  edit->setFocus();
  ASSERT_TRUE(edit->hasFocus());
  edit->setText("one");
  EXPECT_TRUE(edit->isMultiLine());
  QWidget other(&window);
  other.setFocusPolicy(Qt::StrongFocus);
  other.show();
  // Moving the focus ends the edit, and only then is the form chosen again from the text, which by
  // now is "one".
  other.setFocus();
  EXPECT_FALSE(edit->isMultiLine());
  EXPECT_EQ(edit->text(), "one");
}

TEST_F(PortEditKeys, ReturnEndsTheEditAndKeepsTheCursorBehindTheTrimmedValue)
{
  // The node widget answers the end of an edit by rewriting the value trimmed.
  QObject::connect(edit, &PortEdit::editingFinished, edit, [this] { edit->setText(edit->trimmedText()); });
  QSignalSpy finished(edit, &PortEdit::editingFinished);
  edit->setText("  abc  ");
  edit->end(false);

  QTest::keyClick(edit, Qt::Key_Return);

  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(edit->text(), "abc");
  // Before Return the cursor stood behind the last blank, at 7; the rewritten value has three
  // characters, so its end is 3.
  EXPECT_EQ(edit->cursorPosition(), 3);
}

TEST_F(PortEditKeys, CompletionOpensFromTheThirdCharacterOrOnCtrlE)
{
  QStringListModel values({"abcdef", "abzzz", "{goal}"});
  QCompleter completer(&values);
  edit->setCompleter(&completer);
  // The list is opened by this connection in answer to the signal, so the test can count requests
  // and check the visible list separately.
  QObject::connect(edit, &PortEdit::showCompleter, &completer, [&](QRect rect) { completer.complete(rect); });
  QSignalSpy shown(edit, &PortEdit::showCompleter);

  QTest::keyClicks(edit, "ab");
  EXPECT_EQ(shown.count(), 0);
  EXPECT_FALSE(completer.popup()->isVisible());

  QTest::keyClick(edit, Qt::Key_C);
  ASSERT_EQ(shown.count(), 1);
  EXPECT_EQ(completer.completionPrefix(), "abc");
  EXPECT_TRUE(completer.popup()->isVisible());

  // With the list open, Return and Tab belong to it: no end of edit, no text change.
  QSignalSpy finished(edit, &PortEdit::editingFinished);
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Tab})
  {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // The event goes straight to event() so that its accepted flag can be read afterwards; ignored
    // means that the editor left the key alone. The cast is needed because event() is public in
    // QObject but protected in QWidget.
    static_cast<QObject*>(edit)->event(&press);
    EXPECT_FALSE(press.isAccepted());
  }
  EXPECT_EQ(finished.count(), 0);
  EXPECT_EQ(edit->text(), "abc");
  EXPECT_TRUE(edit->hasFocus());

  // This leaves "ab", which is below the three characters that open the list, so the list closes.
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_FALSE(completer.popup()->isVisible());

  edit->clear();
  // Ctrl+E asks for the list even with no text, and the letter itself must not end up in the
  // editor.
  QTest::keyClick(edit, Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(shown.count(), 2);
  EXPECT_EQ(completer.completionPrefix(), "");
  EXPECT_EQ(edit->text(), "");
}

TEST_F(PortEditKeys, ChosenCompletionKeepsTheTypedLetters)
{
  QStringListModel values({"TargetPose"});
  QCompleter completer(&values);
  edit->setCompleter(&completer);
  QTest::keyClicks(edit, "tar");
  ASSERT_EQ(completer.completionPrefix(), "tar");

  edit->insertCompletion("TargetPose");
  // The typed "tar" stays in lower case and only the rest, "getPose", is added. The result has ten
  // characters, and the cursor goes behind them.
  EXPECT_EQ(edit->text(), "targetPose");
  EXPECT_EQ(edit->cursorPosition(), 10);

  // Another editor of the node took the shared completer: this one ignores it.
  PortEdit other(&window);
  other.setCompleter(&completer);
  edit->insertCompletion("TargetPose");
  EXPECT_EQ(edit->text(), "targetPose");
}

TEST_F(PortEditKeys, FocusAndClicksAreReported)
{
  QSignalSpy highlight(edit, &PortEdit::highlightPortsRequested);
  QSignalSpy select(edit, &PortEdit::selectNodeRequested);
  QSignalSpy finished(edit, &PortEdit::editingFinished);
  // The property follows the focus, which SetUp() has already given to the editor.
  EXPECT_TRUE(edit->property("isSelected").toBool());

  edit->setText("{a}");
  QTest::mouseClick(edit, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
  ASSERT_EQ(select.count(), 1);
  EXPECT_TRUE(select.at(0).at(0).toBool());
  ASSERT_FALSE(highlight.isEmpty());
  // Only the last request counts here, because the number of requests a click causes is not fixed.
  EXPECT_EQ(highlight.last().at(0).toString(), "{a}");

  PortEdit other(&window);
  other.show();
  other.setFocus();
  EXPECT_FALSE(edit->property("isSelected").toBool());
  // Losing the focus sends an empty entry, which takes the highlighting away again.
  EXPECT_EQ(highlight.last().at(0).toString(), "");
  EXPECT_EQ(finished.count(), 1);
}

TEST(PortEdit, HighlightsOnlyBracedReferencesToTheEntry)
{
  struct Case
  {
    const char* text;
    const char* port_name;
    bool highlighted;
  };
  // "{=}" on port "a" stands for "{a}" and so matches. A bare "a" is no reference, and "{ab}"
  // shows that the whole entry must be equal, not just its start.
  const Case cases[] = {{"{a}", "x", true}, {"{=}", "a", true}, {"a", "x", false}, {"{ab}", "x", false}};
  // Widgets can be neither copied nor moved, so the vector holds pointers to them.
  std::vector<std::unique_ptr<PortEdit>> edits;
  for (const Case& c : cases)
  {
    auto& edit = edits.emplace_back(std::make_unique<PortEdit>());
    edit->setText(c.text);
    edit->setProperty("portName", c.port_name);
    EXPECT_EQ(edit->highlight("{a}"), c.highlighted) << c.text;
    EXPECT_EQ(edit->property("highlighted").toBool(), c.highlighted) << c.text;
  }
  // An empty entry matches nothing and clears the mark left by the loop.
  EXPECT_FALSE(edits.front()->highlight(""));
  EXPECT_FALSE(edits.front()->property("highlighted").toBool());
}

TEST(PortEdit, ErrorRecordsMarkTheEditor)
{
  const auto style = darkStyle();
  PortEdit edit;
  edit.setEmbeddedStyle(style);
  const auto text = [&edit] { return edit.palette().color(QPalette::Text); };

  // An empty message leaves no record: no mark, no tooltip text and the normal colour.
  edit.setError(PortError::AUTOCONNECTION_TYPE_MISMATCH, "");
  EXPECT_FALSE(edit.property("hasInvalidValue").toBool());
  EXPECT_EQ(edit.errorsAsToolTipText(), "");
  EXPECT_EQ(text(), style->port_line.text);

  edit.setError(PortError::VALUE_VALIDATION, "bad value");
  // Setting the same error again must not repeat its text in the tooltip.
  edit.setError(PortError::VALUE_VALIDATION, "bad value");
  EXPECT_EQ(text(), style->port_line_invalid.text);
  EXPECT_TRUE(edit.property("hasInvalidValue").toBool());
  EXPECT_EQ(edit.errorsAsToolTipText(), "bad value");

  edit.setError(PortError::AUTOCONNECTION_TYPE_MISMATCH, "types differ");
  const QString both = edit.errorsAsToolTipText();
  // The order of the two messages is left open, only the blank line between them is fixed.
  EXPECT_TRUE(both == "bad value\n\ntypes differ" || both == "types differ\n\nbad value") << both.toStdString();

  // One error is still recorded, so the invalid marking stays until that one is reset too.
  edit.resetError(PortError::VALUE_VALIDATION);
  EXPECT_EQ(edit.errorsAsToolTipText(), "types differ");
  EXPECT_TRUE(edit.property("hasInvalidValue").toBool());
  EXPECT_EQ(text(), style->port_line_invalid.text);
  edit.resetError(PortError::AUTOCONNECTION_TYPE_MISMATCH);
  EXPECT_EQ(text(), style->port_line.text);
}

TEST(PortEdit, AnInvalidValueIsMarkedWhateverElseHolds)
{
  const auto style = darkStyle();
  PortEdit edit;
  edit.setEmbeddedStyle(style);
  edit.resize(120, 26);
  edit.setText("{goal}");
  const QColor normal = centreColour(edit);
  EXPECT_EQ(normal, style->port_line.background);

  edit.setError(PortError::VALUE_VALIDATION, "bad value");
  // Selection and highlighting are added on top of the error to show that the invalid colours win
  // over both.
  edit.setProperty("isSelected", true);
  edit.highlight("{goal}");
  edit.refreshStyle();
  EXPECT_EQ(edit.palette().color(QPalette::Text), style->port_line_invalid.text);
  EXPECT_EQ(centreColour(edit), style->port_line_invalid.background);

  edit.resetError(PortError::VALUE_VALIDATION);
  // Both states were kept beneath the error: once it is gone, the text colour comes from the focus
  // style and the background from the highlight style.
  EXPECT_EQ(edit.palette().color(QPalette::Text), style->port_line_focus.text);
  EXPECT_EQ(centreColour(edit), style->port_line_highlight.background);
}

class PortEditTooltip : public ::testing::Test
{
protected:
  void SetUp() override
  {
    window.resize(300, 200);
    auto* layout = new QVBoxLayout(&window);
    edit = new PortEdit(&window);
    other = new PortEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    edit->setError(PortError::VALUE_VALIDATION, "bad value");
    edit->setError(PortError::AUTOCONNECTION_TYPE_MISMATCH, "types differ");
  }
  // Deletions still pending are carried out here, so that they do not count in the next test.
  void TearDown() override { flushDeletes(); }

  QWidget window;
  PortEdit* edit = nullptr;
  PortEdit* other = nullptr;
};

TEST_F(PortEditTooltip, HoverOpensOneTooltipBelowTheEditorWithBothErrors)
{
  hover(*edit);
  QTest::mouseMove(edit, QPoint(10, 8));
  hover(*edit);

  const auto tips = openTooltips();
  ASSERT_EQ(tips.size(), 1);
  EXPECT_EQ(tips.front()->text(), edit->errorsAsToolTipText());
  EXPECT_TRUE(tips.front()->text().contains("bad value"));
  EXPECT_TRUE(tips.front()->text().contains("\n\n"));
  // The tooltip's top left corner sits at the editor's bottom left corner, in screen coordinates.
  EXPECT_EQ(tips.front()->pos(), edit->mapToGlobal(QPoint(0, edit->height())));
  EXPECT_TRUE(tips.front()->isVisible());

  // Input aimed at the editor itself keeps it.
  QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  flushDeletes();
  EXPECT_EQ(openTooltips().size(), 1);

  // An editor without errors opens none.
  hover(*other);
  EXPECT_EQ(openTooltips().size(), 1);
}

TEST_F(PortEditTooltip, AnyInputElsewhereOrLeavingClosesIt)
{
  // Each closer starts from a newly opened tooltip, because the loop hovers again before it runs
  // one.
  const std::vector<std::function<void()>> closers = {
      [&] { QTest::mouseClick(other, Qt::LeftButton); },
      [&] { QTest::keyClick(other, Qt::Key_A); },
      [&] {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(edit, &leave);
      },
  };
  for (std::size_t i = 0; i < closers.size(); ++i)
  {
    hover(*edit);
    ASSERT_EQ(openTooltips().size(), 1) << i;
    closers[i]();
    flushDeletes();
    EXPECT_TRUE(openTooltips().isEmpty()) << i;
  }
}

TEST_F(PortEditTooltip, NewErrorTextShowsAtTheNextHover)
{
  hover(*edit);
  edit->resetError(PortError::AUTOCONNECTION_TYPE_MISMATCH);
  edit->setError(PortError::VALUE_VALIDATION, "worse value");
  hover(*edit);
  const auto tips = openTooltips();
  // Deletions are not flushed between the two hovers, so the tooltip with the old text is still
  // alive beside the new one. Their order is undefined, hence the check of both below.
  ASSERT_EQ(tips.size(), 2);
  EXPECT_TRUE(tips[0]->text() == "worse value" || tips[1]->text() == "worse value");
}

TEST_F(PortEditTooltip, EditorDeletedFirstTakesItsTooltipAlong)
{
  hover(*edit);
  // The QPointer turns null once the tooltip is deleted; value(0) yields null for an empty list,
  // which the next line catches.
  QPointer<PortEditErrorToolTip> tip = openTooltips().value(0);
  ASSERT_NE(tip, nullptr);

  // Deleting a child also removes it from its window, so the window will not delete it a second
  // time.
  delete edit;
  edit = nullptr;
  // Events the tooltip still filters before it is gone must not reach the deleted editor.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(other, &leave);
  QTest::keyClick(other, Qt::Key_A);
  flushDeletes();
  EXPECT_EQ(tip, nullptr);
}

}  // namespace
