/*
 * Edits a list of include paths in a table and reports it as a whole. Rows come from
 * setInculdes(), the add button, the import dialog or typing in place. checkRow() tests each path
 * on disk and stores the verdict on the item, where onSelectionChanged() reads it to enable the
 * open button. updateIncludes() rereads the table and emits the complete list, so the table is the
 * only store.
 */
#include "editor/widgets/include_files_widget.h"

#include <QCheckBox>
#include <QDir>
#include <QFocusEvent>
#include <QHeaderView>
#include <QSettings>

#include "ui_include_files_widget.h"
#include "utils/qt_file_dialog.h"

namespace
{
constexpr int kValidRole = Qt::UserRole + 1;
constexpr int kMaxTableHeight = 100;
const char* const kRelativeBrowseKey = "resolveBrowseToLocal::include";
}  // namespace

IncludeFilesWidget::IncludeFilesWidget(const QString& filepath, QWidget* parent)
  : QWidget(parent), ui(new Ui::IncludeFilesWidget), _parent_file_path(filepath)
{
  // Also connects the on_toolButton..._clicked slots by name; renaming a slot or its button breaks
  // the link without a compile error.
  ui->setupUi(this);
  if (filepath.startsWith(':'))
  {
    // Includes resolve against the file's directory, which a never saved file lacks.
    setToolTip(tr("Please save the new file before adding includes"));
    setEnabled(false);
    // Leaves the table without event filter and connections, so rows set later are shown but their
    // changes go unreported.
    return;
  }
  ui->tableWidget->installEventFilter(this);
  connect(ui->tableWidget, &QTableWidget::itemSelectionChanged, this, &IncludeFilesWidget::onSelectionChanged);
  // Only text changes count as edits. The flag, colours and tooltip that checkRow() sets carry
  // other roles and therefore do not report the list again.
  connect(ui->tableWidget->model(), &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
            if (roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole))
            {
              updateIncludes();
            }
          });
  connect(ui->tableWidget, &QTableWidget::itemChanged, this, &IncludeFilesWidget::checkRow);
  adjustHeight();
}

IncludeFilesWidget::~IncludeFilesWidget()
{
  delete ui;
}

void IncludeFilesWidget::setInculdes(const QStringList& includes)
{
  ui->tableWidget->setRowCount(0);
  for (const QString& include : includes)
  {
    addItem(include);
  }
  adjustHeight();
}

bool IncludeFilesWidget::eventFilter(QObject* watched, QEvent* event)
{
  // Focus lost to another window, such as the import dialog, has a different reason and keeps the
  // selection, which the import needs afterwards.
  if (watched == ui->tableWidget && event->type() == QEvent::FocusOut &&
      static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
  {
    ui->tableWidget->clearSelection();
  }
  return QWidget::eventFilter(watched, event);
}

void IncludeFilesWidget::on_toolButtonAdd_clicked()
{
  addItem();
  adjustHeight();
  updateIncludes();
}

void IncludeFilesWidget::on_toolButtonRemove_clicked()
{
  ui->tableWidget->removeRow(ui->tableWidget->currentRow());
  adjustHeight();
  // Removing a row raises no dataChanged, so the shorter list has to be reported by hand.
  updateIncludes();
}

void IncludeFilesWidget::on_toolButtonOpen_clicked()
{
  const QList<QTableWidgetItem*> selected = ui->tableWidget->selectedItems();
  if (selected.size() == 1)
  {
    emit openIncludeRequested(getInfo(selected.front()->text()).absoluteFilePath());
  }
}

void IncludeFilesWidget::on_toolButtonImport_clicked()
{
  QtFileDialog dialog(this, tr("Select an include file"), tr("Single XML (*.xml)"), "MainWindow::actionLoadFile");
  auto* relative = new QCheckBox(tr("Select as relative path"), &dialog);
  relative->setToolTip(tr("The selected file path will be converted to relative path with respect to the tree file."));
  relative->setFocusPolicy(Qt::NoFocus);
  relative->setChecked(QSettings().value(kRelativeBrowseKey, true).toBool());
  dialog.addWidgetToFileName(relative);

  const QString chosen = dialog.getOpenFileName();
  if (chosen.isEmpty())
  {
    return;
  }
  // Reached only when a file was chosen; cancelling does not store the check box.
  QSettings().setValue(kRelativeBrowseKey, relative->isChecked());

  QString text = chosen;
  if (relative->isChecked() && QDir::isAbsolutePath(chosen))
  {
    // With the tree file /a/trees/main.xml, choosing /a/common/x.xml gives ../common/x.xml.
    text = QFileInfo(_parent_file_path).absoluteDir().relativeFilePath(chosen);
  }
  const QList<QTableWidgetItem*> selected = ui->tableWidget->selectedItems();
  if (!selected.isEmpty())
  {
    selected.front()->setText(text);
  }
  else
  {
    addItem(text);
  }
  adjustHeight();
  updateIncludes();
  emit openIncludeRequested(chosen);
}

int IncludeFilesWidget::addItem(const QString& text)
{
  const int row = ui->tableWidget->rowCount();
  ui->tableWidget->insertRow(row);
  auto* item = new QTableWidgetItem(text);
  ui->tableWidget->setItem(row, 0, item);
  checkRow(item);
  return row;
}

void IncludeFilesWidget::adjustHeight()
{
  // With 30-pixel rows, two rows give 63 pixels, while four give 123 and are cut to 100.
  const int rows = ui->tableWidget->rowCount() * ui->tableWidget->verticalHeader()->defaultSectionSize() + 3;
  ui->tableWidget->setMaximumHeight(std::min(rows, kMaxTableHeight));
}

QFileInfo IncludeFilesWidget::getInfo(const QString& path) const
{
  // An absolute `path` ignores the directory.
  return QFileInfo(QFileInfo(_parent_file_path).absoluteDir(), QDir::cleanPath(path));
}

void IncludeFilesWidget::updateIncludes()
{
  QStringList includes;
  for (int row = 0; row < ui->tableWidget->rowCount(); ++row)
  {
    const QTableWidgetItem* item = ui->tableWidget->item(row, 0);
    // A missing item counts as an empty string, so list positions keep matching row numbers.
    includes.append(item ? item->text() : QString());
  }
  emit includesUpdated(includes);
}

void IncludeFilesWidget::checkRow(QTableWidgetItem* item)
{
  // Without this the setData() calls below would raise itemChanged and enter this method again.
  // The model itself is not blocked, so the view still repaints.
  const QSignalBlocker blocker(ui->tableWidget);
  item->setData(kValidRole, false);
  if (item->text().isEmpty())
  {
    item->setToolTip(tr("Enter a absolute path or relative to `%1`").arg(_parent_file_path));
    item->setBackground(QColor(255, 105, 55, 55));
    return;
  }
  item->setBackground(Qt::transparent);
  const QFileInfo info = getInfo(item->text());
  item->setToolTip(info.absoluteFilePath());
  // The suffix comparison is case-sensitive: x.XML counts as invalid.
  const bool valid = info.exists() && info.isFile() && info.suffix() == QLatin1String("xml");
  item->setData(kValidRole, valid);
  item->setForeground(valid ? Qt::black : Qt::red);
}

void IncludeFilesWidget::onSelectionChanged()
{
  const QList<QTableWidgetItem*> selected = ui->tableWidget->selectedItems();
  ui->toolButtonRemove->setEnabled(!selected.isEmpty());
  ui->toolButtonOpen->setEnabled(!selected.isEmpty() && selected.front()->data(kValidRole).toBool());
}
