/*
 * Shows a BlackboardModel in a tree view through a sorting and filtering proxy. A reply goes to
 * the model, whose row changes reach the view through the proxy, while refusals and errors end up
 * in the label. Indexes from the view belong to the proxy, so the expansion code works on proxy
 * indexes throughout.
 */
#include "monitor/widgets/blackboard_widget.h"

#include "monitor/widgets/blackboard_model.h"
#include "ui_blackboard_widget.h"
#include "utils/filter_model.h"

BlackboardWidget::BlackboardWidget(QWidget* parent)
  : QWidget(parent)
  , ui(new Ui::BlackboardWidget)
{
  ui->setupUi(this);
  ui->labelError->hide();

  _model = new BlackboardModel(this);
  _proxy = new FilterModel(this);
  _proxy->setFilterLevel(2);
  _proxy->setSortCaseSensitivity(Qt::CaseSensitive);
  _proxy->setSourceModel(_model);

  ui->treeView->setModel(_proxy);
  ui->treeView->sortByColumn(0, Qt::AscendingOrder);
  ui->treeView->setContextMenuPolicy(Qt::NoContextMenu);
  // Double clicks are handled by onTreeViewDoubleClicked; the view's own toggling would interfere
  // with it.
  ui->treeView->setExpandsOnDoubleClick(false);
  // Hides the model's single root row, so the blackboards appear at the top level. This has to
  // follow setModel, which resets the view's root index.
  ui->treeView->setRootIndex(_proxy->mapFromSource(_model->getRootItem()->index()));

  connect(_proxy, &QAbstractItemModel::rowsInserted, this, &BlackboardWidget::expandInserted);
  connect(ui->treeView, &QTreeView::doubleClicked, this, &BlackboardWidget::onTreeViewDoubleClicked);
}

BlackboardWidget::~BlackboardWidget()
{
  delete ui;
}

void BlackboardWidget::expandRecursively(const QModelIndex& index)
{
  if (index.isValid())
  {
    ui->treeView->expandRecursively(index);
  }
}

void BlackboardWidget::onBlackboardReady(const vantu::Monitor::Blackboard& blackboards)
{
  // A success can still carry refusals, so the label serves both outcomes and is hidden when there
  // is neither.
  const vantu::Expected<QStringList> shown = _model->setBlackboard(blackboards);
  QString problem;
  if (!shown)
  {
    problem = QString::fromStdString(shown.error());
  }
  else if (!shown->isEmpty())
  {
    problem = tr("Not shown: %1").arg(shown->join("; "));
  }
  ui->labelError->setText(problem);
  ui->labelError->setVisible(!problem.isEmpty());
}

void BlackboardWidget::on_leFilter_textChanged(const QString& text)
{
  // Set around the filter change so that expandInserted ignores rows inserted during the call.
  _filtering = true;
  _proxy->setFilter(text);
  _filtering = false;
}

void BlackboardWidget::on_btnExpandAll_clicked()
{
  ui->treeView->expandAll();
}

void BlackboardWidget::on_btnCollapseAll_clicked()
{
  ui->treeView->collapseAll();
  // collapseAll closes the blackboards too, so each row directly under the view's root is opened
  // again by one level.
  const QModelIndex root = ui->treeView->rootIndex();
  for (int row = 0; row < _proxy->rowCount(root); ++row)
  {
    ui->treeView->expand(_proxy->index(row, 0, root));
  }
}

void BlackboardWidget::onTreeViewDoubleClicked(const QModelIndex& index)
{
  // The view keeps expansion on column 0; a value cell stands for its row.
  const QModelIndex row = index.siblingAtColumn(0);
  if (ui->treeView->isExpanded(row))
  {
    ui->treeView->collapse(row);
  }
  else
  {
    expandRecursively(row);
  }
}

void BlackboardWidget::expandInserted(const QModelIndex& parent, int first, int last)
{
  if (_filtering)
  {
    return;
  }
  for (int row = first; row <= last; ++row)
  {
    ui->treeView->expand(_proxy->index(row, 0, parent));
  }
}
