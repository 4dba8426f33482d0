#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include <vantu2/node_model.h>
#include <vantu2/tree_instance.h>

#include "editor/project_port_values.h"
#include "editor/tree_file_loader.h"
#include "editor/widgets/widget_project_dialogs.h"
#include "mode_abstract.h"
#include "utils/debounced_batch.h"

class EditorProjectData;
class NodeModelEditorDialog;
class NodeModelsPopup;
class NodeModelsWidget;
class NodesTreeModel;
class ProjectWidget;
class QAction;
class QMenu;
class QWidget;
class XMLPreviewDialog;

namespace Ui
{
class EditorPanelWidget;
class EditorWelcome;
}

// The editing mode: trees and projects are opened, edited and saved here. It owns the editor's
// change tracking, the left panel with the project panel and the node-model palette, the
// insert-node popup, the welcome page and its actions.
class EditorMode : public QObject, public ModeAbstract, private TreeFileHooks
{
  Q_OBJECT

public:
  EditorMode(DataController* dataController, ViewController* viewController, QObject* parent);
  ~EditorMode() override;

  QString name() const override;
  QString iconPath() const override;
  void init() override;
  bool canExit(bool ask_confirmation) override;
  QWidget* leftPanel() override;
  QWidget* welcomeWidget() override;
  void prepareToShow() override;
  void prepareToHide() override;
  QList<ButtonAction> buttonActions() override;
  QList<QAction*> shortcutActions() override;
  void onConfigRequested(TreeID treeId, BtGraphics::NodeId nodeId, vantu::NodeInstance::Ptr instance,
                         BtGraphics::ClickedArea area, int index) override;

  // True when nothing is unsaved or the user agrees to drop it.
  bool canClearProject();
  // Empties the panel (closing the files' tabs with `close`), the project data and the record.
  void clearProject(bool close, bool modelClearPrompt);
  // Clears the project once the user agreed; returns whether they did.
  bool closeProject(bool clearModelPrompt);
  // Writes the project file listing `files`; `saveProjectPath` gets the suffix rule applied.
  bool saveProjectFile(const QString& projectName, QString& saveProjectPath, const std::set<QString>& files);
  // Saves the chosen tree files and the project file through the save dialog. False, after
  // telling the user, when the project was not saved: nothing then counts as saved that was not.
  bool saveProject();
  // Writes copies of all files and a project file listing them into a directory of the user's.
  bool exportProject();
  void setProjectDialogs(std::shared_ptr<ProjectDialogs> dialogs);
  void updateReloadProjectButton();
  // Puts the paths at the top of the recent-files menu, keeps the ten most recent and stores them.
  void updateRecentFileMenu(const QStringList& newFiles);
  // The tutorial project of the current format, beside the program.
  QString tutorialProjectPath() const;

  // Makes the tree part of the project, unchanged, with a SubTree model of its name.
  void addTree(const TreeID& id, vantu::TreeInstance::Ptr tree) override;
  void updateTreePortValues(const TreeID& id);
  // Rebuilds the completion list of port values from every tree's values.
  void updatePortsDictionary() override;
  // The model named after the tree; created as a SubTree model (from `baseModel`) when missing.
  vantu::NodeModel::Ptr addSubTreeNodeModel(const QString& treeName, vantu::NodeModel::Ptr baseModel);
  // Into the library and the palette; false, changing nothing, when the name is taken.
  bool addNodeModel(vantu::NodeModel::Ptr model);
  // Removes a model from the library and the palette; built-in, unknown or other-typed models
  // stay, and the answer is false.
  bool removeNodeModel(const QString& modelName, const QString& type);
  // Edits or views an existing model through the dialog, then applies it to every node using it.
  void runModelEditor(NodeModelEditorDialog* dialog, const QString& editedModelName);
  // A new model from the dialog, added to the library.
  void runModelCreator(NodeModelEditorDialog* dialog);

  // Sub-tree hierarchy of one file: analysed and stored, or only shown as stored.
  void runHierarchyAnalysisForFile(const QString& filePath);
  void updateHierarchyErrorsForFile(const QString& filePath);

  // Reads a project file and the tree files it lists; unless `force`, unsaved changes are
  // confirmed first. False, after telling the user, when the project was not taken.
  bool loadProject(const QString& filepath, bool force);

