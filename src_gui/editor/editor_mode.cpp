/*
 * Ties the canvases, the project panel and the project data together as one mode of the main
 * window. The constructor builds the panel and the welcome page and makes the lasting connections;
 * prepareToShow and prepareToHide add and cut those meant only for the time the editor is shown.
 * Name, include and main-tree changes from the project widget are stored in the project data
 * first, then the project or file mark is worked out again. View controller signals about subtree
 * nodes, validity and shown trees feed a debounced batch that analyses the hierarchy of each
 * affected file.
 */
#include "editor/editor_mode.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QWidget>

#include "data_controller.h"
#include "editor/editor_project_data.h"
#include "editor/widgets/node_models_popup.h"
#include "editor/widgets/node_models_widget.h"
#include "editor/widgets/nodes_tree_model.h"
#include "editor/widgets/project_widget.h"
#include "ui_editor_panel_widget.h"
#include "ui_editor_welcome.h"
#include "utils/message_box.h"
#include "utils/recent_files_menu.h"
#include "view_controller.h"

namespace
{
// Looks the text up in the "MainWindow" translation context; tr() here would search the context of
// this class and miss entries filed under the other.
QString translatedInMainWindow(const char* text)
{
  return QCoreApplication::translate("MainWindow", text);
}
}  // namespace

EditorMode::EditorMode(DataController* dataController, ViewController* viewController, QObject* parent)
  : QObject(parent)
  , ModeAbstract(dataController, viewController)
  , _data_project(new EditorProjectData(dataController))
  , _panel_widget(new QWidget)
  , ui_panel(new Ui::EditorPanelWidget)
  , _welcome_widget(new QWidget)
  , ui_welcome(new Ui::EditorWelcome)
{
  // The baseline that refreshProjectMark compares later hashes with; it has to exist before any
  // signal can ask for the mark.
  _data_project->_project_hash = _data_project->getProjectHash(true);

  _project_widget = new ProjectWidget(_panel_widget);
  _nodes_models = new NodesTreeModel(this);
  _models_widget = new NodeModelsWidget(_nodes_models, _panel_widget);
  _models_widget->setupEditConnections();
  _models_popup = new NodeModelsPopup(_nodes_models, _panel_widget);
  // Creates fInstances, fModels and the buttons, so it must run before the widgets are put into
  // those layouts and before initActions and initConnections touch ui_panel.
  ui_panel->setupUi(_panel_widget);
  ui_panel->fInstances->layout()->addWidget(_project_widget);
  ui_panel->fModels->layout()->addWidget(_models_widget);
  // The loader is given the project data and the project widget by reference, and this object as
  // its hooks, so both must have been created by now.
  _file_loader = std::make_unique<TreeFileLoader>(*dataController, *_data_project, *_project_widget,
                                                  static_cast<TreeFileHooks&>(*this), _panel_widget);

  _panel_widget->setObjectName("editorPanel");
  _welcome_widget->setObjectName("editorWelcome");
  _project_widget->setObjectName("projectWidget");
  _models_widget->setObjectName("modelsWidget");

  _flags |= CopyPaste | UndoRedo | DropNode | ContextMenuNode | ModifyTreeId;

  // Edits and shown trees come in bursts: each file is analysed once they settle.
  _hierarchy_analysis_scheduler = std::make_unique<vantu::DebouncedBatch<QString>>(
    50,
    [this](const std::set<QString>& files) {
      // The batch arrives as a set: a file touched by ten edits in one burst is analysed once.
      for (const QString& file : files)
      {
        runHierarchyAnalysisForFile(file);
      }
    },
    this);

  createWelcomePage();
  // Must come before initConnections and the first prepareToShow, which uses _reorder_action
  // without a null check.
  initActions();
  initConnections();
}

EditorMode::~EditorMode()
{
  delete _models_popup->menu();
  delete _data_project;
  delete ui_panel;
  delete ui_welcome;
}

QString EditorMode::name() const
{
  return "Editor";
}

QString EditorMode::iconPath() const
{
  return ":/resources/icons_svg/edit-mode.svg";
}

// Without confirmation the mode may be left at once and canClearProject is not called; otherwise
// its answer decides.
bool EditorMode::canExit(bool ask_confirmation)
{
  return !ask_confirmation || canClearProject();
}

QWidget* EditorMode::leftPanel()
{
  return _panel_widget;
}

QWidget* EditorMode::welcomeWidget()
{
  return _welcome_widget;
}

void EditorMode::prepareToShow()
{
  // Whatever another mode left in the project goes; the built-in models come back.
  _data_controller->clear(false);
  _reorder_action->setEnabled(true);
  // Shown twice without being hidden in between, the editor still reacts once.
  disconnectShownConnections();
  _shown_connections.append(
    connect(_view_controller, &ViewController::nodeConfigRequested, this, &EditorMode::onConfigRequested));
  // The view asks for the popup, and the model picked there goes straight back to the view as an
  // insert request.
  _shown_connections.append(
    connect(_view_controller, &ViewController::insertNodePopupRequested, _models_popup, &NodeModelsPopup::popup));
  _shown_connections.append(
    connect(_models_popup, &NodeModelsPopup::nodeRequested, _view_controller, &ViewController::insertNodeRequested));
}

