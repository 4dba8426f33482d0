/*
 * Builds the main window and keeps one mode active in it at a time. Two shared controllers hold
 * the trees and the views; the three modes are built on them, so they are created after the
 * controllers and deleted before them. Each change of mode goes through `onModeSelected`, which
 * lets the outgoing mode refuse, clears away its actions and buttons, and then installs those of
 * the new one. Files are routed to the replay or the editor by their path. The mode, format,
 * window geometry and splitter sizes are kept in QSettings between runs.
 */
#include "mainwindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QSplitter>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app_version.h"
#include "data_controller.h"
#include "editor/editor_mode.h"
#include "editor/project_file.h"
#include "monitor/monitor_mode.h"
#include "online/online_exchanges.h"
#include "replay/log_replay_mode.h"
#include "startup_options.h"
#include "ui_dialog_about_vantu.h"
#include "ui_mainwindow.h"
#include "utils/modal_dialog.h"
#include "view_controller.h"
#include "widgets/node_search_widget.h"
#include "widgets/shortcuts_dialog.h"

namespace
{
const char* const kDocumentationUrl = "https://brancor.pellomarrobotics.com";
const char* const kIssueTrackerUrl = "https://pellomarrobotics.com/vantu2/issues";

const char* const kCurrentModeStyle =
    "QToolButton{  background-color:#000000;  color:#2ec27e;  border-left: 5px solid green; }\n"
    "QToolButton:hover{  background-color: #444444; }";
const char* const kOtherModeStyle =
    "QToolButton{  background-color: transparent; }\n"
    "QToolButton:hover{  background-color: #444444; }";
// The checked look matches that of the current mode's button; `popupMenuBeside` uses it to mark an
// open menu.
const char* const kActionButtonStyle =
    "QToolButton {  background-color: transparent; }\n"
    "QToolButton:hover {  background-color: #444444; }\n"
    "QToolButton:checked {  background-color:#000000;  color:#2ec27e; border-left: 5px solid green; }\n";

// Checks the button while its menu is open, below the button's top-right corner.
void popupMenuBeside(QAbstractButton* button, QMenu* menu)
{
  // `popup` returns at once, so the button is unchecked by the menu's own signal. The same menu is
  // opened again and again; a connection that fires once keeps them from piling up.
  button->setChecked(true);
  QObject::connect(menu, &QMenu::aboutToHide, button, [button] { button->setChecked(false); },
                   Qt::SingleShotConnection);
  menu->popup(button->mapToGlobal(button->rect().topRight()));
}
}  // namespace

MainWindow::MainWindow(QWidget* parent)
  : QMainWindow(parent)
  , ui(new Ui::MainWindow)
{
  ui->setupUi(this);

  setObjectName("mainWindow");
  ui->fSide->setObjectName("leftPanel");
  ui->fSideRight->setObjectName("rightPanel");

  // The menu bar stays hidden; actions added to the window keep their shortcuts live.
  ui->buttonReloadStyle->hide();
  ui->menubar->hide();
  addAction(ui->actionQuit);
  addAction(ui->actionSearch);

  vantu::StartOnlineExchanges(this, std::chrono::seconds(5));

  QSettings settings;
  // On a first run the stored values are empty arrays, which both restore calls reject, leaving
  // the form's own layout. The version 0 must equal the one given to `saveState` in `closeEvent`,
  // or the stored state is refused.
  restoreGeometry(settings.value("MainWindow::geometry").toByteArray());
  restoreState(settings.value("MainWindow::windowState").toByteArray(), 0);

  ui->buttonZoom->hide();
  ui->leftSplitter->setCollapsible(0, true);
  ui->leftSplitter->setCollapsible(2, true);

  _data_controller = new DataController(this);
  _view_controller = new ViewController(_data_controller, this);
  _editor_mode = new EditorMode(_data_controller, _view_controller, this);
  _monitor_mode = new MonitorMode(_data_controller, _view_controller, this);
  _replay_mode = new LogReplayMode(_data_controller, _view_controller, this);

  // Filled once the modes exist; the map is also how `switchMode` finds a mode by name and how the
  // buttons are restyled.
  _mode_buttons = {{_editor_mode, ui->toolButtonEditMode},
                   {_monitor_mode, ui->toolButtonMonitorMode},
                   {_replay_mode, ui->toolButtonLogMode}};
  for (const auto& [mode, button] : _mode_buttons)
  {
    connect(button, &QToolButton::clicked, this, [this, mode]() {
      onModeSelected(mode, false);
      // A refused switch stores the mode that stays.
      QSettings().setValue("APP::Mode", _current_mode->name());
    });
  }

  auto* canvasLayout = new QVBoxLayout(ui->tabPage);
  canvasLayout->setContentsMargins(0, 0, 0, 0);
  canvasLayout->addWidget(_view_controller->graphicViews());

  // Needs both controllers, and comes before their `init` calls so that signals emitted there
  // already reach the window.
  initConnections();
  _view_controller->init();
  _data_controller->init();
  _view_controller->updateStyle(true);
  // Runs before a mode is selected, so the stored format is adopted without asking a mode whether
  // it can exit.
  onSettingsUpdated();

  addMode(_editor_mode);
  _default_mode = _editor_mode;
  // Guarantees a current mode even when the stored name matches none. If the editor was stored,
  // `addMode` has already selected it and this returns early; if the replay was stored, its own
  // `addMode` call below switches to it.
  onModeSelected(_editor_mode, false);
  addMode(_monitor_mode);
  addMode(_replay_mode);

  updateWindowTitle();
}

