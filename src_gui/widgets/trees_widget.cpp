/*
 * Keeps the tree view, its model and a map from tree key to row in step. Owners add the root and
 * then the trees; addTree looks up the parent's row in the map and enters the new row there for
 * later children and for checkTrees. Changes flow back the other way: the model's dataChanged ends
 * in selectedTreesChanged, a double click in treeShowRequested.
 */
#include "widgets/trees_widget.h"

#include <QHeaderView>
#include <QStandardItem>

#include "ui_trees_widget.h"
#include "widgets/tree_model.h"

TreesWidget::TreesWidget(bool selectableTrees, QWidget* parent)
  : QWidget(parent)
  , ui(new Ui::TreesWidget)
  , _model(new TreeModel(selectableTrees, this))
{
  // Also connects on_treeView_doubleClicked by its name, so renaming the slot or the view cuts the
  // link without a compile error.
  ui->setupUi(this);
  // A double click asks to show a tree, so it must not fold the row as well.
  ui->treeView->setExpandsOnDoubleClick(false);
  connect(_model, &QAbstractItemModel::dataChanged, this, &TreesWidget::onModelDataChanged);
  ui->treeView->setModel(_model);
  ui->treeView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
}

TreesWidget::~TreesWidget()
{
  delete ui;
}

void TreesWidget::addRoot(const QString& fullpath)
{
  const QStandardItem* root = _model->addRootNode(fullpath);
  ui->treeView->expand(root->index());
}

void TreesWidget::addTree(const QString& treeName, const QString& treeFullpath, const QString& treeParentFullpath)
{
  if (_treesItem.value(treeFullpath) != nullptr)
  {
    return;
  }
  // A row is not moved later: a child added before its parent stays under the root.
  QStandardItem* item = _model->addTreeItem(_treesItem.value(treeParentFullpath), treeName, treeFullpath);
  _treesItem[treeFullpath] = item;
  // Only the new row (its parent was expanded when it was added): expanding the whole view
  // would cost a relayout per call and reopen rows the user closed.
  ui->treeView->expand(item->index());
}

void TreesWidget::clear()
{
  // The map points to rows of the model, so both are emptied together; a key left behind would
  // make addTree skip that tree.
  _model->clearAll();
  _treesItem.clear();
}

QStringList TreesWidget::selectedTrees() const
{
  return _model->selectedTrees();
}

void TreesWidget::checkTrees(const QStringList& keys)
{
  for (const QString& key : keys)
  {
    if (const QStandardItem* item = _treesItem.value(key); item != nullptr)
    {
      _model->setData(item->index().siblingAtColumn(1), Qt::Checked, Qt::CheckStateRole);
    }
  }
}

void TreesWidget::setCheckboxesVisible(bool visible)
{
  ui->treeView->setColumnHidden(1, !visible);
}

void TreesWidget::on_treeView_doubleClicked(const QModelIndex& index)
{
  if (!_model->isTreeItem(index))
  {
    return;
  }
  emit treeShowRequested(TreeID{_model->treeFilePath(index), index.data(TreeModel::Path).toString()});
  ui->treeView->clearSelection();
}

void TreesWidget::onModelDataChanged(const QModelIndex&, const QModelIndex&, const QList<int>& roles)
{
  if (roles.contains(TreeModel::Checked))
  {
    emit selectedTreesChanged();
  }
}
