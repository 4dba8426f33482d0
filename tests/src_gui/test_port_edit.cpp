#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QEnterEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "widgets/port_edit.h"
#include "widgets/port_edit_error_tool_tip.h"

namespace
{

// Counts re-polishes of the widgets it styles.
class CountingStyle : public QProxyStyle
{
public:
  using QProxyStyle::polish;
  void polish(QWidget* widget) override
  {
    ++polishes;
    QProxyStyle::polish(widget);
  }
  int polishes = 0;
};

void flushDeletes()
{
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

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

TEST_P(PortEditInterpreted, ExpandsOnlyTheWholeShorthand)
{
  PortEdit edit;
  edit.setProperty("portName", QString::fromUtf8(GetParam().port_name));
  edit.setPlainText(QString::fromUtf8(GetParam().text));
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
    auto* layout = new QVBoxLayout(&window);
    edit = new PortEdit(&window);
    layout->addWidget(edit);
    window.show();
    window.activateWindow();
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
  EXPECT_EQ(edit->trimmedText(), "ab\ncd");
  EXPECT_EQ(edit->singleLineText(), "abcd");
}

TEST_F(PortEditKeys, ReturnEndsTheEditAndKeepsTheCursorBehindTheTrimmedValue)
{
  // The node widget answers the end of an edit by rewriting the value trimmed.
  QObject::connect(edit, &PortEdit::editingFinished, edit, [this] { edit->setPlainText(edit->trimmedText()); });
  QSignalSpy finished(edit, &PortEdit::editingFinished);
  edit->setPlainText("  abc  ");
  edit->moveCursor(QTextCursor::End);

  QTest::keyClick(edit, Qt::Key_Return);

  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(edit->toPlainText(), "abc");
  EXPECT_EQ(edit->textCursor().position(), 3);
}

TEST_F(PortEditKeys, CompletionOpensFromTheThirdCharacterOrOnCtrlE)
{
  QStringListModel values({"abcdef", "abzzz", "{goal}"});
  QCompleter completer(&values);
  edit->setCompleter(&completer);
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
    static_cast<QObject*>(edit)->event(&press);
    EXPECT_FALSE(press.isAccepted());
  }
  EXPECT_EQ(finished.count(), 0);
  EXPECT_EQ(edit->toPlainText(), "abc");
  EXPECT_TRUE(edit->hasFocus());

  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_FALSE(completer.popup()->isVisible());

  edit->clear();
  QTest::keyClick(edit, Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(shown.count(), 2);
  EXPECT_EQ(completer.completionPrefix(), "");
  EXPECT_EQ(edit->toPlainText(), "");
}

TEST_F(PortEditKeys, ChosenCompletionKeepsTheTypedLetters)
{
  QStringListModel values({"TargetPose"});
  QCompleter completer(&values);
  edit->setCompleter(&completer);
  QTest::keyClicks(edit, "tar");
  ASSERT_EQ(completer.completionPrefix(), "tar");

  edit->insertCompletion("TargetPose");
  EXPECT_EQ(edit->toPlainText(), "targetPose");
  EXPECT_EQ(edit->textCursor().position(), 10);

  // Another editor of the node took the shared completer: this one ignores it.
  PortEdit other(&window);
  other.setCompleter(&completer);
  edit->insertCompletion("TargetPose");
  EXPECT_EQ(edit->toPlainText(), "targetPose");
}

TEST_F(PortEditKeys, FocusAndClicksAreReported)
{
  QSignalSpy highlight(edit, &PortEdit::highlightPortsRequested);
  QSignalSpy select(edit, &PortEdit::selectNodeRequested);
  QSignalSpy finished(edit, &PortEdit::editingFinished);
  EXPECT_TRUE(edit->property("isSelected").toBool());

  edit->setPlainText("{a}");
  QTest::mouseClick(edit->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
  ASSERT_EQ(select.count(), 1);
  EXPECT_TRUE(select.at(0).at(0).toBool());
  ASSERT_FALSE(highlight.isEmpty());
  EXPECT_EQ(highlight.last().at(0).toString(), "{a}");

  PortEdit other(&window);
  other.show();
  other.setFocus();
  EXPECT_FALSE(edit->property("isSelected").toBool());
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
  const Case cases[] = {{"{a}", "x", true}, {"{=}", "a", true}, {"a", "x", false}, {"{ab}", "x", false}};
  std::vector<std::unique_ptr<PortEdit>> edits;
  for (const Case& c : cases)
  {
    auto& edit = edits.emplace_back(std::make_unique<PortEdit>());
    edit->setPlainText(c.text);
    edit->setProperty("portName", c.port_name);
    EXPECT_EQ(edit->highlight("{a}"), c.highlighted) << c.text;
    EXPECT_EQ(edit->property("highlighted").toBool(), c.highlighted) << c.text;
  }
  EXPECT_FALSE(edits.front()->highlight(""));
  EXPECT_FALSE(edits.front()->property("highlighted").toBool());
}

TEST(PortEdit, ErrorRecordsMarkTheEditorAndRepolishOnlyOnChange)
{
  PortEdit edit;
  CountingStyle style;
  edit.setStyle(&style);
  edit.ensurePolished();
  style.polishes = 0;

  edit.setError(PortError::AUTOCONNECTION_TYPE_MISMATCH, "");
  EXPECT_FALSE(edit.property("hasInvalidValue").toBool());
  EXPECT_EQ(edit.errorsAsToolTipText(), "");

  edit.setError(PortError::VALUE_VALIDATION, "bad value");
  edit.setError(PortError::VALUE_VALIDATION, "bad value");
  EXPECT_EQ(style.polishes, 2);
  EXPECT_TRUE(edit.property("hasInvalidValue").toBool());
  EXPECT_EQ(edit.errorsAsToolTipText(), "bad value");

  edit.setError(PortError::AUTOCONNECTION_TYPE_MISMATCH, "types differ");
  const QString both = edit.errorsAsToolTipText();
  EXPECT_TRUE(both == "bad value\n\ntypes differ" || both == "types differ\n\nbad value") << both.toStdString();

  edit.resetError(PortError::VALUE_VALIDATION);
  EXPECT_EQ(edit.errorsAsToolTipText(), "types differ");
  EXPECT_TRUE(edit.property("hasInvalidValue").toBool());
  const int polishes = style.polishes;
  edit.resetError(PortError::VALUE_VALIDATION);
  EXPECT_EQ(style.polishes, polishes);

  edit.setStyle(nullptr);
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
  void TearDown() override { flushDeletes(); }

  QWidget window;
  PortEdit* edit = nullptr;
  PortEdit* other = nullptr;
};

TEST_F(PortEditTooltip, HoverOpensOneTooltipBelowTheEditorWithBothErrors)
{
  hover(*edit);
  QTest::mouseMove(edit->viewport(), QPoint(10, 8));
  hover(*edit);

  const auto tips = openTooltips();
  ASSERT_EQ(tips.size(), 1);
  EXPECT_EQ(tips.front()->text(), edit->errorsAsToolTipText());
  EXPECT_TRUE(tips.front()->text().contains("bad value"));
  EXPECT_TRUE(tips.front()->text().contains("\n\n"));
  EXPECT_EQ(tips.front()->pos(), edit->mapToGlobal(QPoint(0, edit->height())));
  EXPECT_TRUE(tips.front()->isVisible());

  // Input aimed at the editor itself keeps it.
  QTest::mouseClick(edit->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  flushDeletes();
  EXPECT_EQ(openTooltips().size(), 1);

  // An editor without errors opens none.
  hover(*other);
  EXPECT_EQ(openTooltips().size(), 1);
}

TEST_F(PortEditTooltip, AnyInputElsewhereOrLeavingClosesIt)
{
  const std::vector<std::function<void()>> closers = {
      [&] { QTest::mouseClick(other->viewport(), Qt::LeftButton); },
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
  ASSERT_EQ(tips.size(), 2);
  EXPECT_TRUE(tips[0]->text() == "worse value" || tips[1]->text() == "worse value");
}

TEST_F(PortEditTooltip, EditorDeletedFirstTakesItsTooltipAlong)
{
  hover(*edit);
  QPointer<PortEditErrorToolTip> tip = openTooltips().value(0);
  ASSERT_NE(tip, nullptr);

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
