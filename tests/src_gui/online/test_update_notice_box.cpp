/*
 * Opens the update notice as a modal box, ticks its check box and accepts it, then checks the
 * returned answer, the title and the parent window.
 */
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "online/update_notice_box.h"

namespace
{
TEST(UpdateNoticeBox, ShowsTheProgramsTitleOverTheMainWindow)
{
  QWidget window;
  window.show();
  QString title;
  const QWidget* parent = nullptr;
  // Queued beforehand because the call below blocks until the box closes; the box's own event loop
  // runs this function.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    parent = box->parentWidget();
    box->checkBox()->setChecked(true);
    box->accept();
  });

  EXPECT_TRUE(vantu::AskToHideUpdateNotice(&window, "<p>A new version</p>"));
  EXPECT_EQ(title, "Vantu2");
  EXPECT_EQ(parent, &window);
}
}  // namespace