// The connections made by initConnections are not in the list cut here and outlast hiding; the
// reorder action is one of the lasting links to the view controller, so it is disabled instead.
void EditorMode::prepareToHide()
{
  clearProject(true, false);
  _reorder_action->setEnabled(false);
  disconnectShownConnections();
}

void EditorMode::disconnectShownConnections()
{
  for (const QMetaObject::Connection& connection : _shown_connections)
  {
    disconnect(connection);
  }
  // Emptying the list makes a repeated call do nothing, which is also the case on the first show.
  _shown_connections.clear();
}

QList<ButtonAction> EditorMode::buttonActions()
{
  return {ButtonAction(ButtonAction::Bottom, ":/resources/icons_svg/magic-wand-green.svg",
                       ":/resources/icons_svg/magic-wand.svg", _reorder_action, false)};
}

QList<QAction*> EditorMode::shortcutActions()
{
  return {_recent_files->menuAction(), _save_current_file_action};
}

// Shows the last project on the reload tile. With home "/home/u", the path "/home/u/bt/a.btproj"
// is shown as "~/bt/a.btproj". With no stored path the tile is disabled, so a property left from
// an earlier project cannot be loaded by a click.
void EditorMode::updateReloadProjectButton()
{
  const QString path = QSettings().value(kPrevLoadedProject).toString();
  if (path.isEmpty())
  {
    ui_welcome->recentProjectLabel->setText(tr("No recent project"));
  }
  else
  {
    QString shown = QDir::toNativeSeparators(path);
    const QString home = QDir::toNativeSeparators(QDir::homePath());
    if (shown.startsWith(home))
    {
      shown.replace(0, home.size(), "~");
    }
    const QFontMetrics metrics(ui_welcome->recentProjectLabel->font());
    // Eliding on the left keeps the end of the path, where the file name stands.
    ui_welcome->recentProjectLabel->setText(metrics.elidedText(shown, Qt::ElideLeft, 200));
    ui_welcome->buttonWelcomeReload->setToolTip(path);
    // The label text may be shortened, so the click handler takes the full path from this
    // property.
    ui_welcome->buttonWelcomeReload->setProperty(kPrevLoadedProject, path);
  }
  ui_welcome->buttonWelcomeReload->setEnabled(!path.isEmpty());
}

// The samples folder follows the current format: number 4 gives "/samples_v4/tutorials.btproj"
// below the program's folder.
QString EditorMode::tutorialProjectPath() const
{
  return QCoreApplication::applicationDirPath() +
         QString("/samples_v%1").arg(static_cast<int>(_data_controller->format())) + "/tutorials.btproj";
}

