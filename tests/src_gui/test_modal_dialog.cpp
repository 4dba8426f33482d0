/*
 * Checks that RunModalDialog(), when headless, answers from a queue of preset callbacks, finishes
 * the dialog with their result and logs it, all without showing the dialog.
 */
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "message_capture.h"
#include "utils/modal_dialog.h"

namespace
{
class HeadlessDialog : public ::testing::Test
{
protected:
  // Drops unused callbacks, which may hold pointers to widgets of a finished test.
  void TearDown() override { ClearModalDialogAnswers(); }
};

TEST_F(HeadlessDialog, PresetAnswersInOrderThenRejects)
{
  QDialog dialog;
  dialog.setWindowTitle("Ask");
  auto* field = new QLineEdit(&dialog);
  QSignalSpy finished(&dialog, &QDialog::finished);
  // The callback runs before the dialog is finished, so it can fill in fields as a user would.
  PresetModalDialogAnswer([field](QDialog&) {
    field->setText("filled in");
    return int(QDialog::Accepted);
  });
  PresetModalDialogAnswer([](QDialog&) { return int(QDialog::Rejected); });

  MessageCapture capture;
  EXPECT_EQ(RunModalDialog(dialog), QDialog::Accepted);
  EXPECT_EQ(field->text(), "filled in");
  EXPECT_EQ(RunModalDialog(dialog), QDialog::Rejected);
  // Both presets are used up by now, and a dialog without an answer is rejected.
  EXPECT_EQ(RunModalDialog(dialog), QDialog::Rejected);
  // Closed through done(), as a click would close it, and never shown.
  EXPECT_EQ(finished.size(), 3);
  EXPECT_FALSE(dialog.isVisible());
  ASSERT_EQ(capture.messages().size(), 3);
  EXPECT_EQ(capture.messages()[0].text, R"([headless] "Ask" : accepted)");
  EXPECT_EQ(capture.messages()[2].text, R"([headless] "Ask" : rejected)");
}
}  // namespace
