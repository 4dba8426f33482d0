/*
 * Checks the menu helpers in headless mode, where RunMenu() takes preset answers instead of
 * waiting for a click, while OpenMenu() just shows the menu and returns.
 */
#include <QAction>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "message_capture.h"
#include "utils/menu_runner.h"

namespace
{
class HeadlessMenu : public ::testing::Test
{
protected:
  // Preset answers are kept outside the fixture, so unused ones would answer a menu in a later
  // test.
  void TearDown() override { ClearMenuAnswers(); }
};

TEST_F(HeadlessMenu, PresetEntryIsTriggeredOthersNever)
{
  QMenu menu;
  QAction* edit = menu.addAction("Edit...");
  menu.addSeparator();
  QAction* remove = menu.addAction("Remove");
  QSignalSpy edits(edit, &QAction::triggered);
  QSignalSpy removals(remove, &QAction::triggered);
  PresetMenuAnswer("Remove");
  PresetMenuAnswer("Not there");

  MessageCapture capture;
  // The three runs meet a matching preset, one that fits no entry, and none at all; only the first
  // triggers something, but each logs a line.
  EXPECT_EQ(RunMenu(menu, QPoint(10, 10)), remove);
  EXPECT_EQ(RunMenu(menu, QPoint(10, 10)), nullptr);
  EXPECT_EQ(RunMenu(menu, QPoint(10, 10)), nullptr);
  EXPECT_EQ(removals.size(), 1);
  EXPECT_TRUE(edits.isEmpty());
  EXPECT_FALSE(menu.isVisible());
  ASSERT_EQ(capture.messages().size(), 3);
  EXPECT_TRUE(capture.messages()[0].text.startsWith("[headless]"));
}

TEST_F(HeadlessMenu, OpenedMenuIsShownWithoutWaiting)
{
  QMenu menu;
  menu.addAction("Pick");
  OpenMenu(menu, QPoint(20, 20));
  EXPECT_TRUE(menu.isVisible());
  menu.close();
}
}  // namespace