MainWindow::~MainWindow()
{
  // Emptied as it goes, the bar would ask for one more search, into controllers about to go.
  if (_active_search_widget)
  {
    _active_search_widget->blockSignals(true);
    delete _active_search_widget;
  }
  // Modes go before the controllers they unregister from; Qt's child order would be the reverse.
  delete _replay_mode;
  delete _monitor_mode;
  delete _editor_mode;
  delete _view_controller;
  delete _data_controller;
  _mode_buttons.clear();
  _current_buttons.clear();
  delete ui;
}

void MainWindow::initConnections()
{
  connect(ui->actionAboutBT, &QAction::triggered, this, [] { QDesktopServices::openUrl(QUrl(kDocumentationUrl)); });
  connect(ui->actionReportIssue, &QAction::triggered, this,
          [] { QDesktopServices::openUrl(QUrl(kIssueTrackerUrl)); });
  connect(ui->actionAboutVantu, &QAction::triggered, this, &MainWindow::onAboutVantu);
  addAction(ui->actionKeyboardShortcuts);
  connect(ui->actionKeyboardShortcuts, &QAction::triggered, this, [this] {
    ShortcutsDialog dialog(this);
    RunModalDialog(dialog);
  });
  connect(ui->actionSearch, &QAction::triggered, this, &MainWindow::activateSearch);
  connect(ui->toolButtonPreferences, &QToolButton::clicked, this, [this] { openPreferenceDialog(0); });
  connect(ui->buttonZoom, &QToolButton::clicked, _view_controller, &ViewController::zoomHomeCurrentView);
  connect(ui->buttonLayout, &QToolButton::clicked, _view_controller, &ViewController::switchLayout);
  // Checked means compact, so ports are shown when it is unchecked. The setting is written before
  // the signal, so slots that read it see the new value, and pending events are handled before the
  // views are reordered, so that work queued by the restyling is done by then.
  connect(ui->buttonCompact, &QToolButton::clicked, this, [this](bool checked) {
    QSettings().setValue("Settings::ports_show", !checked);
    emit _view_controller->styleUpdated();
    QCoreApplication::processEvents();
    _view_controller->reorderViews();
  });
  connect(ui->toolButtonHelp, &QToolButton::clicked, this,
          [this] { popupMenuBeside(ui->toolButtonHelp, ui->menuHelp); });
  // The signal carries the page index: `onModeSelected` sends 0 for a mode with a welcome widget
  // and 1 for one without.
  connect(_view_controller, &ViewController::stateChanged, ui->mainStack, &QStackedWidget::setCurrentIndex);
  connect(_view_controller, &ViewController::rightPanelVisiblityChanged, ui->fSideRight, &QWidget::setVisible);
  // The icon follows the view controller's signal and not the click, so a layout changed from
  // elsewhere shows too. The icons are static and thus built once.
  connect(_view_controller, &ViewController::layoutChanged, this, [this](BtGraphics::PortLayout layout) {
    static const QIcon vertical(":/resources/icons_svg/tree_vertical_green.svg");
    static const QIcon horizontal(":/resources/icons_svg/tree_horizontal_green.svg");
    ui->buttonLayout->setIcon(layout == BtGraphics::PortLayout::Vertical ? vertical : horizontal);
  });
  connect(_data_controller, &DataController::formatChangeRequested, this, &MainWindow::onFormatChangeRequested);
}

