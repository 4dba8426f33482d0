/*
 * Drives a whole main window through its actions, key presses and dialogs, covering the search
 * bar, the shortcut list and the preferences. Each test starts from cleared settings and builds
 * its own window. Modal dialogs are answered by a callback that is preset before the action that
 * opens them; it runs while the dialog is open, and its return value decides whether the dialog
 * counts as accepted or rejected.
 */
#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <bt_graphics/bt_view_style.h>
#include <gtest/gtest.h>

#include <memory>

#include "behaviortreegraphmodel.h"
#include "editor/file_fixture.h"
#include "graph_lookups.h"
#include "mainwindow.h"
#include "search_fixture.h"
#include "stylesheet.h"
#include "utils/modal_dialog.h"
#include "utils/theme_json.h"
#include "view_controller.h"
#include "widgets/graphics_widget.h"
#include "widgets/node_search_widget.h"

namespace
{

class MainWindowShellTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Saved settings outlive a window, so a format or theme stored by an earlier test would change
    // the defaults expected here.
    QSettings().clear();
    ClearModalDialogAnswers();
    _file = test_support::writeFile(_dir, "trees.xml", kSearchTreesXml);
  }
  void TearDown() override { ClearModalDialogAnswers(); }

  static QAction* action(MainWindow& window, const char* name) { return window.findChild<QAction*>(name); }
  static NodeSearchWidget* bar(MainWindow& window) { return window.findChild<NodeSearchWidget*>(); }
  static QLineEdit* field(MainWindow& window) { return bar(window)->findChild<QLineEdit*>("lineEditFilter"); }
  static QString label(MainWindow& window) { return bar(window)->findChild<QLabel*>("labelResults")->text(); }

  static bool marked(MainWindow& window, const std::string& name)
  {
    // Looks only at the canvas in front; a node of another tree cannot be asked about here.
    const GraphicsWidget* canvas = window.viewController().currentGraphicsWidget();
    const auto id = test_support::nodeIdByName(*canvas->graphModel(), name);
    return canvas->graphModel()->getNodeInfo(id)->matches_search;
  }

  static QColor themeBackground(const char* theme)
  {
    const QString json = ThemeJsonText(theme, ":/resources");
    return readJsonColor(QJsonDocument::fromJson(json.toUtf8())["GraphicsViewStyle"]["BackgroundColor"]);
  }

  QTemporaryDir _dir;
  QString _file;
};

}  // namespace

