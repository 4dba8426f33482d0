/*
 * Moves queries between the filter field, query files, the table and the rest of the program, with
 * one model holding what the table lists. A typed filter or a readable entry of a loaded file goes
 * out as a request; the evaluated query comes back through onQueryAdded, which gives it a colour,
 * a row and a colour button. Saving and exporting write what the model lists at that moment.
 * Changes of order, check state and colour end in the same changed signal, while a removal reports
 * the query's uid.
 */
#include "replay/widgets/query_builder_widget.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>

#include "editor/tree_file_writer.h"
#include "replay/new_query.h"
#include "replay/queries_model.h"
#include "replay/query_colors.h"
#include "replay/query_file.h"
#include "replay/statistics_file.h"
#include "ui_query_builder_widget.h"
#include "utils/file_dialogs.h"
#include "utils/message_box.h"
#include "utils/modal_dialog.h"

namespace
{
constexpr int kColumnColor = 3;
constexpr int kNarrowColumnWidth = 20;
const QString kQueriesFilter = QStringLiteral("BT Queries JSON file (*.btquery)");
const QString kQueriesKey = QStringLiteral("QueryBuilderWidget::Queries");

QString colorButtonStyle(const std::string& color)
{
  return QStringLiteral("QPushButton{background-color:%0}").arg(QString::fromStdString(color));
}

// Shared by saving and exporting; a successful write shows nothing.
void warnWriteFailed(QWidget* parent, const vantu::Valid& written)
{
  if (!written)
  {
    ShowWarning(parent, QueryBuilderWidget::tr("Error writing file"), QString::fromStdString(written.error()));
  }
}
}  // namespace

QueryBuilderWidget::QueryBuilderWidget(QWidget* parent)
  : QWidget(parent)
  , ui(new Ui::QueryBuilderWidget)
  , _model(new QueriesModel(this))
{
  ui->setupUi(this);
  // The model must be set first: the header has no sections to size without it, and setModel()
  // replaces the selection model that initConnections() connects to.
  ui->tableView->setModel(_model);
  updateTableView();
  initConnections();
}

QueryBuilderWidget::~QueryBuilderWidget()
{
  delete ui;
}

void QueryBuilderWidget::setNodeFilter(const QString& instancePath, const QString& modelName)
{
  // Setting the text also updates the Add button, through the textChanged connection.
  ui->lineEditFilter->setText(ui->rbName->isChecked() ? instancePath : modelName);
}

void QueryBuilderWidget::onQueryAdded(vantu::LogQuery::Ptr query)
{
  vantu::AssignQueryColor(*query);
  // Read before the query is added, when the row count equals the index of the new last row. The
  // colour is assigned earlier still, because the row's button is painted with it.
  const int row = _model->rowCount();
  _model->addQuery(query);
  setRowColorButton(row, query);
  ui->lineEditFilter->clear();
}

void QueryBuilderWidget::clear()
{
  ui->lineEditFilter->clear();
  _model->clear();
}

void QueryBuilderWidget::onQueryAddRequested()
{
  // As typed: a name may begin or end with blanks.
  std::string filter = ui->lineEditFilter->text().toStdString();
  // The Add button is disabled while the field is empty, but this slot is public and can be called
  // without it.
  if (filter.empty())
  {
    ShowWarning(this, tr("Error in filtering..."), tr("The filter is empty, can't create a query."));
    return;
  }
  const auto type = ui->rbName->isChecked() ? vantu::QueryInfo::InstanceName : vantu::QueryInfo::NodeType;
  emit queryRequested(vantu::NewQuery(type, std::move(filter)));
}

void QueryBuilderWidget::onSaveRequested()
{
  const QString path = SaveFileDialog(this, tr("Save Queries"), kQueriesFilter, kQueriesKey, "btquery");
  if (!path.isEmpty())
  {
    warnWriteFailed(this, WriteFileAtomically(path, vantu::QueriesFileText(_model->queries())));
  }
}

void QueryBuilderWidget::onLoadRequested()
{
  const QString path = LoadFileDialog(this, tr("Load Queries"), kQueriesFilter, kQueriesKey);
  if (path.isEmpty())
  {
    return;
  }
  // An unreadable file ends the load before anything is requested. The table is not cleared, so
  // loaded queries join those already listed.
  const auto elements = vantu::ReadQueriesFile(path);
  if (!elements)
  {
    ShowWarning(this, elements.error().title, elements.error().text);
    return;
  }
  // Each query is evaluated, and listed when it finds something, before the next is requested.
  for (const vantu::QueryFileElement& element : *elements)
  {
    // An element without a query carries the reason it was skipped; the warning does not stop the
    // elements after it.
    if (element.query)
    {
      emit queryRequested(element.query);
    }
    else
    {
      ShowWarning(this, element.skipped.title, element.skipped.text);
    }
  }
}

void QueryBuilderWidget::onExportStatisticsRequested()
{
  const QString path = SaveFileDialog(this, tr("Export Queries Statistics"),
                                      QStringLiteral("BT Queries Export JSON file (*.btstats)"),
                                      QStringLiteral("QueryBuilderWidget::QueriesExport"), "btstats");
  if (path.isEmpty())
  {
    return;
  }
  warnWriteFailed(this, WriteFileAtomically(path, vantu::StatisticsFileText(_model->queries())));
  // The picture of the timeline is written even so.
  emit queryStatisticsExportRequested(path);
}

