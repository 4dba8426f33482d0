/*
 * Drives a real MainWindow and checks which mode is current, what reaches QSettings and what the
 * widgets show. The tests find widgets by object name and add GuardedMode, a mode that can refuse
 * to be left and records the calls it gets, to see which switches ask the user. Each test starts
 * from cleared settings, because the window reads its start mode, format and port display from
 * them while it is constructed; a test that needs a stored value writes it before creating the
 * window. Where a GuardedMode is used, it is declared after the window and so is destroyed before
 * it.
 */
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

#include "data_controller.h"
#include "editor/editor_mode.h"
#include "mainwindow.h"
#include "monitor/monitor_mode.h"
#include "replay/log_replay_mode.h"
#include "view_controller.h"

namespace
{
// A mode whose user would refuse to leave it, and which records what the window asks of it.
class GuardedMode : public QObject, public ModeAbstract
{
public:
  // Both actions are Qt children of the mode and are deleted with it, so buttons and shortcuts
  // made from them must not outlive it.
  explicit GuardedMode(DataController* data)
    : ModeAbstract(data, nullptr)
    , panel(std::make_unique<QWidget>())
    , general(new QAction("Tool", this))
    , shortcut(new QAction("Shortcut", this))
  {
    // Starts disabled so that a test can first see the hidden button and then make it appear by
    // enabling the action.
    general->setEnabled(false);
  }

  QString name() const override { return "Guarded"; }
  QString iconPath() const override { return {}; }
  // Logs every question and then decides: with false the exit is forced and succeeds whatever the
  // user wants, with true userAgrees is the answer. A refused button click therefore leaves {true}
  // in the list, a forced switch {false}.
  bool canExit(bool ask_confirmation) override
  {
    asked.append(ask_confirmation);
    return !ask_confirmation || userAgrees;
  }
  QWidget* leftPanel() override { return panel.get(); }
  // Null stands for no welcome page, which makes the window go straight to its canvases.
  QWidget* welcomeWidget() override { return nullptr; }
  // Counting the calls, instead of setting a flag, lets a test notice a mode that is shown or
  // hidden twice.
  void prepareToShow() override { ++shown; }
  void prepareToHide() override { ++hidden; }
  // The action's text, "Tool", is also the object name under which the tests find the resulting
  // button. Top places it in the side bar.
  QList<ButtonAction> buttonActions() override { return {ButtonAction(ButtonAction::Top, {}, general, true)}; }
  QList<QAction*> shortcutActions() override { return {shortcut}; }
  void onConfigRequested(TreeID, BtGraphics::NodeId, vantu::NodeInstance::Ptr, BtGraphics::ClickedArea, int) override
  {
  }

  // The window's side stack takes this panel in as a Qt child while the mode still owns it. The
  // mode has to die first, so that the panel's destructor can detach it from the stack; in the
  // other order it would be deleted twice.
  std::unique_ptr<QWidget> panel;
  QAction* general;
  QAction* shortcut;
  // One entry per canExit() call, holding its argument, so the list shows both how often the mode
  // was asked and whether the user had a say.
  QList<bool> asked;
  // Refusing is the default; a test that wants to get out by asking sets this to true first.
  bool userAgrees = false;
  int shown = 0;
  int hidden = 0;
};

class MainWindowTest : public ::testing::Test
{
protected:
  // The default store outlives each window, so a mode or format stored by one test would otherwise
  // decide how the next window starts.
  void SetUp() override { QSettings().clear(); }