TEST_F(MainWindowShellTest, CtrlFShowsOneBarThatSearchesEveryTreeAndClearsTheMarksWhenClosed)
{
  MainWindow window;
  window.show();
  ASSERT_TRUE(window.loadFile(_file).success);
  ASSERT_EQ(window.viewController().currentTreeId().treeName, "Alpha");
  // A QAction's shortcut works through the widgets it was added to, so these have to belong to the
  // window itself.
  for (QAction* global : {action(window, "actionSearch"), action(window, "actionKeyboardShortcuts"),
                          action(window, "actionQuit")})
  {
    EXPECT_TRUE(window.actions().contains(global)) << global->objectName().toStdString();
  }

  action(window, "actionSearch")->trigger();
  QCoreApplication::processEvents();
  // Triggering the search again must reuse the open bar and leave the focus in its field.
  action(window, "actionSearch")->trigger();
  ASSERT_EQ(window.findChildren<NodeSearchWidget*>().size(), 1);
  EXPECT_EQ(bar(window)->focusWidget(), field(window));

  QTest::keyClicks(field(window), "door");
  // The label counts from 1. Of the four hits across all trees, "door_open" comes first because
  // Alpha is in front; Return then steps to "wait_door", 2/4.
  EXPECT_EQ(label(window), "1/4");
  EXPECT_TRUE(marked(window, "door_open"));
  QTest::keyClick(field(window), Qt::Key_Return);
  EXPECT_EQ(label(window), "2/4");

  // The pointer turns null when the bar is destroyed, which tells a deleted bar from one that is
  // merely hidden.
  QPointer<NodeSearchWidget> first = bar(window);
  QTest::keyClick(field(window), Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_TRUE(first.isNull());
  EXPECT_FALSE(marked(window, "door_open"));

  action(window, "actionSearch")->trigger();
  ASSERT_NE(bar(window), nullptr);
  // The new bar starts without the earlier search, and closing the window has to remove it as
  // well.
  EXPECT_EQ(label(window), "0/0");
  window.close();
  EXPECT_EQ(bar(window), nullptr);
}

TEST_F(MainWindowShellTest, DestroyingTheWindowWithTheBarOpenAsksForNoLastSearch)
{
  auto window = std::make_unique<MainWindow>();
  window->show();
  ASSERT_TRUE(window->loadFile(_file).success);
  action(*window, "actionSearch")->trigger();
  QTest::keyClicks(field(*window), "door");
  QPointer<NodeSearchWidget> open = bar(*window);
  // Watching starts after the typing, so the count covers only what is emitted while the window is
  // torn down.
  QSignalSpy asked(open.data(), &NodeSearchWidget::searchRequested);

  window.reset();
  EXPECT_TRUE(open.isNull());
  EXPECT_EQ(asked.count(), 0);
}

TEST_F(MainWindowShellTest, CtrlHShowsTheShortcutList)
{
  MainWindow window;
  QString title;
  int rows = 0;
  // Preset before the trigger, because the dialog is modal: by the time trigger() returns, the
  // callback has filled in both variables.
  PresetModalDialogAnswer([&](QDialog& dialog) {
    title = dialog.windowTitle();
    rows = dialog.findChild<QTableWidget*>("tableWidget")->rowCount();
    return QDialog::Rejected;
  });
  action(window, "actionKeyboardShortcuts")->trigger();
  EXPECT_EQ(title, "Keyboard Shortcuts");
  EXPECT_EQ(rows, 18);
}

TEST_F(MainWindowShellTest, ThemeChoicesShowWhileThePreferencesAreOpenAndCancelTakesThemBack)
{
  MainWindow window;
  ASSERT_EQ(BtGraphics::defaultViewStyle().BackgroundColor, themeBackground("dark"));
  QSignalSpy updated(&window.viewController(), &ViewController::settingsUpdated);
  QColor whileOpen;
  PresetModalDialogAnswer([&](QDialog& dialog) {
    dialog.findChild<QRadioButton*>("radioLightTheme")->setChecked(true);
    // The wait runs the event loop so that the theme preview can take effect before the color is
    // read. The same wait follows the cancel, before the dark theme is expected back.
    QTest::qWait(60);
    whileOpen = BtGraphics::defaultViewStyle().BackgroundColor;
    return QDialog::Rejected;
  });
  window.findChild<QToolButton*>("toolButtonPreferences")->click();
  EXPECT_EQ(whileOpen, themeBackground("light"));
  QTest::qWait(60);
  EXPECT_EQ(BtGraphics::defaultViewStyle().BackgroundColor, themeBackground("dark"));
  // A preview that is cancelled must not be announced as a change of settings.
  EXPECT_EQ(updated.count(), 0);
  EXPECT_FALSE(window.windowTitle().contains("V3"));
}

TEST_F(MainWindowShellTest, AcceptedPreferencesAnnounceTheSettingsAndApplyTheFormat)
{
  MainWindow window;
  QSignalSpy updated(&window.viewController(), &ViewController::settingsUpdated);
  PresetModalDialogAnswer([](QDialog& dialog) {
    dialog.findChild<QRadioButton*>("radioButtonV3")->setChecked(true);
    return QDialog::Accepted;
  });
  window.findChild<QToolButton*>("toolButtonPreferences")->click();
  EXPECT_EQ(updated.count(), 1);
  // The choice has to reach the stored settings as well as the window title, and is announced
  // exactly once.
  EXPECT_EQ(QSettings().value("Vantu::format").toInt(), 3);
  EXPECT_EQ(window.windowTitle(), "Vantu2 (V3 Compatibility)");
}