void QueryBuilderWidget::initConnections()
{
  connect(ui->lineEditFilter, &QLineEdit::textChanged, this,
          [this](const QString& text) { ui->buttonAddFilter->setEnabled(!text.isEmpty()); });
  connect(ui->buttonAddFilter, &QPushButton::clicked, this, &QueryBuilderWidget::onQueryAddRequested);
  connect(ui->buttonRemoveFilter, &QPushButton::clicked, this, &QueryBuilderWidget::onRemoveRequested);
  connect(ui->buttonMoveDown, &QPushButton::clicked, this, [this] { moveSelected(1); });
  connect(ui->buttonMoveUp, &QPushButton::clicked, this, [this] { moveSelected(-1); });
  connect(ui->buttonLoadQueries, &QPushButton::clicked, this, &QueryBuilderWidget::onLoadRequested);
  connect(ui->buttonSaveQueries, &QPushButton::clicked, this, &QueryBuilderWidget::onSaveRequested);
  connect(ui->buttonExportStatistics, &QPushButton::clicked, this, &QueryBuilderWidget::onExportStatisticsRequested);
  connect(ui->tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &QueryBuilderWidget::onSelectionChanged);
  connect(_model, &QueriesModel::rowsMoved, this, &QueryBuilderWidget::changed);
  // Only a change of the check state, which is a query's visibility, is passed on; updates that
  // name other roles stay inside the table.
  connect(_model, &QueriesModel::dataChanged, this,
          [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
            if (roles.contains(Qt::CheckStateRole))
            {
              emit changed();
            }
          });
}

void QueryBuilderWidget::updateTableView()
{
  QHeaderView* header = ui->tableView->horizontalHeader();
  for (const int column : {0, 1, kColumnColor})
  {
    header->resizeSection(column, kNarrowColumnWidth);
    header->setSectionResizeMode(column, QHeaderView::Fixed);
  }
  // The filter column takes the width that the three fixed columns of 20 pixels leave.
  header->setSectionResizeMode(2, QHeaderView::Stretch);
  ui->tableView->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void QueryBuilderWidget::setRowColorButton(int row, vantu::LogQuery::Ptr query)
{
  auto* container = new QWidget;
  auto* layout = new QHBoxLayout(container);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* button = new QPushButton(container);
  button->setMaximumHeight(20);
  button->setFlat(true);
  button->setToolTip(tr("Click to choose another color"));
  button->setStyleSheet(colorButtonStyle(query->color));
  layout->addWidget(button);
  // The button keeps the query itself and not its row number, so it still recolours the right
  // query after rows have moved or been removed.
  connect(button, &QPushButton::clicked, this, [this, button, query] {
    QColorDialog dialog(QColor::fromString(query->color), this);
    if (RunModalDialog(dialog) != QDialog::Accepted)
    {
      return;
    }
    // name() yields "#rrggbb", so the stored colour has no alpha. The same string goes into the
    // button's style sheet.
    query->color = dialog.selectedColor().name().toStdString();
    button->setStyleSheet(colorButtonStyle(query->color));
    emit changed();
  });
  // The view takes ownership of the container, and the button goes with it as its child. The row
  // must already be in the model, or the index would be invalid and the widget would not be
  // placed.
  ui->tableView->setIndexWidget(_model->index(row, kColumnColor), container);
  // A newly listed query counts as a change too, so onQueryAdded needs no signal of its own.
  emit changed();
}

void QueryBuilderWidget::onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
  if (selected.isEmpty() && deselected.isEmpty())
  {
    return;
  }
  // `selected` holds only what this change added: going from one row to another leaves it filled,
  // while clearing the selection leaves it empty and disables the buttons.
  const bool enable = !selected.isEmpty();
  for (QPushButton* button : {ui->buttonRemoveFilter, ui->buttonMoveDown, ui->buttonMoveUp})
  {
    button->setEnabled(enable);
  }
}

void QueryBuilderWidget::onRemoveRequested()
{
  const int row = selectedRow();
  if (row < 0)
  {
    return;
  }
  const QModelIndex index = _model->index(row, 0);
  // The uid has to be read while the row exists. The signal follows the removal, so its receivers
  // find the model without the query.
  const int uid = _model->uid(index);
  _model->remove(index);
  emit queryRemoved(uid);
}

void QueryBuilderWidget::moveSelected(int offset)
{
  if (const int row = selectedRow(); row >= 0)
  {
    // Destination first, then the selected row: moving row 2 up calls move(1, 2).
    _model->move(row + offset, row);
  }
}

int QueryBuilderWidget::selectedRow() const
{
  // selectedRows() lists only rows selected in all their columns; none or several of them give -1,
  // and the callers then do nothing.
  const QModelIndexList rows = ui->tableView->selectionModel()->selectedRows();
  return rows.size() == 1 ? rows.first().row() : -1;
}