  // Searches the whole object tree below the window. It uses EXPECT because gtest's ASSERT macros
  // cannot be used in a function that returns a value; a wrong name is reported together with the
  // name itself.
  template <typename T>
  T* child(MainWindow& window, const char* name)
  {
    T* found = window.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  QToolButton* modeButton(MainWindow& window, const char* name) { return child<QToolButton>(window, name); }
};

TEST_F(MainWindowTest, FirstStartSelectsTheEditorWithHiddenMenuBarAndDefaultSplitter)
{
  MainWindow window;
  window.resize(1600, 800);
  window.show();
  EXPECT_EQ(window.currentModeName(), "Editor");
  EXPECT_EQ(window.windowTitle(), "Vantu2");
  EXPECT_EQ(window.objectName(), "mainWindow");
  EXPECT_FALSE(window.menuBar()->isVisible());
  EXPECT_FALSE(child<QToolButton>(window, "buttonZoom")->isVisible());
  EXPECT_FALSE(child<QPushButton>(window, "buttonReloadStyle")->isVisible());
  EXPECT_FALSE(child<QWidget>(window, "rightPanel")->isVisible());
  // The right panel is hidden, so the splitter shares its width out in the stored 300 : 900.
  const QList<int> sizes = child<QSplitter>(window, "leftSplitter")->sizes();
  // Stops the test before the sizes are indexed if the splitter does not have its three parts.
  ASSERT_EQ(sizes.size(), 3);
  // The ratio is compared with a tolerance because sizes are whole pixels: 400 and 1200 give
  // exactly 3.0, and 400 and 1190 give 2.975, which still passes.
  EXPECT_NEAR(sizes[1] / double(sizes[0]), 3.0, 0.05);
  EXPECT_EQ(sizes[2], 0);

  // The current mode is marked twice on its button, by a larger icon and by a green left border;
  // the other buttons keep the small icon and have no border.
  EXPECT_EQ(modeButton(window, "toolButtonEditMode")->iconSize(), QSize(34, 34));
  EXPECT_TRUE(modeButton(window, "toolButtonEditMode")->styleSheet().contains("border-left: 5px solid green"));
  EXPECT_EQ(modeButton(window, "toolButtonLogMode")->iconSize(), QSize(28, 28));
  EXPECT_FALSE(modeButton(window, "toolButtonLogMode")->styleSheet().contains("border-left"));

  // The hidden menu bar's shortcuts stay live through the window.
  QStringList shortcuts;
  for (QAction* action : window.actions())
  {
    shortcuts.append(action->shortcut().toString());
  }
  EXPECT_TRUE(shortcuts.contains("Ctrl+Q"));
  EXPECT_TRUE(shortcuts.contains("Ctrl+F"));
  EXPECT_TRUE(shortcuts.contains("Ctrl+H"));
}

TEST_F(MainWindowTest, CtrlQClosesTheWindowThoughTheMenuBarIsHidden)
{
  MainWindow window;
  window.show();
  window.activateWindow();
  // Shortcuts are delivered to the active window only, so the key press would prove nothing before
  // activation has happened.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindowTest, StoredModeIsSelectedWhenAddedAfterTheEditor)
{
  // Has to be stored before the window exists, since the constructor picks the start mode. The
  // value is the mode's display name, the same text currentModeName() returns.
  QSettings().setValue("APP::Mode", "Log Replay");
  MainWindow window;
  EXPECT_EQ(window.currentModeName(), "Log Replay");
  // The editor was shown first, so its models were loaded before the replay took over.
  EXPECT_FALSE(window.dataController().modelLibrary()->empty());
}

TEST_F(MainWindowTest, EachModeCarriesItsNameIconAndFlagsToTheCanvases)
{
  MainWindow window;
  struct Case
  {
    const char* name;
    const char* icon;
    unsigned flags;
  };
  // The window starts in the Editor, so with the Editor last each of the three steps is a real
  // change of mode.
  const Case cases[] = {{"Monitor", ":/resources/icons_svg/monitor-mode.svg", 0x0F},
                        {"Log Replay", ":/resources/icons_svg/log-green.svg", 0x0F},
                        {"Editor", ":/resources/icons_svg/edit-mode.svg", 0x1F0}};
  for (const Case& expected : cases)
  {
    window.switchMode(expected.name);
    ASSERT_EQ(window.currentModeName(), expected.name);
    // Compares the whole flag value, so a surplus flag fails just as a missing one does.
    EXPECT_EQ(window.viewController().modeFlags().toInt(), static_cast<int>(expected.flags)) << expected.name;
    EXPECT_TRUE(QFile::exists(expected.icon)) << expected.icon;
  }
}

TEST_F(MainWindowTest, ShowingTheEditorDropsWhatAnotherModeLeftInTheProject)
{
  MainWindow window;
  DataController& data = window.dataController();
  // Taken while the Editor is current and has its models loaded; this is the count the library
  // must come back to.
  const std::size_t builtins = data.modelLibrary()->size();
  ASSERT_GT(builtins, 0u);
  window.switchMode("Monitor");
  auto tree = std::make_shared<vantu::TreeInstance>();
  tree->tree_name = "Main";
  data.insertTree({"tcp://localhost:1667/Main", "Main"}, tree);
  // Leaves the library one model short, whichever comes first in it. Together with the inserted
  // tree this gives the Editor something to drop and something to restore.
  data.removeModels({QString::fromStdString(data.modelLibrary()->begin()->first)});

  window.switchMode("Editor");
  EXPECT_TRUE(data.trees().empty());
  // The count went from N to N - 1 in the Monitor, so equality here means the missing model was
  // loaded again.
  EXPECT_EQ(data.modelLibrary()->size(), builtins);
}

TEST_F(MainWindowTest, SwitchModeByNameIsForcedAndNeverStoresTheMode)
{
  MainWindow window;
  window.switchMode("Monitor");
  EXPECT_EQ(window.currentModeName(), "Monitor");
  // Switching to the mode that is already current changes nothing.
  window.switchMode("Monitor");
  EXPECT_EQ(window.currentModeName(), "Monitor");
  // An unknown name is ignored and the current mode stays.
  window.switchMode("No such mode");
  EXPECT_EQ(window.currentModeName(), "Monitor");
  window.switchMode("Log Replay");
  EXPECT_EQ(window.currentModeName(), "Log Replay");
  // Only a click on a mode button stores the mode; a switch by name leaves the key absent.
  EXPECT_FALSE(QSettings().contains("APP::Mode"));
}

TEST_F(MainWindowTest, ModeButtonClickStoresTheModeThatIsCurrentAfterwards)
{
  MainWindow window;
  // click() runs the connected slots before it returns, so the result can be checked at once.
  modeButton(window, "toolButtonMonitorMode")->click();
  EXPECT_EQ(window.currentModeName(), "Monitor");
  EXPECT_EQ(QSettings().value("APP::Mode").toString(), "Monitor");
  EXPECT_TRUE(modeButton(window, "toolButtonMonitorMode")->styleSheet().contains("border-left"));
  EXPECT_FALSE(modeButton(window, "toolButtonEditMode")->styleSheet().contains("border-left"));

  GuardedMode guarded(&window.dataController());
  window.addMode(&guarded);
  window.onModeSelected(&guarded);
  modeButton(window, "toolButtonEditMode")->click();
  // The user refused: the guarded mode stays and is what gets stored.
  EXPECT_EQ(window.currentModeName(), "Guarded");
  // The mode is stored after the attempted switch, from what is current then. Storing the clicked
  // mode instead would give "Editor" here.
  EXPECT_EQ(QSettings().value("APP::Mode").toString(), "Guarded");
  EXPECT_EQ(guarded.asked, (QList<bool>{true}));
  // Asking comes before hiding, so a refusal must leave the mode untouched.
  EXPECT_EQ(guarded.hidden, 0);
}

TEST_F(MainWindowTest, ForcedSwitchNeverAsksTheUser)
{
  MainWindow window;
  GuardedMode guarded(&window.dataController());
  window.addMode(&guarded);
  window.onModeSelected(&guarded);
  ASSERT_EQ(window.currentModeName(), "Guarded");
  EXPECT_EQ(guarded.shown, 1);

  window.switchMode("Editor");
  EXPECT_EQ(window.currentModeName(), "Editor");
  // The mode is still told about the exit, once and with false, which is why its unwilling user
  // cannot hold it back.
  EXPECT_EQ(guarded.asked, (QList<bool>{false}));
  EXPECT_EQ(guarded.hidden, 1);
}

TEST_F(MainWindowTest, ModeButtonsAndShortcutsLiveOnlyWhileTheModeIsCurrent)
{
  MainWindow window;
  // isVisible() is true only if all ancestors are visible too, so without this the button would
  // count as hidden even with its action enabled.
  window.show();
  GuardedMode guarded(&window.dataController());
  window.addMode(&guarded);
  window.onModeSelected(&guarded);

  // A QPointer becomes null when its object is deleted. That lets the end of the test tell a
  // deleted button from a merely hidden one without touching freed memory.
  QPointer<QToolButton> button = window.findChild<QToolButton*>("Tool");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->size(), QSize(60, 40));
  EXPECT_TRUE(window.actions().contains(guarded.shortcut));
  // The action starts disabled: its button is hidden until the action is enabled.
  EXPECT_FALSE(button->isVisible());
  guarded.general->setEnabled(true);
  EXPECT_TRUE(button->isVisible());
  guarded.general->setEnabled(false);
  EXPECT_FALSE(button->isVisible());

  window.switchMode("Monitor");
  // The test runs no event loop after the switch, so the button has to be gone by the time
  // switchMode() returns.
  EXPECT_TRUE(button.isNull());
  EXPECT_FALSE(window.actions().contains(guarded.shortcut));
}

TEST_F(MainWindowTest, CentralPageFollowsTheWelcomePageOfTheMode)
{
  MainWindow window;
  auto* mainStack = child<QStackedWidget>(window, "mainStack");
  // Page 0 of the stack holds the welcome pages and page 1 the canvases. The window starts in the
  // Editor, which has a welcome page.
  EXPECT_EQ(mainStack->currentIndex(), 0);
  GuardedMode guarded(&window.dataController());
  window.addMode(&guarded);
  window.onModeSelected(&guarded);
  // Without a welcome page the canvases show.
  EXPECT_EQ(mainStack->currentIndex(), 1);
  window.switchMode("Editor");
  EXPECT_EQ(mainStack->currentIndex(), 0);
  // The split area of the canvases lives on the second page.
  EXPECT_TRUE(child<QWidget>(window, "tabPage")->isAncestorOf(window.viewController().graphicViews()));
}

TEST_F(MainWindowTest, CanvasButtonsGoOverTheCanvasesAndSideBarButtonsIntoTheSideBar)
{
  MainWindow window;
  auto* sideBar = child<QWidget>(window, "leftButtonsWidget");
  // This button exists from the start, while the Editor is current, and belongs over the canvases.
  QToolButton* reorder = window.findChild<QToolButton*>("Reorder");
  ASSERT_NE(reorder, nullptr);
  EXPECT_FALSE(sideBar->isAncestorOf(reorder));
  EXPECT_TRUE(window.viewController().graphicViews()->isAncestorOf(reorder));

  GuardedMode guarded(&window.dataController());
  window.addMode(&guarded);
  window.onModeSelected(&guarded);
  QToolButton* tool = window.findChild<QToolButton*>("Tool");
  ASSERT_NE(tool, nullptr);
  EXPECT_TRUE(sideBar->isAncestorOf(tool));
}

TEST_F(MainWindowTest, CompactAndLayoutButtonsStoreTheirSettings)
{
  MainWindow window;
  auto* compact = child<QToolButton>(window, "buttonCompact");
  // Checked means that ports are hidden, the opposite of the stored ports_show. The first click
  // therefore stores false and the second true.
  EXPECT_FALSE(compact->isChecked());
  compact->click();
  EXPECT_FALSE(QSettings().value("Settings::ports_show").toBool());
  compact->click();
  EXPECT_TRUE(QSettings().value("Settings::ports_show").toBool());

  // QIcon has no comparison operator, so the cache key is used to see that the button got another
  // icon.
  const qint64 horizontalIcon = child<QToolButton>(window, "buttonLayout")->icon().cacheKey();
  child<QToolButton>(window, "buttonLayout")->click();
  // A missing key would read as 0, so 1 also proves that the click stored something.
  EXPECT_EQ(QSettings().value("Vantu2::PortLayout").toInt(), 1);
  EXPECT_NE(child<QToolButton>(window, "buttonLayout")->icon().cacheKey(), horizontalIcon);
}

TEST_F(MainWindowTest, StoredPortsHiddenChecksTheCompactButton)
{
  QSettings().setValue("Settings::ports_show", false);
  MainWindow window;
  EXPECT_TRUE(child<QToolButton>(window, "buttonCompact")->isChecked());
}

TEST_F(MainWindowTest, ModesWithoutRightPanelOrFooterLeaveThoseStacksAlone)
{
  MainWindow window;
  auto* right = child<QStackedWidget>(window, "stackedWidgetRight");
  auto* footer = child<QStackedWidget>(window, "stackedWidgetFooter");
  // GuardedMode supplies neither a right panel nor a footer, so these counts must be the same
  // after it is added; only its left panel goes into a stack.
  const int rightPages = right->count();
  const int footerPages = footer->count();
  GuardedMode guarded(&window.dataController());
  window.addMode(&guarded);
  EXPECT_EQ(right->count(), rightPages);
  EXPECT_EQ(footer->count(), footerPages);
  // indexOf() gives -1 for a widget that is not in the stack.
  EXPECT_EQ(child<QStackedWidget>(window, "stackedWidgetSide")->indexOf(guarded.panel.get()) >= 0, true);
}

TEST_F(MainWindowTest, FormatChangeAppliesStoresAndRetitles)
{
  MainWindow window;
  // This is the format already in use, so the request ends early and not even the setting is
  // written.
  window.onFormatChangeRequested(BT::BRNCR_4);
  EXPECT_FALSE(QSettings().contains("Vantu::format"));

  window.onFormatChangeRequested(BT::BRNCR_3);
  EXPECT_EQ(window.dataController().format(), BT::BRNCR_3);
  EXPECT_EQ(QSettings().value("Vantu::format").toInt(), 3);
  // The title carries a suffix for format 3 only, and loses it again on the way back to 4.
  EXPECT_EQ(window.windowTitle(), "Vantu2 (V3 Compatibility)");

  window.onFormatChangeRequested(BT::BRNCR_4);
  EXPECT_EQ(window.windowTitle(), "Vantu2");
}

TEST_F(MainWindowTest, FormatChangeRefusedByTheModeWritesTheCurrentFormatBack)
{
  MainWindow window;
  GuardedMode guarded(&window.dataController());
  window.addMode(&guarded);
  window.onModeSelected(&guarded);

  // A format change asks the current mode first. GuardedMode refuses, so the data keeps format 4,
  // and 4 is written to the settings so that they do not go on naming the refused format.
  window.onFormatChangeRequested(BT::BRNCR_3);
  EXPECT_EQ(window.dataController().format(), BT::BRNCR_4);
  EXPECT_EQ(QSettings().value("Vantu::format").toInt(), 4);
  EXPECT_EQ(window.windowTitle(), "Vantu2");
  window.switchMode("Editor");
}

TEST_F(MainWindowTest, StoredFormatIsAppliedAtConstruction)
{
  QSettings().setValue("Vantu::format", 3);
  MainWindow window;
  EXPECT_EQ(window.dataController().format(), BT::BRNCR_3);
  EXPECT_EQ(window.windowTitle(), "Vantu2 (V3 Compatibility)");
  window.onFormatChangeRequested(BT::BRNCR_4);
}

TEST_F(MainWindowTest, CloseStoresSplitterSizesButKeepsTheLastVisibleRightSize)
{
  QList<int> closedWith;
  {
    // Plays the part of a right panel width remembered from an earlier session.
    QSettings().setValue("MainWindow::splitterSize::2", 321);
    MainWindow window;
    window.resize(1600, 800);
    window.show();
    auto* splitter = child<QSplitter>(window, "leftSplitter");
    splitter->setSizes({280, 1000, 0});
    // Read back because the splitter fits the requested sizes to its real width, so 280 and 1000
    // need not be what it ends up with.
    closedWith = splitter->sizes();
    EXPECT_TRUE(window.close());
  }
  QSettings settings;
  EXPECT_EQ(settings.value("MainWindow::splitterSize::0").toInt(), closedWith[0]);
  EXPECT_EQ(settings.value("MainWindow::splitterSize::1").toInt(), closedWith[1]);
  // The hidden right panel has size 0 at closing. Storing that would lose the width to reopen it
  // with, so the earlier 321 has to survive.
  EXPECT_EQ(settings.value("MainWindow::splitterSize::2").toInt(), 321);
  EXPECT_TRUE(settings.contains("MainWindow::geometry"));
}

TEST_F(MainWindowTest, CloseRefusedByTheModeKeepsTheWindowAndStoresNothing)
{
  MainWindow window;
  window.show();
  GuardedMode guarded(&window.dataController());
  window.addMode(&guarded);
  window.onModeSelected(&guarded);

  // close() returns false when the close event is ignored. The missing geometry key then shows
  // that the mode is asked before anything is saved.
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(QSettings().contains("MainWindow::geometry"));
  guarded.userAgrees = true;
  EXPECT_TRUE(window.close());
}

TEST_F(MainWindowTest, ModesAreDestroyedBeforeTheControllers)
{
  // Lives outside the window's scope because it is still written to while the window is being
  // destroyed.
  QStringList order;
  {
    MainWindow window;
    for (QObject* object : window.children())
    {
      QString name;
      // The kind is worked out now and captured by value: when destroyed() is emitted, the derived
      // parts are already gone and these casts would fail.
      if (qobject_cast<EditorMode*>(object) || qobject_cast<MonitorMode*>(object) ||
          qobject_cast<LogReplayMode*>(object))
      {
        name = "mode";
      }
      else if (qobject_cast<DataController*>(object))
      {
        name = "data";
      }
      else if (qobject_cast<ViewController*>(object))
      {
        name = "view";
      }
      if (!name.isEmpty())
      {
        QObject::connect(object, &QObject::destroyed, [&order, name] { order.append(name); });
      }
    }
  }
  // All three modes go first, then the view controller, and the data controller last.
  EXPECT_EQ(order, (QStringList{"mode", "mode", "mode", "view", "data"}));
}
}  // namespace

namespace
{
// Styled as the window, whose sheet sets every text to 11 points, and white as its own says.
TEST_F(MainWindowTest, AboutBoxShowsTheVersionStyledAsTheWindow)
{
  MainWindow window;
  QLabel unstyled;
  unstyled.ensurePolished();
  // If the default font were 11 points as well, the size check at the end would pass without any
  // style sheet.
  ASSERT_NE(unstyled.font().pointSize(), 11);
  QString title;
  QString version;
  int points = 0;
  QColor background;
  // onAboutVantu() blocks in the dialog's own event loop. The timer is queued beforehand and fires
  // inside that loop, where it copies out what is to be checked and closes the dialog so that the
  // call can return.
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    auto* label = dialog->findChild<QLabel*>("labelVersion");
    version = label->text();
    points = label->font().pointSize();
    // Renders the dialog into an image and takes a pixel next to the corner, where only the
    // background is painted.
    background = dialog->grab().toImage().pixelColor(1, 1);
    dialog->close();
  });
  window.onAboutVantu();
  EXPECT_EQ(title, "About Vantu 2");
  EXPECT_EQ(version, "version 1.9.0");
  EXPECT_EQ(points, 11);
  EXPECT_EQ(background, QColor(Qt::white));
}
}  // namespace