void EditorMode::createWelcomePage()
{
  ui_welcome->setupUi(_welcome_widget);
  // A click anywhere on a tile, its texts and icon included, reaches the tile's button.
  for (QPushButton* tile : {ui_welcome->buttonWelcomeEmpty, ui_welcome->buttonWelcomeLoad,
                            ui_welcome->buttonTutorials, ui_welcome->buttonWelcomeReload})
  {
    for (QLabel* label : tile->findChildren<QLabel*>())
    {
      label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
  }
  connect(ui_welcome->buttonWelcomeEmpty, &QPushButton::clicked, this, &EditorMode::onEmptyFileRequested);
  connect(ui_welcome->buttonWelcomeLoad, &QPushButton::clicked, this, [this] { browseFile(nullptr, false); });
  // The path is built at each click, so a format switched after the page was made is respected.
  connect(ui_welcome->buttonTutorials, &QPushButton::clicked, this,
          [this] { loadProject(tutorialProjectPath(), false); });
  connect(ui_welcome->buttonWelcomeReload, &QPushButton::clicked, this, [this] {
    loadProject(ui_welcome->buttonWelcomeReload->property(kPrevLoadedProject).toString(), false);
  });
  updateReloadProjectButton();
}

void EditorMode::initActions()
{
  _reorder_action = new QAction(translatedInMainWindow("Reorder"), this);
  _reorder_action->setObjectName("actionReorder");
  _reorder_action->setToolTip(translatedInMainWindow("Auto-arrange the nodes (Ctrl+A)"));
  connect(_reorder_action, &QAction::triggered, _view_controller, &ViewController::reorderCurrentView);

  _save_current_file_action = new QAction(translatedInMainWindow("Save Current File"), this);
  _save_current_file_action->setObjectName("actionSaveCurrentFile");
  _save_current_file_action->setShortcut(QKeySequence::Save);
  connect(_save_current_file_action, &QAction::triggered, this, [this] {
    const QString filePath = _view_controller->currentTreeId().filePath;
    // The path is empty when no tree is current; the shortcut then does nothing.
    if (!filePath.isEmpty())
    {
      // A new file has no place of its own yet: the user is asked where it goes. Headless, nobody
      // is, and the plain save says that it cannot be written.
      const bool newFile = filePath.startsWith(':');
      onFileSaveRequested(filePath, newFile && !IsHeadlessMode());
    }
  });

  _action_clear_recent_files = new QAction(translatedInMainWindow("Clear"), this);
  connect(_action_clear_recent_files, &QAction::triggered, this, &EditorMode::onClearRecentFiles);
  // The menu takes the clear action as an argument, so that action has to be created first.
  _recent_files = CreateRecentFilesMenu(tr("Recent files ..."), _action_clear_recent_files, _panel_widget);
  ui_panel->buttonRecent->setMenu(_recent_files);
}

void EditorMode::initConnections()
{
  initFileConnections();
  initProjectConnections();
  initModelConnections();
  connect(_view_controller, &ViewController::treeUpdated, this, &EditorMode::onTreeUpdated);
  connect(_project_widget, &ProjectWidget::treeShowRequested, _view_controller, &ViewController::onTreeShowRequested);
  connect(_project_widget, &ProjectWidget::fileRemoved, this, &EditorMode::onFileRemovedFromPanel);
  connect(_project_widget, &ProjectWidget::treeRemoved, this, &EditorMode::onTreeRemovedFromPanel);
  connect(_project_widget, &ProjectWidget::treeAddRequested, this, &EditorMode::onTreeAddRequested);
  connect(_project_widget, &ProjectWidget::treeMovedBetweenFiles, this, &EditorMode::onTreeMovedBetweenFiles);
  connect(_project_widget, &ProjectWidget::projectRenamed, this, [this](const QString& projectName) {
    // The new name must be stored before the mark is refreshed, because the hash is computed from
    // the project data.
    _data_project->_project_name = projectName;
    refreshProjectMark();
  });
  connect(_project_widget, &ProjectWidget::treeRenameRequested, this, &EditorMode::onTreeRenameRequested);
  connect(_project_widget, &ProjectWidget::showXMLPreview, this, &EditorMode::onShowPreviewXML);
  connect(_project_widget, &ProjectWidget::fileIncludesChanged, this,
          [this](const QString& filePath, const QList<QString>& includes) {
            _data_project->setFileIncludes(filePath, includes);
            refreshFileMark(filePath);
          });
  connect(_project_widget, &ProjectWidget::mainTreeChanged, this,
          [this](const QString& filePath, const QString& mainTree) {
            _data_project->setMainTree(filePath, mainTree);
            refreshFileMark(filePath);
          });
  connect(_project_widget, &ProjectWidget::projectCloseRequest, this, [this] { closeProject(true); });
  connect(_project_widget, &ProjectWidget::projectReloadRequest, this,
          [this] { loadProject(_project_widget->projectPath(), false); });
  connect(_project_widget, &ProjectWidget::projectCanBeClosed, ui_panel->buttonClose, &QPushButton::setEnabled);
  connect(_view_controller, &ViewController::validityChanged, this, [this](const TreeID& treeId, bool valid) {
    // The widget has to record this tree's validity before it is asked for the overall state; one
    // invalid file blocks both saving and exporting, and they return once none is left.
    _project_widget->onValidationChanged(treeId, valid);
    const bool invalid = _project_widget->hasInvalidFile();
    ui_panel->buttonSave->setDisabled(invalid);
    ui_panel->buttonExport->setDisabled(invalid);
    scheduleHierarchyAnalysis(treeId);
  });
  connect(_view_controller, &ViewController::nodeAdded, this,
          [this](const TreeID& treeId, BtGraphics::NodeId, const vantu::NodeInstance::Ptr& instance) {
            // Only subtree nodes link one tree to another, so adding other nodes leaves the
            // hierarchy alone; a node without instance or model is skipped.
            if (instance && instance->model && instance->model->type == BT::NodeType::SUBTREE)
            {
              scheduleHierarchyAnalysis(treeId);
            }
          });
  connect(_view_controller, &ViewController::nodeDeletedInTree, this,
          [this](const TreeID& treeId, vantu::UID, BT::NodeType nodeType) {
            // The type comes with the signal, so the deleted node need not be looked up.
            if (nodeType == BT::NodeType::SUBTREE)
            {
              scheduleHierarchyAnalysis(treeId);
            }
          });
  connect(_view_controller, &ViewController::treeIsShown, this, &EditorMode::scheduleHierarchyAnalysis);
  connect(_view_controller, &ViewController::createSubtreeRequested, this, &EditorMode::onSubtreeRequested);
}

// Compares content instead of counting edits: renaming a project and then renaming it back gives
// the baseline hash again and clears the mark.
void EditorMode::refreshProjectMark()
{
  _project_widget->setProjectChanged(_data_project->getProjectHash(false) != _data_project->_project_hash);
}

// Call this after the project data holds the change, since the answer is taken from there and not
// from the widget.
void EditorMode::refreshFileMark(const QString& filePath)
{
  _project_widget->setFileChanged(filePath, _data_project->isFileChanged(filePath));
}
