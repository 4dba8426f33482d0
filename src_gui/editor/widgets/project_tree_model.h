#pragma once

#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QStandardItemModel>
#include <QString>
#include <QVariant>

#include <optional>
#include <set>
#include <utility>

class ProjectWidget;
class QMimeData;
class QStandardItem;

// The rows of the project panel: the project, its tree files below it and the trees of each
// file below those. Holds the marks the editor reports per row, turns them into what the view
// shows, and moves a tree dropped onto another file of the project.
class ProjectTreeModel : public QStandardItemModel
{
  Q_OBJECT

public:
  enum Role
  {
    ItemType = Qt::UserRole,
    FilePath = Qt::UserRole + 1,
    ItemName = Qt::UserRole + 3,
    TreeValid = Qt::UserRole + 4,
    ItemChanged = Qt::UserRole + 5,
    FileHasIncludes = Qt::UserRole + 14,
    FileIncludes = Qt::UserRole + 15,
    IsMainTree = Qt::UserRole + 16,
    TreeHierarchyError = Qt::UserRole + 17,
  };

  enum RowType
  {
    FileRow = 1,
    TreeRow = 2,
  };

  // The drag payload of one tree row: its record and the roles stored on it.
  struct DraggedRow
  {
    int row = 0;
    int column = 0;
    QMap<int, QVariant> roles;
  };

  explicit ProjectTreeModel(ProjectWidget* widget);
  ~ProjectTreeModel() override;

  void addProjectNode();
  // Always a new row; the panel keeps one row per path.
  QStandardItem* addFileItem(const QString& filePath);
  // Null when the file already shows a tree of that name.
  QStandardItem* addTreeItem(QStandardItem* parent, const QString& instanceName);
  bool isInstancePresent(const QModelIndex& fileIndex, const QString& name, const QList<QModelIndex>& exceptions) const;
  QStandardItem* getTreeItem(QStandardItem* fileItem, const QString& instanceName) const;
  // True when no tree of the file is reported invalid.
  bool isValidFile(QStandardItem* fileItem) const;
  QList<QStandardItem*> allFileItems() const;
  std::set<std::pair<QString, bool>> changedFiles() const;

  QString projectPath() const;
  QString projectName() const;
  void setProjectPath(const QString& path);
  void setProjectName(const QString& name);
  void updateProjectTooltip();
  void setProjectChanged(bool changed);
  bool isProjectChanged() const;

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& destination_item) const override;
  bool dropMimeData(const QMimeData* mimedata, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

  // The last record of a drag of rows of this kind of model; nothing when the payload is
  // missing, cut short or does not describe a tree row.
  static std::optional<DraggedRow> decodeDraggedRow(const QMimeData* data);

private:
  QStandardItem* fileItemAt(const QModelIndex& index) const;

  ProjectWidget* _widget;
  QStandardItem* _project_node = nullptr;
};
