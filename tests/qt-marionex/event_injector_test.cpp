/*
 * Checks EventInjector against real widgets: which events a key, click, drag or hover produces, in
 * what order and at which position. An EventRecorder watches the application while the injector
 * acts, and the tests compare its log and the state of the widgets. Some effects must be there
 * when the injector returns, such as a drop; others arrive later through the event loop, such as a
 * context menu, and the tests wait for those. Further cases cover widgets inside a graphics scene
 * and windows that cannot become active.
 */
#include "drag_widgets.h"
#include "event_recorder.h"

#include <marionex/event_injector.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace marionex;

namespace
{

// A shown window with two line edits. The window owns the edits and the layout, so the raw
// pointers stay valid for the whole test.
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
  // The code is that of the capital letter; without Shift the text that arrives is the small one.
  EXPECT_TRUE(injector_.keyClick(first_, static_cast<Qt::Key>(0x0416), Qt::NoModifier).success);  // Cyrillic Zhe
  EXPECT_TRUE(injector_.keyClick(first_, Qt::Key_Menu, Qt::NoModifier).success);
  const QList<EventRecorder::Seen> presses = recorder.of(QEvent::KeyPress);
  // Three presses: F5 sent as a separate press and release, then the two clicks. Only the letter
  // changes the text of the edit.
  ASSERT_EQ(presses.size(), 3);
  EXPECT_EQ(presses[0].key, Qt::Key_F5);
  EXPECT_EQ(presses[1].text, QString::fromUtf8("ж"));
  EXPECT_EQ(presses[2].key, Qt::Key_Menu);
  EXPECT_EQ(recorder.of(QEvent::KeyRelease).size(), 3);
  EXPECT_EQ(first_->text(), QString::fromUtf8("ж"));

  const EventInjector::Result unknown = injector_.keyClick(first_, Qt::Key_unknown, Qt::NoModifier);
  EXPECT_FALSE(unknown.success);
  EXPECT_EQ(unknown.error, "Unknown key");
  // The sequence starts with a valid A, yet nothing may be sent: all its keys are checked before
  // the first one goes out. The count of 3 below proves it.
  EXPECT_FALSE(injector_.shortcut(first_, QKeySequence(Qt::Key_A, Qt::Key_unknown)).success);
  EXPECT_EQ(recorder.of(QEvent::KeyPress).size(), 3) << "a sequence with an unknown key sends nothing";
}

TEST_F(InjectorTest, DragChecksTheSourceBeforeTheDestination)
{
  EventRecorder recorder;
  // Source and destination are both unusable in the first call, so its error shows which one is
  // checked first. The second call has a good source and reaches the destination check.
  second_->setEnabled(false);
  EXPECT_EQ(injector_.drag(second_, QPoint(), nullptr, QPoint()).error, "Target widget is not enabled");
  const EventInjector::Result noDestination = injector_.drag(first_, QPoint(), nullptr, QPoint());
  EXPECT_FALSE(noDestination.success);
  EXPECT_EQ(noDestination.error, "Target widget is null");
  // This recorder watches every widget, so neither failed drag pressed a button anywhere.
  EXPECT_TRUE(recorder.of(QEvent::MouseButtonPress).isEmpty());
}

TEST_F(InjectorTest, PressAndReleaseAtTheResolvedPosition)
{
  EventRecorder recorder(first_);
  // A null point stands for the middle of the widget, as the position check below shows. QPoint(0,
  // 0) equals QPoint(), so the top left corner cannot be asked for this way.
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

TEST_F(InjectorTest, ADoubleClickIsTheSequenceOfARealOne)
{
  EventRecorder recorder(first_);
  ASSERT_TRUE(injector_.doubleClick(first_, QPoint(5, 6)).success);
  // The second press arrives as a DblClick event in place of a second press, as Qt delivers it to
  // a widget.
  EXPECT_EQ(recorder.types(), (QList<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                                   QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}));
  for (const EventRecorder::Seen& seen : recorder.of(QEvent::MouseButtonDblClick))
  {
    EXPECT_EQ(seen.localPos, QPoint(5, 6));
    EXPECT_EQ(seen.button, Qt::LeftButton);
  }
}

TEST_F(InjectorTest, AKeyWithShiftCarriesTheUpperCaseText)
{
  EventRecorder recorder(first_);
  ASSERT_TRUE(injector_.keyClick(first_, Qt::Key_A, Qt::ShiftModifier).success);
  ASSERT_TRUE(injector_.keyClick(first_, Qt::Key_B, Qt::NoModifier).success);
  ASSERT_TRUE(injector_.keyClick(first_, static_cast<Qt::Key>(0x0416), Qt::ShiftModifier).success);  // Cyrillic Zhe
  QStringList texts;
  for (const EventRecorder::Seen& seen : recorder.of(QEvent::KeyPress))
  {
    // Holding Shift may arrive as a key press of its own, which carries none of the text compared
    // here.
    if (seen.key != Qt::Key_Shift)
    {
      texts.append(seen.text);
    }
  }
  EXPECT_EQ(texts, (QStringList{"A", "b", QString::fromUtf8("Ж")}));
  EXPECT_EQ(first_->text(), QString::fromUtf8("AbЖ"));
}