void MainWindow::on_buttonReloadStyle_clicked()
{
  _view_controller->updateStyle(false);
}

// Hands the file to the mode that reads it without making that mode current; a caller that wants
// it visible switches first, as `main` does.
bool MainWindow::openFile(const QString& path)
{
  if (StartupOptions::modeForFile(path) == _replay_mode->name())
  {
    return _replay_mode->openFile(path);
  }
  return _editor_mode->openFile(path);
}

// Unlike `openFile`, switches to the fitting mode first and reports the names of the trees that
// came from the file, or an error text.
MainWindow::FileLoadResult MainWindow::loadFile(const QString& path)
{
  if (StartupOptions::modeForFile(path) == _replay_mode->name())
  {
    return loadLog(path);
  }
  onModeSelected(_editor_mode, true);
  // `onModeSelected` returns nothing, and even a forced switch can be refused by the outgoing
  // mode's `canExit`, so success is read from the current mode.
  if (_current_mode != _editor_mode)
  {
    return {false, {}, tr("Not in Editor mode")};
  }
  if (!_editor_mode->openFile(path))
  {
    return {false, {}, tr("Failed to load file")};
  }
  // A project replaces what the editor held, so every tree now is one of its files'.
  const bool project = IsProjectFile(path);
  const QString filePath = QFileInfo(path).absoluteFilePath();
  QStringList trees;
  for (const auto& [id, tree] : _data_controller->trees())
  {
    // Trees of other open files are left out. With trees from both a.xml and b.xml in the editor,
    // loading a.xml lists just those whose id holds its absolute path.
    if (project || id.filePath == filePath)
    {
      trees.append(id.treeName);
    }
  }
  return {true, trees, QString()};
}

MainWindow::FileLoadResult MainWindow::loadLog(const QString& path)
{
  onModeSelected(_replay_mode, true);
  // The order matters: when the switch was refused, the log is not opened at all.
  if (_current_mode != _replay_mode || !_replay_mode->openFile(path))
  {
    return {false, {}, tr("Failed to load file")};
  }
  // The replay keeps each tree of the log under the log's path, "/" and the tree's name.
  QStringList trees;
  for (const auto& [id, tree] : _data_controller->trees())
  {
    // For the log "/logs/run1" a tree named "Main" is matched by the file path "/logs/run1/Main".
    if (id.filePath == path + "/" + id.treeName)
    {
      trees.append(id.treeName);
    }
  }
  return {true, trees, QString()};
}

// Forced, and silent when the name is unknown or already current. Unlike a click on a mode button,
// it does not store the mode for the next start.
void MainWindow::switchMode(const QString& name)
{
  for (const auto& [mode, button] : _mode_buttons)
  {
    if (mode->name() == name && mode != _current_mode)
    {
      onModeSelected(mode, true);
      return;
    }
  }
}

QString MainWindow::currentModeName() const
{
  return _current_mode ? _current_mode->name() : QString();
}

// A mode must supply a left panel; the other three widgets may be null and are then skipped. The
// panels have to be in their stacks before the mode can be selected, since selecting raises them
// there.
void MainWindow::addMode(ModeAbstract* mode)
{
  ui->stackedWidgetSide->addWidget(mode->leftPanel());
  if (QWidget* right = mode->rightPanel())
  {
    ui->stackedWidgetRight->addWidget(right);
  }
  if (QWidget* welcome = mode->welcomeWidget())
  {
    ui->welcomeStack->addWidget(welcome);
  }
  if (QWidget* footer = mode->footerWidget())
  {
    ui->stackedWidgetFooter->addWidget(footer);
  }
  mode->init();
  // Brings back the mode stored by the last click on a mode button; it can still be refused by the
  // mode now current.
  if (QSettings().value("APP::Mode").toString() == mode->name())
  {
    onModeSelected(mode, false);
  }
}

