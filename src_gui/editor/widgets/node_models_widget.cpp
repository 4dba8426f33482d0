/*
 * Shows the shared tree model through a filter proxy and turns clicks, double clicks and context
 * menus into signals. The view deals in proxy indexes and the model in source indexes, so handlers
 * map an index to the source before looking up its item, and selectModel maps the other way. What
 * a row offers depends on its depth and on the roles the tree model stored on it. The constructor
 * sets up display and filtering; the editing actions stay silent until setupEditConnections has
 * been called.
 */
#include "editor/widgets/node_models_widget.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QStandardItem>

#include "editor/widgets/nodes_tree_model.h"
#include "ui_node_models_widget.h"
#include "utils/filter_model.h"
#include "utils/menu_runner.h"

namespace
{
// Categories are recognised by their text here, so this has to stay equal to the text the tree
// model gives its subtree category.
const QString kSubTree = QStringLiteral("SubTree");
}  // namespace

NodeModelsWidget::NodeModelsWidget(NodesTreeModel* model, QWidget* parent)
  : QWidget(parent), ui(new Ui::NodeModelsWidget), _model(model), _proxy(new FilterModel(this))
{
  // setupUi also connects slots by name: on_leFilter_textChanged is tied to the leFilter field
  // this way, and renaming either one would silently stop the filtering.
  ui->setupUi(this);
  _proxy->setSourceModel(_model);
  ui->treeView->setModel(_proxy);
  // With this policy the view only emits a signal on a right click, so no menu appears where
  // setupEditConnections was not called.
  ui->treeView->setContextMenuPolicy(Qt::CustomContextMenu);
  ui->treeView->expandAll();
}

NodeModelsWidget::~NodeModelsWidget()
{
  delete ui;
}

// Call it once per widget: a second call would add the connections again, and each click would
// then be reported twice.
void NodeModelsWidget::setupEditConnections()
{
  connect(ui->treeView, &QWidget::customContextMenuRequested, this, &NodeModelsWidget::onCustomMenu);
  connect(ui->treeView, &QAbstractItemView::doubleClicked, this, &NodeModelsWidget::onTreeViewEditRequest);
  connect(ui->buttonImport, &QAbstractButton::clicked, this, &NodeModelsWidget::importModelRequested);
  // clicked carries a bool, which does not fit the signal's QString; the lambda drops it and the
  // default empty type is sent.
  connect(ui->buttonCustomModel, &QAbstractButton::clicked, this, [this] { emit createCustomModelRequested(); });
}

void NodeModelsWidget::selectModel(const QString& modelName)
{
  for (int category = 0; category < _model->rowCount(); ++category)
  {
    const QStandardItem* item = _model->item(category);
    for (int row = 0; row < item->rowCount(); ++row)
    {
      if (item->child(row)->data(NodesTreeModel::ModelNameID).toString() == modelName)
      {
        ui->treeView->setCurrentIndex(_proxy->mapFromSource(item->child(row)->index()));
        return;
      }
    }
  }
}

std::set<QString> NodeModelsWidget::getExistingSubtrees() const
{
  std::set<QString> names;
  // findItems without the recursive flag looks at top-level rows only, so a model that happens to
  // have this name inside a category is not taken for the category.
  const QList<QStandardItem*> categories = _model->findItems(kSubTree, Qt::MatchExactly, 0);
  if (categories.isEmpty())
  {
    return names;
  }
  for (int row = 0; row < categories.first()->rowCount(); ++row)
  {
    names.insert(categories.first()->child(row)->text());
  }
  return names;
}

void NodeModelsWidget::on_leFilter_textChanged(const QString& text)
{
  _proxy->setFilter(text);
}

void NodeModelsWidget::onTreeViewEditRequest(QModelIndex index)
{
  const QStandardItem* item = _model->itemFromIndex(_proxy->mapToSource(index));
  // Category rows store no model name, so double-clicking one ends at the empty check and only
  // expands or collapses it as usual.
  const QString name = item ? item->data(NodesTreeModel::ModelNameID).toString() : QString();
  if (name.isEmpty())
  {
    return;
  }
  if (item->data(NodesTreeModel::ModelEditable).toBool())
  {
    emit editModelRequested(name);
  }
  else
  {
    emit viewModelRequested(name);
  }
}

std::unique_ptr<QMenu> NodeModelsWidget::contextMenu(const QModelIndex& index)
{
  const QStandardItem* item = _model->itemFromIndex(_proxy->mapToSource(index));
  if (item == nullptr)
  {
    return nullptr;
  }
  // The menu has this widget as parent but belongs to the returned pointer; destroying it first
  // takes it off the parent's child list, so it is deleted once.
  auto menu = std::make_unique<QMenu>(this);
  if (!index.parent().isValid())
  {
    const QString category = item->text();
    if (category == kSubTree)
    {
      menu->addAction(QIcon(":/resources/icons_svg/tree-delete.svg"), tr("Remove orphans"), this,
                      &NodeModelsWidget::removeSubtreeOrphansRequested);
    }
    else
    {
      // The text is captured by value, so the action does not depend on the row still existing.
      // For the category "Action" the entry reads "Add Action Model" and sends "Action".
      menu->addAction(QIcon(":/resources/icons_svg/note_add.svg"), tr("Add ") + category + tr(" Model"), this,
                      [this, category] { emit createCustomModelRequested(category); });
    }
    return menu;
  }

  const QString name = item->data(NodesTreeModel::ModelNameID).toString();
  const bool subtree = item->parent() != nullptr && item->parent()->text() == kSubTree;
  if (item->data(NodesTreeModel::ModelEditable).toBool())
  {
    menu->addAction(QIcon(":/resources/icons_svg/pencil-2.svg"), tr("Edit..."), this,
                    [this, name] { emit editModelRequested(name); });
  }
  else
  {
    menu->addAction(tr("View..."), this, [this, name] { emit viewModelRequested(name); });
  }
  // Subtree rows end here with just the edit or view entry; duplicating and removing are offered
  // for the other categories.
  if (subtree)
  {
    return menu;
  }
  menu->addAction(QIcon(":/resources/icons_svg/copy.svg"), tr("Duplicate..."), this,
                  [this, name] { emit cloneModelRequested(name); });
  if (!item->data(NodesTreeModel::ModelBuiltin).toBool())
  {
    menu->addSeparator();
    menu->addAction(QIcon(":/resources/icons_svg/delete_bin.svg"), tr("Remove"), this,
                    [this, name] { emit removeModelRequested(name); });
  }
  return menu;
}

void NodeModelsWidget::onCustomMenu(QPoint pos)
{
  const QModelIndex index = ui->treeView->indexAt(pos);
  if (!index.isValid())
  {
    return;
  }
  // The position of a scroll area's context menu is relative to its viewport, so both indexAt and
  // the conversion to screen coordinates go through the viewport.
  const QPoint globalPos = ui->treeView->viewport()->mapToGlobal(pos);
  if (const std::unique_ptr<QMenu> menu = contextMenu(index))
  {
    RunMenu(*menu, globalPos);
  }
}
