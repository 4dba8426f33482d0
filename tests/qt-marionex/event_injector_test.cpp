#include "event_recorder.h"

#include <marionex/event_injector.h>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace marionex;

namespace
{

class InjectorTest : public ::testing::Test
{
protected:
  InjectorTest()
  {
    auto* layout = new QVBoxLayout(&window_);
    first_ = new QLineEdit(&window_);
    second_ = new QLineEdit(&window_);
    layout->addWidget(first_);
    layout->addWidget(second_);
    window_.show();
  }

  QWidget window_;
  QLineEdit* first_;
  QLineEdit* second_;
  EventInjector injector_;
};

}  // namespace

TEST_F(InjectorTest, EmptyInputStillSucceeds)
{
  EventRecorder recorder(second_);
  EXPECT_TRUE(injector_.type(second_, QString()).success);
  EXPECT_TRUE(recorder.of(QEvent::KeyPress).isEmpty());
  EXPECT_TRUE(injector_.shortcut(second_, QKeySequence()).success);
  EXPECT_TRUE(recorder.of(QEvent::KeyPress).isEmpty());
  EXPECT_TRUE(injector_.clearFocus().success);
  EXPECT_TRUE(injector_.clearFocus().success) << "nothing focused is no failure";
}

TEST_F(InjectorTest, KeysThatNeedNoCharacterTableStillArrive)
{
  EventRecorder recorder(first_);
  EXPECT_TRUE(injector_.keyPress(first_, Qt::Key_F5, Qt::NoModifier).success);
  EXPECT_TRUE(injector_.keyRelease(first_, Qt::Key_F5, Qt::NoModifier).success);
  EXPECT_TRUE(injector_.keyClick(first_, static_cast<Qt::Key>(0x0416), Qt::NoModifier).success);  // Cyrillic Zhe
  EXPECT_TRUE(injector_.keyClick(first_, Qt::Key_Menu, Qt::NoModifier).success);
  const QList<EventRecorder::Seen> presses = recorder.of(QEvent::KeyPress);
  ASSERT_EQ(presses.size(), 3);
  EXPECT_EQ(presses[0].key, Qt::Key_F5);
  EXPECT_EQ(presses[1].text, QString::fromUtf8("ж"));
  EXPECT_EQ(presses[2].key, Qt::Key_Menu);
  EXPECT_EQ(recorder.of(QEvent::KeyRelease).size(), 3);
  EXPECT_EQ(first_->text(), QString::fromUtf8("ж"));

  const EventInjector::Result unknown = injector_.keyClick(first_, Qt::Key_unknown, Qt::NoModifier);
  EXPECT_FALSE(unknown.success);
  EXPECT_EQ(unknown.error, "Unknown key");
  EXPECT_FALSE(injector_.shortcut(first_, QKeySequence(Qt::Key_A, Qt::Key_unknown)).success);
  EXPECT_EQ(recorder.of(QEvent::KeyPress).size(), 3) << "a sequence with an unknown key sends nothing";
}

TEST_F(InjectorTest, DragChecksTheSourceBeforeTheDestination)
{
  EventRecorder recorder;
  second_->setEnabled(false);
  EXPECT_EQ(injector_.drag(second_, QPoint(), nullptr, QPoint()).error, "Target widget is not enabled");
  const EventInjector::Result noDestination = injector_.drag(first_, QPoint(), nullptr, QPoint());
  EXPECT_FALSE(noDestination.success);
  EXPECT_EQ(noDestination.error, "Target widget is null");
  EXPECT_TRUE(recorder.of(QEvent::MouseButtonPress).isEmpty());
}

TEST_F(InjectorTest, PressAndReleaseAtTheResolvedPosition)
{
  EventRecorder recorder(first_);
  EXPECT_TRUE(injector_.press(first_, Qt::LeftButton, QPoint()).success);
  EXPECT_TRUE(injector_.move(first_, QPoint(3, 4)).success);
  EXPECT_TRUE(injector_.release(first_, Qt::LeftButton, QPoint(3, 4)).success);
  ASSERT_EQ(recorder.of(QEvent::MouseButtonPress).size(), 1);
  EXPECT_EQ(recorder.of(QEvent::MouseButtonPress).first().globalPos,
            first_->mapToGlobal(QPoint(first_->width() / 2, first_->height() / 2)));
  ASSERT_EQ(recorder.of(QEvent::MouseMove).size(), 1) << "a move while the button is held is an event";
  EXPECT_EQ(recorder.of(QEvent::MouseButtonRelease).first().globalPos, first_->mapToGlobal(QPoint(3, 4)));
  EXPECT_EQ(injector_.press(nullptr, Qt::LeftButton, QPoint()).error, "Target widget is null");
}
