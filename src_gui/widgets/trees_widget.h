#pragma once

#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "definitions.h"

class QStandardItem;
class TreeModel;

namespace Ui
{
class TreesWidget;
}

// The list of the trees one source provides (the executor the monitor is connected to, or an
// opened log): the source as root, its trees nested by the sub-tree relation. Owners fill it
// with `addRoot` and then `addTree` per entry of the tree hierarchy, parents first. With
// check boxes (the monitor) the checked trees are those whose blackboards are watched.
class TreesWidget : public QWidget
{
  Q_OBJECT

public:
  explicit TreesWidget(bool selectableTrees, QWidget* parent = nullptr);
  ~TreesWidget() override;

  void addRoot(const QString& fullpath);
  // Once per key: later calls with a known key are ignored. An unknown parent key puts the
  // tree under the root.
  void addTree(const QString& treeName, const QString& treeFullpath, const QString& treeParentFullpath);
  void clear();
  // The checked keys, parents before their children.
  QStringList selectedTrees() const;
  // Checks the listed trees of `keys`; the others are ignored.
  void checkTrees(const QStringList& keys);
  // The values stay stored while the column is hidden.
  void setCheckboxesVisible(bool visible);

signals:
  // A tree row was double-clicked; the id is {root path + "/" + key, key}.
  void treeShowRequested(TreeID treeId);
  void selectedTreesChanged();

public slots:
  void on_treeView_doubleClicked(const QModelIndex& index);

private:
  void onModelDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);

  Ui::TreesWidget* ui;
  TreeModel* _model;
  QMap<QString, QStandardItem*> _treesItem;
};
