/*
 * Shows the model list inside a menu and asks for one node of the chosen model. popup() resets the
 * view, stores the tree, position and output node of the request, and opens the menu. A double
 * click or Enter leads to requestNode(), which emits those stored values with the model name, and
 * the same signal closes the menu.
 */
#include "editor/widgets/node_models_popup.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QStandardItem>
#include <QWidgetAction>

#include "editor/widgets/nodes_tree_model.h"
#include "ui_node_models_widget.h"
#include "utils/filter_model.h"
#include "utils/menu_runner.h"

NodeModelsPopup::NodeModelsPopup(NodesTreeModel* model, QWidget* parent)
  : NodeModelsWidget(model, parent), _scene_model_menu(new QMenu())
{
  // Named for automation, which finds widgets by the names of their windows.
  setObjectName("modelsPopup");
  _scene_model_menu->setObjectName("modelsPopupMenu");
  ui->editorFrame->hide();
  ui->treeView->setContextMenuPolicy(Qt::NoContextMenu);
  ui->treeView->setDragEnabled(false);
  _scene_model_action = new QWidgetAction(_scene_model_menu);
  // The action takes ownership of this widget and is itself a child of the menu, so deleting the
  // menu deletes the popup too.
  _scene_model_action->setDefaultWidget(this);
  _scene_model_menu->addAction(_scene_model_action);
  // First, so that the menu has closed before the node is inserted.
  connect(this, &NodeModelsPopup::nodeRequested, _scene_model_menu, &QMenu::close);
  connect(ui->treeView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    // The view shows the filtered proxy, so its index must be mapped before the source model can
    // find the item.
    const QStandardItem* item = _model->itemFromIndex(_proxy->mapToSource(index));
    const QString name = item ? item->data(NodesTreeModel::ModelNameID).toString() : QString();
    if (!name.isEmpty())
    {
      requestNode(name);
    }
  });
}

void NodeModelsPopup::popup(TreeID treeId, QPoint pos, BtGraphics::NodeId outNodeId)
{
  ui->leFilter->clear();
  // Nothing of the previous opening is kept, its current row included.
  ui->treeView->setCurrentIndex(QModelIndex());
  resetView();
  // Stored before the menu opens, because requestNode() reads them while it is open.
  _requester_tree = std::move(treeId);
  _out_nodeId = outNodeId;
  _global_pos = pos;
  OpenMenu(*_scene_model_menu, pos);
}

void NodeModelsPopup::requestNode(const QString& modelName)
{
  emit nodeRequested(_requester_tree, modelName, _global_pos, _out_nodeId);
}

void NodeModelsPopup::resetView()
{
  // Clears the selection but not the current index, so the next arrow key returns to the same row.
  ui->treeView->clearSelection();
  ui->treeView->scrollToTop();
  ui->leFilter->setFocus();
}

void NodeModelsPopup::focus(const QModelIndex& index)
{
  ui->treeView->scrollTo(index);
  ui->treeView->setFocus();
}

void NodeModelsPopup::selectFirstItem()
{
  selectItem(true);
}

void NodeModelsPopup::selectLastItem()
{
  selectItem(false);
}

void NodeModelsPopup::selectItem(bool first)
{
  ui->treeView->clearSelection();
  const int categories = _proxy->rowCount();
  for (int step = 0; step < categories; ++step)
  {
    // Walks the categories from the wanted end and skips those the filter has emptied. With three
    // categories and `first` false the order is 2, 1, 0. If all are empty, nothing is selected and
    // the focus stays.
    const QModelIndex category = _proxy->index(first ? step : categories - 1 - step, 0);
    const int rows = _proxy->rowCount(category);
    if (rows == 0)
    {
      continue;
    }
    const QModelIndex row = _proxy->index(first ? 0 : rows - 1, 0, category);
    ui->treeView->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
    focus(row);
    return;
  }
}

// Only what the filter field and the tree view leave unhandled arrives here, and it stops here.
void NodeModelsPopup::keyPressEvent(QKeyEvent* event)
{
  event->accept();
  switch (event->key())
  {
    case Qt::Key_Escape:
      _scene_model_menu->close();
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    {
      const QModelIndexList selected = ui->treeView->selectionModel()->selectedIndexes();
      if (selected.size() == 1)
      {
        requestNode(selected.first().data(Qt::DisplayRole).toString());
      }
      else
      {
        // With nothing selected, the first Enter only picks the first match; a second one requests
        // it.
        selectFirstItem();
      }
      break;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
      if (focusWidget() == ui->leFilter)
      {
        const QModelIndex current = ui->treeView->currentIndex();
        if (current.isValid())
        {
          focus(current);
        }
        else if (event->key() == Qt::Key_Down)
        {
          selectFirstItem();
        }
        else
        {
          selectLastItem();
        }
      }
      else if (focusWidget() == ui->treeView)
      {
        // An arrow key the tree did not use itself leads back to the filter field.
        resetView();
      }
      break;
    default:
      break;
  }
}