  // Opens a project (".btproj") or a tree file with its main tree shown; false when nothing was
  // opened.
  bool openFile(const QString& filename);
  // Asks for a file and opens it or, with `modelsOnly`, takes only its node models.
  bool browseFile(QString* selectedFilter, bool modelsOnly);
  bool canLoadFile(const QString& filepath);
  vantu::Expected<std::set<QString>> loadFile(const QString& filepath, const QString& specificTreeName);
  void loadIncludeFiles(const std::set<QString>& includes, bool nested);
  vantu::Expected<QByteArray> saveTreeFileToXML(const QString& filePath) const;
  // `exportCopies`: all files that the export writes (source to target), whose copies the
  // exported includes name.
  bool saveTreeFile(const QString& filePath, const QString& saveFilePath, bool exporting,
                    const std::map<QString, QString>& exportCopies = {});

public slots:
  void onClearRecentFiles();
  void onTreeUpdated(TreeID id);
  void onTreeMoved(TreeID oldId, TreeID newId);
  void onLoadRequested();
  void onFileSaveRequested(QString filePath, bool saveAs);
  void onEmptyFileRequested();
  void onTreeAddRequested(TreeID id);
  // Turns the selected nodes of a canvas into a new tree of the same file.
  void onSubtreeRequested(TreeID requester, BtGraphics::NodeId rootNode,
                          std::vector<vantu::NodeInstance::Ptr> subtreeNodes);
  void onTreeRenamed(TreeID oldId, TreeID newId);
  void onRemoveSubtreeOrphans();
  void onRemoveModelRequested(QString modelName);
  // One preview window per file; a second request for the file does nothing.
  void onShowPreviewXML(QString filePath);

private:
  // The last project read or saved: a setting, and a property of the reload tile.
  static constexpr const char* kPrevLoadedProject = "Editor::prevLoadedProject";

  // How reading and writing files reaches the canvases.
  void moveTree(const TreeID& oldId, const TreeID& newId) override;
  void treeReloaded(const TreeID& id) override;
  void fileReloaded(const QString& path, const QStringList& treeNames) override;
  void showHierarchyErrors(const QString& path) override;
  void showTree(const TreeID& id) override;
  void showCanvases() override;
  // An open preview follows its file to the new path.
  void fileMoved(const QString& oldPath, const QString& newPath) override;

  void createWelcomePage();
  void initActions();
  void initConnections();
  void initFileConnections();
  void initProjectConnections();
  void initModelConnections();
  void addPaletteRow(const vantu::NodeModel& model);
  // The changed port list of a sub-tree node's model reaches every instance of the sub-tree.
  void syncSubtreeInstances(const vantu::NodeInstance::Ptr& edited, const std::vector<vantu::PortModel>& formerPorts);
  QString previewXML(const QString& filePath) const;
  void refreshProjectMark();
  void refreshFileMark(const QString& filePath);
  void disconnectShownConnections();
  void scheduleHierarchyAnalysis(const TreeID& treeId);
  // What the project panel asks for.
  void onTreeRenameRequested(const QString& filePath, const QString& oldName, const QString& newName);
  void onTreeMovedBetweenFiles(const QString& prevFile, const QString& newFile, const QString& instanceName);
  void onTreeRemovedFromPanel(const TreeID& id);
  void onFileRemovedFromPanel(const QString& filePath);

  // Made while the editor is shown, undone when it is hidden.
  QList<QMetaObject::Connection> _shown_connections;
  EditorProjectData* _data_project;
  QWidget* _panel_widget;
  Ui::EditorPanelWidget* ui_panel;
  QWidget* _welcome_widget;
  Ui::EditorWelcome* ui_welcome;
  ProjectWidget* _project_widget;
  NodesTreeModel* _nodes_models;
  NodeModelsWidget* _models_widget;
  // Owned by its menu (see NodeModelsPopup); the mode deletes that menu.
  NodeModelsPopup* _models_popup;
  // Previews are children of the panel and may go with it before they are closed.
  std::map<QString, QPointer<XMLPreviewDialog>> _xml_dialogs;
  ProjectPortValues _port_values;
  std::unique_ptr<TreeFileLoader> _file_loader;
  QMenu* _recent_files = nullptr;
  QAction* _action_clear_recent_files = nullptr;
  QAction* _reorder_action = nullptr;
  QAction* _save_current_file_action = nullptr;
  std::unique_ptr<vantu::DebouncedBatch<QString>> _hierarchy_analysis_scheduler;
  std::shared_ptr<ProjectDialogs> _project_dialogs = std::make_shared<WidgetProjectDialogs>();
  // Set while the user has agreed to drop the project's changes, so nothing asks again.
  bool _changes_dropped = false;
};
