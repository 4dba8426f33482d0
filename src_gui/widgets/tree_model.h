#pragma once

#include <QStandardItemModel>
#include <QString>
#include <QStringList>

class QMimeData;

// The rows of the tree list: a root row per source (a connection address or a log path) and
// below it one row per tree, keyed by "/"-separated names. With check boxes, column 1 holds
// whether the tree's blackboard is watched.
class TreeModel : public QStandardItemModel
{
  Q_OBJECT

public:
  enum Role
  {
    IsTree = Qt::UserRole,
    // The tree key on tree rows, the source path on root rows.
    Path = Qt::UserRole + 1,
    Name = Qt::UserRole + 2,
    Checked = Qt::UserRole + 3,
  };

  TreeModel(bool selectableTrees, QObject* parent = nullptr);
  ~TreeModel() override;

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  // The "vantu/TreeID" payload of the first index: the tree's file path, then its key.
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The new root becomes the current one; earlier roots stay listed.
  QStandardItem* addRootNode(const QString& path);
  // A null parent puts the row under the current root.
  QStandardItem* addTreeItem(QStandardItem* parent, const QString& name, const QString& fullpath);
  void clearAll();
  bool isTreeItem(const QModelIndex& index) const;
  // The checked keys under the current root, parents before their children.
  QStringList selectedTrees() const;
  QString rootAddress() const;
  // What a tree row stands for: the current root's path, "/", the key.
  QString treeFilePath(const QModelIndex& index) const;

private:
  QStandardItem* newRootItem() const;
  QStandardItem* newTreeItem(const QString& name, const QString& fullpath) const;
  void collectChecked(const QStandardItem* parent, QStringList& keys) const;
  bool isCheckColumn(const QModelIndex& index) const;

  QStandardItem* _root_node = nullptr;
};
