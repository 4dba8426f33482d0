#pragma once

#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <set>
#include <utility>

#include "definitions.h"

class FilterModel;
class ProjectTreeModel;
class QMenu;
class QStandardItem;

namespace Ui
{
class ProjectWidget;
}

// The project panel: the project, its tree files and their trees, with a filter line. The
// editor fills it and sets its marks; the panel announces what the user asks for.
class ProjectWidget : public QWidget
{
  Q_OBJECT

public:
  explicit ProjectWidget(QWidget* parent = nullptr);
  ~ProjectWidget() override;

  QString projectPath() const;
  QString projectName() const;
  void setProjectPath(const QString& path);
  void setProjectName(const QString& name);
  std::set<std::pair<QString, bool>> changedFiles() const;
  // After a save of `file_path` under `saved_file_path`.
  void fileSaved(const QString& file_path, const QString& saved_file_path);
  void clearProject(bool closeTabs);
  void addTree(const TreeID& treeId);
  void renameTree(const TreeID& treeId, const QString& newName);
  void setTreeChanged(const TreeID& treeId, bool changed);
  void setFileChanged(const QString& filePath, bool changed);
  void setProjectChanged(bool changed);
  bool hasInvalidFile() const;
  // Marks `mainTree` as the file's only main tree; marking it again removes the mark.
  void setMainTree(const QString& filePath, const QString& mainTree);
  QString getMainTree(const QString& filePath) const;
  // Opens the in-place editor on the project row or a tree row of the view.
  void editItemName(const QModelIndex& viewIndex);
  // The context menu of a row of the view, a child of the panel; null for no row.
  QMenu* createContextMenu(const QModelIndex& viewIndex);

public slots:
  void onFileRemoved(const QString& filePath, bool closeTabs = false);
  void onFileLoaded(const QString& filePath, const QStringList& instanceNames);
  void setFileIncludes(const QString& filePath, const QStringList& includes);
  void onValidationChanged(TreeID treeid, bool valid);
  void setTreeHierarchyError(TreeID treeId, bool hasError);
  void on_treeView_doubleClicked(const QModelIndex& index);
  void on_leFilter_textChanged(const QString& text);
  void onItemSelectionChanged(const QModelIndex& current, const QModelIndex& previous);
  void onCustomMenu(QPoint pos);

signals:
  void treeShowRequested(TreeID treeId);
  void treeReloadRequested(TreeID treeId);
  void treeRemoved(TreeID treeId);
  void fileRemoved(QString filePath);
  void treeAddRequested(TreeID treeId);
  void treeMovedBetweenFiles(QString prevFile, QString newFile, QString instanceName);
  void treeRenameRequested(QString filePath, QString oldName, QString newName);
  void fileSaveRequest(QString filePath, bool saveAs);
  void fileReloadRequest(QString filePath);
  void fileIncludesChanged(QString filePath, QList<QString> fileIncludes);
  void openIncludeRequested(QString filePath);
  void projectSaveRequested();
  void projectExportRequested();
  void projectCloseRequest();
  void projectReloadRequest();
  void projectRenamed(QString projectName);
  void addFileRequested();
  void addEmptyFileRequested();
  void showXMLPreview(QString filepath);
  void fileStateChanged(QString filepath);
  void projectCanBeClosed(bool canBeClosed);
  // The file's main tree is now `mainTree` (empty: none); it is part of the file's content.
  void mainTreeChanged(QString filePath, QString mainTree);

private:
  QStandardItem* addFileItem(const QString& filePath);
  QStandardItem* addTreeItem(QStandardItem* parent, const QString& instanceName);
  QStandardItem* getTreeItem(QStandardItem* parent, const QString& instanceName) const;
  QStandardItem* treeItem(const TreeID& treeId) const;
  void removeFileItem(QStandardItem* item, bool emitRemoved);
  QStandardItem* itemFromIndex(const QModelIndex& index) const;
  void onItemChanged(QStandardItem* item);
  void addProjectEntries(QMenu* menu, QStandardItem* item, const QModelIndex& viewIndex);
  void addFileEntries(QMenu* menu, QStandardItem* item);
  void addTreeEntries(QMenu* menu, QStandardItem* item, const QModelIndex& viewIndex);
  // "The file is not saved!": true when the user agrees to drop the file's unsaved changes.
  bool confirmDroppingChanges();

  Ui::ProjectWidget* ui;
  ProjectTreeModel* _model;
  FilterModel* _proxy;
  QMap<QString, QStandardItem*> _opened_files;
  bool _project_name_editing = false;
  bool _name_editing = false;
};
