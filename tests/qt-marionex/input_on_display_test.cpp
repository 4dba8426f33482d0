#include "drag_widgets.h"

#include <marionex/event_injector.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace marionex;

// Runs on a real X server (Xvfb), where a drag runs in the window system's loop and a window
// becomes active only once the server has said so.
namespace
{

// A window with a line edit and a shortcut of its own, counting how often it fires.
struct ShortcutWindow
{
  explicit ShortcutWindow(int x)
  {
    auto* layout = new QVBoxLayout(&window);
    edit = new QLineEdit(&window);
    layout->addWidget(edit);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), &window);
    QObject::connect(shortcut, &QShortcut::activated, [this] { ++fired; });
    window.setGeometry(x, 20, 300, 80);
    window.show();
  }

  QWidget window;
  QLineEdit* edit;
  int fired = 0;
};

}  // namespace

TEST(InputOnDisplay, KeysAndClicksBringTheirWindowForwardFirst)
{
  ShortcutWindow left(20);
  ShortcutWindow right(400);
  EventInjector injector;

  // Asked at once after show, then each round goes to the window that is not active.
  for (int round = 0; round < 10; ++round)
  {
    ShortcutWindow& aimed = round % 2 == 0 ? left : right;
    const int before = aimed.fired;
    ASSERT_TRUE(injector.keyClick(aimed.edit, Qt::Key_K, Qt::ControlModifier).success);
    EXPECT_EQ(aimed.fired, before + 1) << "round " << round << ": the window's shortcut took the key";
    ShortcutWindow& other = round % 2 == 0 ? right : left;
    ASSERT_TRUE(injector.click(other.edit, Qt::LeftButton, QPoint(), Qt::NoModifier).success);
    EXPECT_TRUE(other.window.isActiveWindow()) << "round " << round << ": before the click arrives";
  }
}

TEST(InputOnDisplay, ADragEndsOnlyOnceItsDropIsDelivered)
{
  DragWindow drag;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&drag.window));
  // A drag left waiting for a release is cancelled, as Escape does it for a user.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&drag] { QTest::keyClick(drag.source, Qt::Key_Escape); });
  watchdog.start(5000);
  EventInjector injector;

  ASSERT_TRUE(injector.drag(drag.source, QPoint(), drag.target, QPoint()).success);
  EXPECT_TRUE(watchdog.isActive()) << "the drag waited for a release of its own";
  EXPECT_EQ(drag.target->dropped, QStringList{"payload"});
  EXPECT_TRUE(QTest::qWaitFor([&drag] { return drag.source->releases == 1; })) << "the button came up on the source";
}

// While a modal dialog is open the windows behind it cannot become active, and after it closes
// the window system may not activate them again: input goes on at once either way.
TEST(InputOnDisplay, InputDoesNotWaitForAnActivationThatCannotCome)
{
  ShortcutWindow window(20);
  EventInjector injector;
  ASSERT_TRUE(injector.keyClick(window.edit, Qt::Key_K, Qt::ControlModifier).success);
  ASSERT_TRUE(window.window.isActiveWindow());
  QDialog dialog;
  dialog.setGeometry(400, 20, 200, 80);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitFor([&dialog] { return dialog.isActiveWindow() && QApplication::activeModalWidget(); }));

  QElapsedTimer elapsed;
  elapsed.start();
  for (int i = 0; i < 3; ++i)
  {
    ASSERT_TRUE(injector.keyClick(window.edit, Qt::Key_A, Qt::NoModifier).success);
  }
  EXPECT_EQ(window.edit->text(), "aaa") << "the keys still reach the widget";
  EXPECT_LT(elapsed.elapsed(), 1000) << "no wait for each key";
}
