#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "widgets/port_edit.h"

// Runs on a real X server (Xvfb): the window system decides the activation here.
namespace
{

class PortEditFocus : public ::testing::Test
{
protected:
  void SetUp() override
  {
    auto* layout = new QVBoxLayout(&window);
    edit = new PortEdit(&window);
    layout->addWidget(edit);
    window.setGeometry(20, 20, 300, 80);
    other.setGeometry(400, 20, 200, 80);
    other.show();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    activate(window);
    edit->setFocus();
    QTest::qWait(20);
    ASSERT_TRUE(edit->hasFocus());
  }

  static void activate(QWidget& target)
  {
    target.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&target));
  }

  QWidget window;
  QWidget other;
  PortEdit* edit = nullptr;
};

TEST_F(PortEditFocus, LosingTheWindowEndsTheEdit)
{
  QSignalSpy finished(edit, &PortEdit::editingFinished);
  activate(other);
  EXPECT_EQ(finished.count(), 1);
  EXPECT_FALSE(edit->property("isSelected").toBool());
}

TEST_F(PortEditFocus, ATooltipTakingTheActivationDoesNotEndTheEdit)
{
  edit->setError(PortError::VALUE_VALIDATION, "bad value");
  QSignalSpy finished(edit, &PortEdit::editingFinished);

  // The tooltip opens and, in the same turn, the window loses the activation (as when the
  // window manager hands it to the tooltip).
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), edit->mapToGlobal(QPointF(5, 5)));
  QCoreApplication::sendEvent(edit, &enter);
  QApplication::setActiveWindow(&other);
  EXPECT_EQ(finished.count(), 0);

  QTest::qWait(50);
  EXPECT_EQ(finished.count(), 0);
  EXPECT_TRUE(edit->property("isSelected").toBool());
  EXPECT_EQ(window.focusWidget(), edit);

  QApplication::setActiveWindow(&window);
  EXPECT_TRUE(edit->hasFocus());
  // Once the restore is over, a real loss of the window ends the edit again.
  QApplication::setActiveWindow(&other);
  EXPECT_EQ(finished.count(), 1);
}

}  // namespace