// More than a question: when it returns true the current mode has already been taken down, so the
// caller must go on to install another mode or close the window. When it returns false nothing
// here has been changed.
bool MainWindow::canSwitchMode(bool force)
{
  if (!_current_mode)
  {
    return true;
  }
  if (!_current_mode->canExit(!force))
  {
    return false;
  }
  _current_mode->prepareToHide();
  // Otherwise the shortcuts of the old mode would stay live in the window beside those of the new
  // one.
  for (QAction* action : _current_mode->shortcutActions())
  {
    removeAction(action);
  }
  qDeleteAll(_current_buttons);
  _current_buttons.clear();
  return true;
}

// Compares with `_current_mode`, so it must run after that has been assigned.
void MainWindow::restyleModeButtons()
{
  for (const auto& [mode, button] : _mode_buttons)
  {
    const bool current = mode == _current_mode;
    button->setIconSize(current ? QSize(34, 34) : QSize(28, 28));
    button->setStyleSheet(current ? kCurrentModeStyle : kOtherModeStyle);
  }
}

void MainWindow::onModeSelected(ModeAbstract* mode, bool force)
{
  // The comparison comes first because `canSwitchMode` takes the current mode down; selecting the
  // same mode again must not strip its buttons.
  if (mode == _current_mode || !canSwitchMode(force))
  {
    return;
  }
  _current_mode = mode;
  _current_buttons.clear();
  restyleModeButtons();
  // Each switch starts with the right side hidden; it is shown again through the view controller's
  // `rightPanelVisiblityChanged`.
  ui->fSideRight->hide();

  addActions(mode->shortcutActions());
  for (const ButtonAction& action : mode->buttonActions())
  {
    _current_buttons.append(addModeButton(action));
  }
  _view_controller->setModeFlags(mode->flags());

  if (QWidget* welcome = mode->welcomeWidget())
  {
    ui->welcomeStack->setCurrentWidget(welcome);
    emit _view_controller->stateChanged(0);
  }
  else
  {
    emit _view_controller->stateChanged(1);
  }
  if (QWidget* footer = mode->footerWidget())
  {
    ui->stackedWidgetFooter->setCurrentWidget(footer);
    ui->stackedWidgetFooter->show();
  }
  else
  {
    ui->stackedWidgetFooter->hide();
  }
  if (QWidget* right = mode->rightPanel())
  {
    ui->stackedWidgetRight->setCurrentWidget(right);
  }
  ui->stackedWidgetSide->setCurrentWidget(mode->leftPanel());
  // Comes last, so the mode finds its buttons, flags and panels already in place.
  mode->prepareToShow();
}

// The caller must keep the returned button in `_current_buttons`, from which `canSwitchMode`
// deletes it when the mode is left.
QAbstractButton* MainWindow::addModeButton(const ButtonAction& action)
{
  auto* button = new QToolButton(ui->leftButtonsWidget);
  button->setObjectName(action.Action->text());
  button->setToolTip(action.Action->toolTip());
  button->setFixedSize(60, 40);
  button->setIcon(QIcon(action.IconPath));
  button->setIconSize(QSize(32, 32));
  button->setProperty("darkIconPath", action.IconPath);
  button->setProperty("lightIconPath", action.IconPathLight);
  button->setStyleSheet(kActionButtonStyle);
  // A button of a disabled action is hidden from the start, not only once it changes.
  button->setVisible(action.Action->isEnabled());
  // With the button as receiver, the connection ends when the button is deleted, although the
  // action may live on.
  connect(action.Action, &QAction::enabledChanged, button, &QWidget::setVisible);

  if (QMenu* menu = action.Action->menu())
  {
    // Only a checkable button can show the checked state that `popupMenuBeside` sets. An action
    // with a menu opens it on a click and is not triggered itself.
    button->setCheckable(true);
    connect(button, &QToolButton::clicked, button, [button, menu] { popupMenuBeside(button, menu); });
  }
  else
  {
    connect(button, &QToolButton::clicked, action.Action, &QAction::trigger);
  }

  if (action.General)
  {
    const int spacerIndex = ui->leftButtonsLayout->indexOf(ui->leftButtonsSpacer);
    // With the spacer at index 3, a top button goes in at 3 and moves the spacer to 4, so top
    // buttons keep the order in which they are added. Any other goes in at 4, right after the
    // spacer, so a later one stands before an earlier one.
    ui->leftButtonsLayout->insertWidget(action.Position == ButtonAction::Top ? spacerIndex : spacerIndex + 1, button);
  }
  else
  {
    _view_controller->addButtonToOverlay(button);
  }
  return button;
}

