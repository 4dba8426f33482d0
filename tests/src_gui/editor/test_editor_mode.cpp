/*
 * Checks what the editor mode offers to the window around it and how it behaves when it is shown
 * and hidden: its actions and panel buttons, the tiles of the welcome page and the path of the
 * tutorial project. The tests drive it with direct calls, with signals emitted on the project
 * widget and the view controller, and with mouse clicks, then read the outcome from widgets found
 * by object name. A view controller of its own kind is plugged into the fixture so that
 * connections to the configuration request can be counted.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include "data_controller.h"
#include "editor/editor_mode.h"
#include "editor/widgets/project_widget.h"
#include "editor_mode_fixture.h"
#include "test_support.h"
#include "view_controller.h"

namespace
{
// Counts the receivers of the configuration requests, which only the shown mode may hold.
class ProbeViewController : public ViewController
{
public:
  using ViewController::ViewController;

  // receivers() is protected in QObject, which is why a subclass is needed. It expects the text
  // the SIGNAL() macro would make, that is "2" followed by the signature; taking the signature
  // from the meta-object keeps it in step with the declaration.
  int configListeners() const
  {
    const QByteArray signal = "2" + QMetaMethod::fromSignal(&ViewController::nodeConfigRequested).methodSignature();
    return receivers(signal.constData());
  }
};

using EditorModeTest = test_support::EditorFixtureOn<test_support::OwnDataController, ProbeViewController>;

TEST_F(EditorModeTest, Frame)
{
  EXPECT_EQ(mode->name(), "Editor");
  EXPECT_EQ(mode->iconPath(), ":/resources/icons_svg/edit-mode.svg");
  // The flags are compared as one number, so a single flag added or dropped fails the test.
  EXPECT_EQ(static_cast<unsigned>(mode->flags()), 0x1f0u);
  EXPECT_EQ(panel->objectName(), "editorPanel");
  EXPECT_EQ(welcome->objectName(), "editorWelcome");
  EXPECT_EQ(mode->rightPanel(), nullptr);
  EXPECT_EQ(mode->footerWidget(), nullptr);
  EXPECT_TRUE(mode->canExit(false));

  const auto buttons = mode->buttonActions();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons.front().Position, ButtonAction::Bottom);
  EXPECT_EQ(buttons.front().IconPath, ":/resources/icons_svg/magic-wand-green.svg");
  EXPECT_EQ(buttons.front().IconPathLight, ":/resources/icons_svg/magic-wand.svg");
  EXPECT_EQ(buttons.front().Action->objectName(), "actionReorder");
  EXPECT_FALSE(buttons.front().General);

  auto* recent = inPanel<QMenu>("menuRecentFiles");
  ASSERT_NE(recent, nullptr);
  // The panel's button and the first shortcut action have to lead to the same menu object, not to
  // copies that could show different entries.
  EXPECT_EQ(inPanel<QPushButton>("buttonRecent")->menu(), recent);
  const auto shortcuts = mode->shortcutActions();
  ASSERT_EQ(shortcuts.size(), 2);
  EXPECT_EQ(shortcuts.at(0), recent->menuAction());
  EXPECT_EQ(shortcuts.at(1)->objectName(), "actionSaveCurrentFile");
  EXPECT_EQ(shortcuts.at(1)->shortcut(), QKeySequence(QKeySequence::Save));

  // The recent-files menu always ends with a separator and "Clear".
  const auto entries = recent->actions();
  // The next check reads the entry at size() - 2, which needs at least two entries.
  ASSERT_GE(entries.size(), 2);
  EXPECT_TRUE(entries.at(entries.size() - 2)->isSeparator());
  EXPECT_EQ(entries.back()->objectName(), "actionClearRecentFiles");
  EXPECT_EQ(entries.back()->text(), "Clear");
}

TEST_F(EditorModeTest, CloseButtonFollowsThePanel)
{
  // No file is loaded in this test, so the project's changed state alone decides whether the
  // button is enabled.
  auto* close = inPanel<QPushButton>("buttonClose");
  EXPECT_FALSE(close->isEnabled());
  projectWidget->setProjectChanged(true);
  EXPECT_TRUE(close->isEnabled());
  projectWidget->setProjectChanged(false);
  EXPECT_FALSE(close->isEnabled());
}

TEST_F(EditorModeTest, ShowAndHide)
{
  // Another mode left a tree and a model of its own in the project data.
  controller.insertTree({"tcp://robot:1666", "Main"},
                        test_support::makeTree("Main", {controller.modelLibrary()->at("AlwaysSuccess")}));
  ASSERT_TRUE(controller.addModel(test_support::makeModel("Remote", BT::NodeType::ACTION)));
  // The library now has one model too many and one too few, so showing the mode must both drop
  // Remote and bring Sequence back.
  controller.modelLibrary()->erase("Sequence");

  QSignalSpy states(views.get(), &ViewController::stateChanged);
  // The second round shows that hiding leaves a state from which the mode can be shown again with
  // the same result.
  for (int round = 0; round < 2; ++round)
  {
    SCOPED_TRACE(round);
    mode->prepareToShow();
    mode->prepareToShow();  // shown again without a hide: still one connection
    // With a second connection from the repeated call, one request would be handled twice.
    EXPECT_EQ(views->configListeners(), 1);
    EXPECT_TRUE(controller.trees().empty());
    EXPECT_FALSE(controller.modelLibrary()->contains("Remote"));
    EXPECT_TRUE(controller.modelLibrary()->contains("Sequence"));
    EXPECT_TRUE(mode->buttonActions().front().Action->isEnabled());

    projectWidget->onFileLoaded("/p/a.xml", {"A", "B"});
    mode->prepareToHide();
    EXPECT_EQ(views->configListeners(), 0);
    // Only the last state sent counts here; hiding may come after other changes of state.
    EXPECT_EQ(states.takeLast().at(0).toInt(), 0);  // the welcome page comes back
    EXPECT_FALSE(mode->buttonActions().front().Action->isEnabled());
    const auto* view = projectWidget->findChild<QTreeView*>("treeView");
    // Index (0, 0) is the project's own row and the files are its children, so a count of 0 means
    // that a.xml has left the panel.
    EXPECT_EQ(view->model()->rowCount(view->model()->index(0, 0)), 0);
    EXPECT_EQ(projectWidget->projectName(), "Project");
  }
}

TEST_F(EditorModeTest, InvalidTreesDisableSavingAndExport)
{
  projectWidget->onFileLoaded("/p/a.xml", {"A", "B"});
  auto* save = inPanel<QPushButton>("buttonSave");
  auto* exportButton = inPanel<QPushButton>("buttonExport");
  emit views->validityChanged({"/p/a.xml", "A"}, false);
  emit views->validityChanged({"/p/a.xml", "B"}, false);
  EXPECT_FALSE(save->isEnabled());
  EXPECT_FALSE(exportButton->isEnabled());
  emit views->validityChanged({"/p/a.xml", "A"}, true);
  // A is valid again but B is not. Saving must stay disabled, so validity has to be kept per tree
  // and not taken from the latest report.
  EXPECT_FALSE(save->isEnabled());
  emit views->validityChanged({"/p/a.xml", "B"}, true);
  EXPECT_TRUE(save->isEnabled());
  EXPECT_TRUE(exportButton->isEnabled());
}

TEST_F(EditorModeTest, RenamedProjectMarksTheProjectChanged)
{
  projectWidget->setProjectName("Mission");
  // The name is set on the panel first and the signal is then emitted by hand, since the mode
  // reacts to the signal while the row shows the panel's name.
  emit projectWidget->projectRenamed("Mission");
  const auto* view = projectWidget->findChild<QTreeView*>("treeView");
  EXPECT_EQ(view->model()->index(0, 0).data().toString(), "Mission *");
  // Project is the name the panel has before any rename, so announcing it takes the mark away
  // again. Only the ending is checked, because the panel itself was not given the old name back.
  emit projectWidget->projectRenamed("Project");
  EXPECT_FALSE(view->model()->index(0, 0).data().toString().endsWith(" *"));
}

TEST_F(EditorModeTest, WelcomeTiles)
{
  // The fixed size also settles the size of the picture grabbed below, which is 900 by 700 pixels
  // at a device pixel ratio of 1.
  welcome->resize(900, 700);
  welcome->show();
  // The clicks go to windowHandle(), which exists only once the window has been created on the
  // platform.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(welcome.get()));
  QSignalSpy clicked(welcome->findChild<QPushButton*>("buttonWelcomeEmpty"), &QPushButton::clicked);
  // Through the window, as a user's click arrives: the labels let it pass to the tile.
  for (const char* part : {"tile1Title", "tile1Desc", "tile1Icon"})
  {
    auto* label = welcome->findChild<QLabel*>(part);
    ASSERT_NE(label, nullptr) << part;
    // A click on the window takes window coordinates, so the label's centre is mapped from the
    // label's own system.
    const QPoint at = label->mapTo(welcome.get(), label->rect().center());
    QTest::mouseClick(welcome->windowHandle(), Qt::LeftButton, {}, at);
    QTest::qWait(QApplication::doubleClickInterval() + 50);  // separate clicks, not a double click
  }
  EXPECT_EQ(clicked.count(), 3);

  // Nothing stored: the reload tile says so and carries no path.
  auto* reload = welcome->findChild<QPushButton*>("buttonWelcomeReload");
  EXPECT_EQ(welcome->findChild<QLabel*>("recentProjectLabel")->text(), "No recent project");
  EXPECT_FALSE(reload->isEnabled());
  EXPECT_FALSE(reload->property("Editor::prevLoadedProject").isValid());

  const QImage shot = welcome->grab().toImage();
  EXPECT_EQ(shot.size(), QSize(900, 700));
  EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::white));
  // The picture stays in the system's temporary directory after the test, and the next run
  // overwrites it.
  const QString file = QDir::temp().filePath("editor_welcome.png");
  EXPECT_TRUE(shot.save(file));
}

TEST_F(EditorModeTest, ReloadTileShowsTheLastProject)
{
  const QString path = QDir::homePath() + "/robots/mission.btproj";
  // The tile does not watch the settings, so the path has to be stored before
  // updateReloadProjectButton() is called.
  QSettings().setValue("Editor::prevLoadedProject", path);
  mode->updateReloadProjectButton();
  auto* reload = welcome->findChild<QPushButton*>("buttonWelcomeReload");
  // Only the label shortens the home directory to "~"; the tool tip and the property keep the full
  // path, which is the one that can be opened.
  EXPECT_EQ(welcome->findChild<QLabel*>("recentProjectLabel")->text(), "~/robots/mission.btproj");
  EXPECT_EQ(reload->toolTip(), path);
  EXPECT_EQ(reload->property("Editor::prevLoadedProject").toString(), path);
  EXPECT_TRUE(reload->isEnabled());

  // Forty times "deep/" makes 200 characters, and with the leading slash and the file name the
  // path has 215, too long for the label.
  const QString longPath = "/" + QString("deep/").repeated(40) + "mission.btproj";
  QSettings().setValue("Editor::prevLoadedProject", longPath);
  mode->updateReloadProjectButton();
  const QString shown = welcome->findChild<QLabel*>("recentProjectLabel")->text();
  // U+2026 is the ellipsis. The path is cut at its beginning, so the file name stays readable.
  EXPECT_TRUE(shown.startsWith(QChar(0x2026)));
  EXPECT_TRUE(shown.endsWith("mission.btproj"));
  // Settings outlive the test, and WelcomeTiles expects that no project is stored.
  QSettings().remove("Editor::prevLoadedProject");
}

TEST_F(EditorModeTest, TutorialProjectFollowsTheFormat)
{
  for (const int format : {3, 4})
  {
    SCOPED_TRACE(format);
    controller.setFormat(static_cast<BT::BTFormat>(format));
    const QString path = mode->tutorialProjectPath();
    EXPECT_EQ(path, QCoreApplication::applicationDirPath() + QString("/samples_v%1/tutorials.btproj").arg(format));
    // This holds only if the sample projects have been placed next to the test executable.
    EXPECT_TRUE(QFileInfo::exists(path));
  }
  controller.setFormat(static_cast<BT::BTFormat>(4));
}
}  // namespace
