#include <marionex/event_injector.h>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace marionex;

// Runs on a real X server (Xvfb), where a window becomes active only once the server has said so.
namespace
{

QLineEdit* editIn(QWidget& window, int x)
{
  auto* layout = new QVBoxLayout(&window);
  auto* edit = new QLineEdit(&window);
  layout->addWidget(edit);
  window.setGeometry(x, 20, 300, 80);
  window.show();
  return edit;
}

}  // namespace

TEST(InjectorFocus, BringsTheWindowForwardAndFocusesTheField)
{
  QWidget left;
  QWidget right;
  QLineEdit* leftEdit = editIn(left, 20);
  QLineEdit* rightEdit = editIn(right, 400);
  EventInjector injector;

  // Asked at once after show, then each round moves the focus to the window that is not active.
  for (int round = 0; round < 20; ++round)
  {
    QLineEdit* edit = round % 2 == 0 ? leftEdit : rightEdit;
    const EventInjector::Result result = injector.setFocus(edit);
    ASSERT_TRUE(result.success) << "round " << round << ": " << result.error.toStdString();
    ASSERT_TRUE(edit->window()->isActiveWindow()) << "round " << round;
  }

  rightEdit->setEnabled(false);
  EXPECT_EQ(injector.setFocus(rightEdit).error, "Failed to set focus on widget");
  EXPECT_TRUE(right.isActiveWindow()) << "the window still came forward";
}