// Opens a menu, modally as the program's widgets do, when asked for a context menu.
class MenuOwner : public QWidget
{
public:
  QList<QPoint> asked;

protected:
  void contextMenuEvent(QContextMenuEvent* event) override
  {
    asked.append(event->pos());
    QMenu menu;
    menu.addAction("Item");
    // Blocks in the menu's own event loop until something closes the menu.
    menu.exec(event->globalPos());
  }
};

TEST(InjectorRightClick, AsksForTheContextMenuOnceTheCallerHasItsAnswer)
{
  MenuOwner window;
  window.resize(200, 100);
  window.show();
  EventInjector injector;
  EventRecorder recorder(&window);
  // The menu runs its own loop: whoever finds it open closes it.
  QString opened;
  // Timers also fire inside the menu's loop, so this one can close the menu while
  // contextMenuEvent() is still blocked in exec().
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&opened] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
    {
      opened = menu->actions().value(0)->text();
      menu->close();
    }
  });
  closer.start(10);

  ASSERT_TRUE(injector.rightClick(&window, QPoint(20, 30)).success);
  // At this point the press and release have been delivered and the context menu request is still
  // waiting for the event loop.
  EXPECT_EQ(recorder.types(), (QList<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease}));
  EXPECT_TRUE(window.asked.isEmpty()) << "a menu run at once would hold the caller until it closes";

  // Waiting runs the event loop, which delivers the request. The menu opens in a nested loop, the
  // timer stores its text and closes it, and then the wait can end.
  EXPECT_TRUE(QTest::qWaitFor([&opened] { return !opened.isEmpty(); }));
  EXPECT_EQ(opened, "Item");
  EXPECT_EQ(window.asked, (QList<QPoint>{QPoint(20, 30)}));
  // Exactly one request: a second one from the same click would open the menu again.
  ASSERT_EQ(recorder.of(QEvent::ContextMenu).size(), 1);
  EXPECT_EQ(recorder.of(QEvent::ContextMenu).first().globalPos, window.mapToGlobal(QPoint(20, 30)));
}

TEST(InjectorDrag, EndsOnlyOnceItsDropIsDelivered)
{
  DragWindow drag;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&drag.window));
  EventInjector injector;

  ASSERT_TRUE(injector.drag(drag.source, QPoint(), drag.target, QPoint()).success);
  // Checked without waiting, since the drop must have reached the target before drag() returns.
  // The release on the source may come later and is waited for.
  EXPECT_EQ(drag.target->dropped, QStringList{"payload"});
  EXPECT_TRUE(QTest::qWaitFor([&drag] { return drag.source->releases == 1; })) << "the button came up on the source";

  // A drag that nothing takes ends without a drop.
  drag.target->setAcceptDrops(false);
  // The drag itself still succeeds; the list keeps the one entry from the first drag.
  ASSERT_TRUE(injector.drag(drag.source, QPoint(), drag.target, QPoint()).success);
  EXPECT_EQ(drag.target->dropped, QStringList{"payload"});
}

// A widget shown in a graphics scene as a node shows its own: the widget's proxy sits on an item
// that takes the presses the widget lets pass, in a zoomed view away from the screen's corner.
struct WidgetInScene
{
  // Takes a widget without a parent: the proxy takes it over, and the scene deletes it with the
  // item. The node's corner lies at (110, 60) in the scene, 100 + 10 and 50 + 10, and the view
  // magnifies by 1.5. A point (3, 4) in a widget is thus 4.5 by 6 view pixels from its corner, so
  // an injector that left out the zoom would miss.
  explicit WidgetInScene(QWidget* node)
  {
    auto* item = scene.addRect(0, 0, 400, 100);
    item->setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable);
    item->setPos(100, 50);
    auto* proxy = new QGraphicsProxyWidget(item);
    proxy->setWidget(node);
    proxy->setPos(10, 10);
    view.setGeometry(150, 120, 700, 300);
    view.scale(1.5, 1.5);
    view.show();
  }

  // Declared before the view, so that it is destroyed after the view that shows it.
  QGraphicsScene scene;
  QGraphicsView view{&scene};
};

// Two line edits side by side, as a node shows its ports.
TEST(InjectorHover, AWidgetInAGraphicsSceneIsReachedThroughItsView)
{
  auto* node = new QWidget;
  auto* layout = new QHBoxLayout(node);
  auto* left = new QLineEdit;
  auto* right = new QLineEdit;
  layout->addWidget(left);
  layout->addWidget(right);
  WidgetInScene shown(node);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.view));
  EventInjector injector;

  ASSERT_TRUE(injector.hover(right, QPoint()).success);
  // The hover state changes when the events have gone from the view through the scene to the
  // widget, so it is waited for.
  EXPECT_TRUE(QTest::qWaitFor([right] { return right->underMouse(); }));
  EXPECT_FALSE(left->underMouse());
  ASSERT_TRUE(injector.hover(left, QPoint(3, 4)).success);
  EXPECT_TRUE(QTest::qWaitFor([left] { return left->underMouse(); }));
  // Moving to the left edit must also take the hover state from the right one.
  EXPECT_FALSE(right->underMouse());
}