void MainWindow::onFormatChangeRequested(BT::BTFormat format)
{
  if (format == _data_controller->format())
  {
    return;
  }
  // Only asks; unlike `canSwitchMode` it takes nothing down, since the mode stays. On a refusal
  // the format in use is written back to the settings, so that the stored value does not differ
  // from the one at work.
  if (_current_mode && !_current_mode->canExit(true))
  {
    format = _data_controller->format();
  }
  else
  {
    _data_controller->setFormat(format);
  }
  QSettings().setValue("Vantu::format", static_cast<int>(format));
  updateWindowTitle();
}

void MainWindow::onSettingsUpdated()
{
  // `setChecked` does not emit `clicked`, so the handler in `initConnections` does not run and the
  // setting is not written again. With nothing stored, ports are shown and the button is
  // unchecked.
  ui->buttonCompact->setChecked(!QSettings().value("Settings::ports_show", true).toBool());
  onFormatChangeRequested(DataController::storedFormat());
}

// Reads the format from the data controller, so a new one must be set there first.
void MainWindow::updateWindowTitle()
{
  QString title = "Vantu2";
  if (_data_controller->format() == BT::BRNCR_3)
  {
    title += " (V3 Compatibility)";
  }
  setWindowTitle(title);
}

void MainWindow::onAboutVantu()
{
  // A child of the window, whose style sheet it takes.
  QDialog dialog(this);
  Ui::DialogAboutVantu about;
  about.setupUi(&dialog);
  about.labelVersion->setText(QString("version ") + vantu::kAppVersion);
  dialog.exec();
}

void MainWindow::showEvent(QShowEvent* event)
{
  QMainWindow::showEvent(event);
  QSettings settings;
  const int first = settings.value("MainWindow::splitterSize::0", 300).toInt();
  // A stored 0 means the left pane was collapsed at closing; the splitter then keeps the sizes it
  // has. Otherwise the numbers act as proportions: the defaults 300, 900 and 300 become about 320,
  // 960 and 320 in a splitter 1600 wide.
  if (first != 0)
  {
    ui->leftSplitter->setSizes({first, settings.value("MainWindow::splitterSize::1", 900).toInt(),
                                settings.value("MainWindow::splitterSize::2", 300).toInt()});
  }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
  // Not forced, so the mode may keep the window open. Once this has passed, the mode's buttons and
  // actions are gone and the closing has to go through.
  if (!canSwitchMode(false))
  {
    event->ignore();
    return;
  }
  closeSearch();
  QSettings settings;
  settings.setValue("MainWindow::geometry", saveGeometry());
  settings.setValue("MainWindow::windowState", saveState(0));
  const QList<int> sizes = ui->leftSplitter->sizes();
  // A collapsed left pane is stored as 0, which `showEvent` checks for. Sizes of 300, 900 and 0
  // thus store the first two and leave the third setting alone. `value` gives 0 for an index the
  // list does not have.
  settings.setValue("MainWindow::splitterSize::0", sizes.value(0));
  settings.setValue("MainWindow::splitterSize::1", sizes.value(1));
  // A collapsed or hidden right panel keeps the size it had when last shown.
  if (sizes.value(2) > 0)
  {
    settings.setValue("MainWindow::splitterSize::2", sizes.value(2));
  }
  QMainWindow::closeEvent(event);
}
