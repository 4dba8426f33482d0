/*
 * Checks that the message box helpers, when running headless, log title and text at a fitting
 * level and return the default button without opening a window. One parameterised test covers the
 * four kinds of box through a shared function pointer type; further tests cover escaping, default
 * arguments and the choice of parent.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>

#include "message_capture.h"
#include "utils/message_box.h"

namespace
{

using Box = QMessageBox::StandardButton (*)(QWidget*, const QString&, const QString&,
                                            QMessageBox::StandardButtons, QMessageBox::StandardButton);

struct HeadlessCase
{
  const char* name;
  Box box;
  QtMsgType level;
};

// gtest finds this overload by argument type and prints the case's name instead of its raw bytes.
void PrintTo(const HeadlessCase& c, std::ostream* os)
{
  *os << c.name;
}

class HeadlessMessage : public ::testing::TestWithParam<HeadlessCase>
{
};

TEST_P(HeadlessMessage, LogsTitleAndTextAndAnswersTheDefaultButton)
{
  const HeadlessCase& c = GetParam();
  MessageCapture capture;
  // No is the default although Yes is offered too, so the answer must come from the default
  // argument.
  const auto answer = c.box(nullptr, "A", "B", QMessageBox::Yes | QMessageBox::No, QMessageBox::No);

  EXPECT_EQ(answer, QMessageBox::No);
  ASSERT_EQ(capture.messages().size(), 1);
  EXPECT_EQ(capture.messages()[0].type, c.level);
  EXPECT_EQ(capture.messages()[0].text, R"([headless] "A" : "B")");
  // With no widget of its own in this test, an empty list means that no box was even created.
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(AllBoxes, HeadlessMessage,
                         ::testing::Values(HeadlessCase{"Warning", &ShowWarning, QtWarningMsg},
                                           HeadlessCase{"Question", &ShowQuestion, QtWarningMsg},
                                           HeadlessCase{"Critical", &ShowCritical, QtCriticalMsg},
                                           HeadlessCase{"Information", &ShowInformation, QtInfoMsg}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeadlessMessageText, QuotesAndEscapesLikeTheDebugStream)
{
  MessageCapture capture;
  EXPECT_EQ(ShowQuestion(nullptr, R"(Save "tree")", "C:\\trees\nnew", QMessageBox::Yes | QMessageBox::No,
                         QMessageBox::Yes),
            QMessageBox::Yes);
  ASSERT_EQ(capture.messages().size(), 1);
  // In this raw string the backslashes are literal: a quote is logged as backslash and quote, a
  // backslash is doubled, and a line break becomes backslash and n, which keeps the message on one
  // line.
  EXPECT_EQ(capture.messages()[0].text, R"([headless] "Save \"tree\"" : "C:\\trees\nnew")");
}

TEST(MessageBoxParent, TheMainWindowOnceThereIsOne)
{
  QWidget given;
  EXPECT_EQ(MessageBoxParent(&given), &given);
  // The plain widget above is top-level too, but only a main window serves as a fallback parent.
  EXPECT_EQ(MessageBoxParent(nullptr), nullptr);
  // Before it is shown, as while the command line's file opens.
  QMainWindow window;
  // A second main window that has a parent, which must not be chosen in place of the real one.
  QMainWindow preview(&window, Qt::Window);
  QWidget tool;
  EXPECT_EQ(MessageBoxParent(nullptr), &window);
  EXPECT_EQ(MessageBoxParent(&given), &given);
}

TEST(HeadlessMessageText, DefaultArgumentsAnswerOk)
{
  MessageCapture capture;
  EXPECT_EQ(ShowInformation(nullptr, "Done", "Saved"), QMessageBox::Ok);
}

}  // namespace