// Counts the left presses that reach it and lets them pass, as a node's widget tells a double
// click from two presses in quick succession.
class PressCounter : public QWidget
{
public:
  QList<QPoint> presses;

protected:
  void mousePressEvent(QMouseEvent* event) override
  {
    // QWidget's default handler for a double click calls mousePressEvent() with the DblClick
    // event. Without this check such an event would count as a press.
    if (event->type() == QEvent::MouseButtonPress)
    {
      presses.append(event->position().toPoint());
    }
    // The base class ignores the event, which lets it travel on to the item below the proxy.
    QWidget::mousePressEvent(event);
  }
};

TEST(InjectorDoubleClick, AWidgetInAGraphicsSceneSeesTwoPressesAsFromAUser)
{
  auto* node = new PressCounter;
  auto* layout = new QVBoxLayout(node);
  // A plain QWidget ignores presses, so they climb to the node, which sees them in its own
  // coordinates. The minimum size makes sure that (7, 9) lies inside the section.
  auto* section = new QWidget;
  section->setMinimumSize(120, 40);
  layout->addWidget(new QLineEdit);
  layout->addWidget(section);
  WidgetInScene shown(node);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.view));
  EventInjector injector;

  ASSERT_TRUE(injector.doubleClick(section, QPoint(7, 9)).success);
  const QPoint expected = section->mapTo(node, QPoint(7, 9));
  // Two events of type MouseButtonPress at one point, unlike the widget outside a scene above,
  // which gets a DblClick for the second.
  EXPECT_EQ(node->presses, (QList<QPoint>{expected, expected}));
}

// A window that takes no focus, or one behind a modal dialog, cannot become active: input to
// it goes on at once rather than waiting for the activation each time.
TEST(InjectorActivation, AWindowThatCannotBecomeActiveIsNotWaitedFor)
{
  // The first round refuses focus through a window flag, the second is blocked by an application
  // modal dialog.
  for (const bool modal : {false, true})
  {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.setWindowFlag(Qt::WindowDoesNotAcceptFocus, !modal);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Active instead: a window of its own, or the modal dialog.
    QDialog other;
    other.setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&other] { return other.isActiveWindow(); }));
    // Precondition for the timing below: an active window would need no activation and the test
    // would show nothing.
    ASSERT_FALSE(window.isActiveWindow());
    EventInjector injector;

    QElapsedTimer elapsed;
    elapsed.start();
    for (int i = 0; i < 3; ++i)
    {
      ASSERT_TRUE(injector.keyClick(edit, Qt::Key_A, Qt::NoModifier).success);
    }
    EXPECT_EQ(edit->text(), "aaa") << modal;
    // The limit covers three keys together, so a wait repeated for each key would add up.
    EXPECT_LT(elapsed.elapsed(), 1000) << modal << ": no wait for each key";
  }
}

// Another window takes the activation back whenever the watched one gets it.
class ActivationThief : public QObject
{
public:
  ActivationThief(QWidget* watched, QWidget* thief) : thief_(thief) { watched->installEventFilter(this); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (event->type() == QEvent::WindowActivate)
    {
      thief_->activateWindow();
    }
    // The activation still reaches the watched window; it is taken back, not swallowed.
    return QObject::eventFilter(watched, event);
  }

private:
  QWidget* thief_;
};

// A window system may ignore every request to activate a window (X without a window manager,
// after a modal dialog closed): the first input waits for the activation, the next does not.
TEST(InjectorActivation, AnActivationThatNeverCameIsNotWaitedForAgain)
{
  QWidget window;
  auto* edit = new QLineEdit(&window);
  window.show();
  QWidget thief;
  thief.show();
  thief.activateWindow();
  // The thief must be active before the filter is installed, so that the window starts out
  // inactive.
  ASSERT_TRUE(QTest::qWaitFor([&thief] { return thief.isActiveWindow(); }));
  const ActivationThief stealing(&window, &thief);
  EventInjector injector;

  QElapsedTimer elapsed;
  elapsed.start();
  for (int i = 0; i < 3; ++i)
  {
    ASSERT_TRUE(injector.keyClick(edit, Qt::Key_A, Qt::NoModifier).success);
  }
  EXPECT_EQ(edit->text(), "aaa");
  // The bound leaves room for a single wait for the activation, and the text above shows that the
  // keys arrived all the same.
  EXPECT_LT(elapsed.elapsed(), 4000) << "one wait, not one for each key";
  EXPECT_FALSE(window.isActiveWindow());
}
