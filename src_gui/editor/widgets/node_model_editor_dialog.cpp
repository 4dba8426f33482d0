/*
 * Fills a dialog from a node model and builds a new model out of its widgets. Both constructors
 * end in init(), which applies the limits of the type, runs a full check and restores the
 * geometry. The port table is the only store of the ports: name, default and description are
 * items, while type and direction are combo boxes set as cell widgets, and getModel() and
 * moveSelectedRow() rely on that split. Edits of the name or of a table item lead to
 * checkValidation(), which shows the first error found and enables OK only when there is none.
 */
#include "editor/widgets/node_model_editor_dialog.h"

#include <QComboBox>
#include <QListView>
#include <QPushButton>
#include <QSet>
#include <QStandardItemModel>

#include <vantu2/validators.h>

#include "ui_node_model_editor_dialog.h"
#include "utils/dialog_geometry.h"
#include "utils/port_type_checks.h"

namespace
{
const QString kGeometryKey = QStringLiteral("NodeModelEditorDialog::geometry");
const QString kSubTree = QStringLiteral("SubTree");

enum Column : int
{
  ColumnName = 0,
  ColumnType = 1,
  ColumnDirection = 2,
  ColumnDefault = 3,
  ColumnDescription = 4
};

constexpr int kRemapIndex = static_cast<int>(BT::PortDirection::REMAP);

// Entry index = direction value. A remapping belongs to one sub-tree node and is never chosen
// here: its entry is hidden and disabled, and a row that shows it cannot be changed.
QComboBox* makeDirectionCombo(BT::PortDirection direction)
{
  auto* combo = new QComboBox();
  combo->addItems({"Input", "Output", "In/Out", QString::fromUtf8(BT::toStr(BT::PortDirection::REMAP))});
  // Hiding affects only the popup list; disabling also keeps the arrow keys and the mouse wheel
  // from reaching the entry.
  qobject_cast<QStandardItemModel*>(combo->model())->item(kRemapIndex)->setEnabled(false);
  qobject_cast<QListView*>(combo->view())->setRowHidden(kRemapIndex, true);
  // Connected before the index is set below, so a port that starts as a remapping is locked by the
  // same handler.
  QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                   [combo](int index) { combo->setEnabled(index != kRemapIndex); });
  combo->setCurrentIndex(static_cast<int>(direction));
  return combo;
}

QComboBox* makeTypeCombo(const std::string& type_id)
{
  auto* combo = new QComboBox();
  combo->setEditable(true);
  for (const auto& known : KnownPortTypes())
  {
    const QString text = QString::fromStdString(known);
    // The text is stored as data too, which lets typeOf() tell these entries from ones the combo
    // box adds for typed text, as those carry no data.
    combo->addItem(text, text);
  }
  const QString type = QString::fromStdString(type_id);
  const int index = combo->findText(type, Qt::MatchExactly | Qt::MatchCaseSensitive);
  // An unknown type gives -1, which clears the entry that addItem() made current; the text is then
  // put into the edit field, so a type outside the list survives.
  combo->setCurrentIndex(index);
  if (index < 0 && !type.isEmpty())
  {
    combo->setEditText(type);
  }
  return combo;
}

QString textOf(const QTableWidgetItem* item)
{
  return item ? item->text() : QString();
}

// The type the user chose: a known entry by its data, otherwise the typed text without blanks.
std::string typeOf(const QComboBox* combo)
{
  const int index = combo->currentIndex();
  // The index can still point to an entry while other text has been typed. With "int" current and
  // " int64 " typed, the texts differ and the result is "int64".
  if (index >= 0 && combo->currentText() == combo->itemText(index) && combo->itemData(index).isValid())
  {
    return combo->itemData(index).toString().toStdString();
  }
  return combo->currentText().trimmed().toStdString();
}

BT::PortDirection directionOf(const QComboBox* combo)
{
  // A missing combo box or an empty choice counts as an input.
  return combo && combo->currentIndex() >= 0 ? static_cast<BT::PortDirection>(combo->currentIndex())
                                             : BT::PortDirection::INPUT;
}
}  // namespace

NodeModelEditorDialog::NodeModelEditorDialog(std::shared_ptr<vantu::NodeModelLibrary> modelLibrary, QString toEdit,
                                             bool clone, QWidget* parent)
    : QDialog(parent), ui(new Ui::NodeModelEditorDialog), _model_library(std::move(modelLibrary))
{
  ui->setupUi(this);

  const std::string edit_name = toEdit.toStdString();
  vantu::NodeModel::Ptr model;
  if (_model_library)
  {
    if (auto it = _model_library->find(edit_name); it != _model_library->end())
    {
      model = it->second;
    }
  }
  // Without a library, or with a name it does not hold, the dialog starts blank, as for a new
  // model.
  if (!model)
  {
    init(QString());
    return;
  }

  ui->lineeditName->setText(toEdit);
  const QString type_text = QString::fromUtf8(BT::toStr(model->type));
  for (const vantu::PortModel& port : model->ports)
  {
    addPort(port);
  }
  _icon_name = model->icon_name;
  _subtree_plus = model->hasOption(vantu::NodeModel::SubtreePlus);

  if (clone)
  {
    std::string candidate = edit_name;
    // The name was found in the library, so the loop runs at least once. For "Foo" it tries
    // "Foo_copy", then "Foo_copy_1", "Foo_copy_2" and so on until one is free.
    for (int counter = 0; libraryHolds(candidate); ++counter)
    {
      candidate = model->name + "_copy";
      if (counter != 0)
      {
        candidate += '_';
        candidate += std::to_string(counter);
      }
    }
    ui->lineeditName->setText(QString::fromStdString(candidate));
  }
  else
  {
    // checkValidation() accepts this one name although the library holds it. A clone leaves the
    // member empty, so the name of its original is refused.
    _editing_model = toEdit;
    // An Action may become a Condition and back; no other type can change.
    auto* entries = qobject_cast<QStandardItemModel*>(ui->comboType->model());
    for (int i = 0; i < ui->comboType->count(); ++i)
    {
      const QString entry = ui->comboType->itemText(i);
      const bool allowed = entry == type_text || (type_text == "Action" && entry == "Condition") ||
                           (type_text == "Condition" && entry == "Action");
      entries->item(i)->setEnabled(allowed);
    }
  }
  // Must come after the ports and _editing_model are set: the check in init() then sees the whole
  // model and does not take the model's own name for a duplicate.
  init(type_text);
}

NodeModelEditorDialog::NodeModelEditorDialog(std::shared_ptr<vantu::NodeModelLibrary> modelLibrary, QString type,
                                             QWidget* parent)
    : QDialog(parent), ui(new Ui::NodeModelEditorDialog), _model_library(std::move(modelLibrary))
{
  ui->setupUi(this);
  init(type);
}

NodeModelEditorDialog::~NodeModelEditorDialog()
{
  // Runs for accepted and cancelled dialogs alike, and has to precede the deletion of the widgets.
  SaveDialogGeometry(this, kGeometryKey);
  delete ui;
}

void NodeModelEditorDialog::init(QString type)
{
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  connect(ui->buttonMoveDown, &QPushButton::clicked, this, [this] { moveSelectedRow(+1); });
  connect(ui->buttonMoveUp, &QPushButton::clicked, this, [this] { moveSelectedRow(-1); });
  setWarning(QString());

  if (type == kSubTree)
  {
    // With index -1 the combo box shows its placeholder, and getModel() recognises a sub-tree by
    // that placeholder text.
    ui->comboType->setCurrentIndex(-1);
    ui->comboType->setPlaceholderText(kSubTree);
    ui->comboType->setEnabled(false);
    ui->lineeditName->setReadOnly(true);
  }
  else if (!type.isEmpty())
  {
    const int index = ui->comboType->findText(type, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
    {
      ui->comboType->setCurrentIndex(index);
    }
    ui->lineeditName->setFocus();
  }
  checkValidation();
  RestoreDialogGeometry(this, kGeometryKey);
}

void NodeModelEditorDialog::setReadOnly()
{
  _read_only = true;
  setWindowTitle("Node Model (not editable)");
  ui->comboType->setEnabled(false);
  ui->lineeditName->setReadOnly(true);
  ui->lineeditName->setFocusPolicy(Qt::NoFocus);
  ui->lineeditName->clearFocus();
  ui->tablePorts->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ui->tablePorts->setFocusPolicy(Qt::NoFocus);
  ui->tablePorts->clearFocus();
  ui->buttonsWidget->hide();
  // This drops the OK button, which is why checkValidation() tests the button for null; the
  // setItem() calls below can still trigger that check.
  ui->buttonBox->setStandardButtons(QDialogButtonBox::Cancel);
  ui->buttonBox->button(QDialogButtonBox::Cancel)->setText("Close");

  for (int row = 0; row < ui->tablePorts->rowCount(); ++row)
  {
    for (int column : {ColumnType, ColumnDirection})
    {
      auto* combo = qobject_cast<QComboBox*>(ui->tablePorts->cellWidget(row, column));
      if (!combo)
      {
        continue;
      }
      // Read before removeCellWidget(), which gives up the combo box. The text then takes its
      // place as a plain item.
      const QString text = combo->currentText();
      ui->tablePorts->removeCellWidget(row, column);
      ui->tablePorts->setItem(row, column, new QTableWidgetItem(text));
    }
  }
}

void NodeModelEditorDialog::setWarning(QString text)
{
  ui->labelExclamation->setVisible(!text.isEmpty());
  ui->labelExclamation->setToolTip(text);
}

// Reads types and directions from the combo boxes, so it needs them in place: after setReadOnly()
// each type would keep its default and each direction would be an input.
vantu::NodeModel NodeModelEditorDialog::getModel()
{
  vantu::NodeModel model;
  model.name = ui->lineeditName->text().toStdString();
  model.icon_name = _icon_name;
  // Assigns the whole option set, so it must precede setOption().
  model.options = vantu::NodeModel::Editable;
  model.setOption(vantu::NodeModel::SubtreePlus, _subtree_plus);

  // The cases follow the order of the entries in the form's type box; reordering them there
  // changes the resulting type. A control node takes one or more children, a decorator exactly
  // one.
  switch (ui->comboType->currentIndex())
  {
    case 0:
      model.type = BT::NodeType::ACTION;
      break;
    case 1:
      model.type = BT::NodeType::CONDITION;
      break;
    case 2:
      model.type = BT::NodeType::CONTROL;
      model.num_children = {1, vantu::Range::Unbounded};
      break;
    case 3:
      model.type = BT::NodeType::DECORATOR;
      model.num_children = {1, 1};
      break;
    default:
      model.type = ui->comboType->placeholderText() == kSubTree ? BT::NodeType::SUBTREE : BT::NodeType::UNDEFINED;
      break;
  }

  // Row order becomes port order, which is what the move buttons change.
  for (int row = 0; row < ui->tablePorts->rowCount(); ++row)
  {
    vantu::PortModel port;
    port.name = textOf(ui->tablePorts->item(row, ColumnName)).toStdString();
    if (const auto* combo = qobject_cast<QComboBox*>(ui->tablePorts->cellWidget(row, ColumnType)))
    {
      port.type_id = typeOf(combo);
    }
    port.direction = directionOf(qobject_cast<QComboBox*>(ui->tablePorts->cellWidget(row, ColumnDirection)));
    port.default_value = textOf(ui->tablePorts->item(row, ColumnDefault)).toStdString();
    port.description = textOf(ui->tablePorts->item(row, ColumnDescription)).toStdString();
    model.ports.push_back(std::move(port));
  }
  return model;
}

void NodeModelEditorDialog::addPort(const vantu::PortModel& port)
{
  QTableWidget* table = ui->tablePorts;
  const int row = table->rowCount();
  table->insertRow(row);
  // Setting an item can trigger checkValidation() on the half-built row. It reads only names, so
  // the cells still to come do not matter.
  table->setItem(row, ColumnName, new QTableWidgetItem(QString::fromStdString(port.name)));
  table->setCellWidget(row, ColumnType, makeTypeCombo(port.type_id));
  table->setCellWidget(row, ColumnDirection, makeDirectionCombo(port.direction));
  table->setItem(row, ColumnDefault, new QTableWidgetItem(QString::fromStdString(port.default_value)));
  table->setItem(row, ColumnDescription, new QTableWidgetItem(QString::fromStdString(port.description)));
}

void NodeModelEditorDialog::checkValidation()
{
  const QString name = ui->lineeditName->text();
  QString message;
  if (const vantu::Valid valid = vantu::CheckModelName(name.toStdString()); !valid)
  {
    message = QString::fromStdString(valid.error());
  }
  else if (name != _editing_model && libraryHolds(name.toStdString()))
  {
    message = "The model name already exists.";
  }
  else
  {
    QString port_error;
    QSet<QString> names;
    for (int row = 0; row < ui->tablePorts->rowCount() && port_error.isEmpty(); ++row)
    {
      const QString port_name = textOf(ui->tablePorts->item(row, ColumnName));
      if (const vantu::Valid valid = vantu::CheckPortName(port_name.toStdString()); !valid)
      {
        port_error = QString::fromStdString(valid.error());
      }
      // A repeated name does not enlarge the set: rows "in", "out", "in" give two names for three
      // rows, which is reported as a duplicate. The comparison below holds only if the loop
      // reached the last row, hence its test for an empty error.
      names.insert(port_name);
    }
    if (port_error.isEmpty() && names.size() < ui->tablePorts->rowCount())
    {
      port_error = "Duplicate";
    }
    if (!port_error.isEmpty())
    {
      message = "Invalid port name: " + port_error;
    }
  }

  ui->labelWarning->setText(message);
  if (QPushButton* ok = ui->buttonBox->button(QDialogButtonBox::Ok))
  {
    ok->setEnabled(message.isEmpty());
  }
}

void NodeModelEditorDialog::on_buttonAdd_clicked()
{
  vantu::PortModel port;
  // Adding two ports in a row repeats this name, so OK stays disabled until one of them is
  // renamed.
  port.name = "key_name";
  port.direction = BT::PortDirection::INPUT;
  addPort(port);
  checkValidation();
}

void NodeModelEditorDialog::on_buttonRemove_clicked()
{
  const QList<QTableWidgetItem*> selected = ui->tablePorts->selectedItems();
  if (!selected.isEmpty())
  {
    ui->tablePorts->removeRow(selected.first()->row());
  }
  // Removing a row raises no cellChanged, yet it may resolve the error shown.
  checkValidation();
}

void NodeModelEditorDialog::on_lineeditName_textEdited(const QString&)
{
  checkValidation();
}

void NodeModelEditorDialog::on_tablePorts_cellChanged(int, int)
{
  checkValidation();
}

void NodeModelEditorDialog::on_tablePorts_itemSelectionChanged()
{
  const QModelIndexList rows = ui->tablePorts->selectionModel()->selectedRows();
  if (rows.isEmpty())
  {
    ui->buttonRemove->setEnabled(false);
    ui->buttonMoveUp->setEnabled(false);
    ui->buttonMoveDown->setEnabled(false);
    return;
  }
  const int row = rows.first().row();
  ui->buttonRemove->setEnabled(true);
  // With three rows, row 0 can only move down, row 1 both ways and row 2 only up.
  ui->buttonMoveUp->setEnabled(row != 0);
  ui->buttonMoveDown->setEnabled(row != ui->tablePorts->rowCount() - 1);
}

void NodeModelEditorDialog::moveSelectedRow(int distance)
{
  QTableWidget* table = ui->tablePorts;
  const QModelIndexList rows = table->selectionModel()->selectedRows();
  if (rows.size() != 1)
  {
    return;
  }
  const int from = rows.first().row();
  const int to = from + distance;
  if (to < 0 || to >= table->rowCount())
  {
    return;
  }

  // Between takeItem() and setItem() a name cell is empty, and checkValidation() would report it.
  // No check is needed afterwards, since a swap leaves the set of names unchanged.
  const bool was_blocked = table->blockSignals(true);
  for (int column = 0; column < table->columnCount(); ++column)
  {
    // Both items are taken out before either is put back, because setItem() deletes an item that
    // still occupies the cell.
    QTableWidgetItem* item_from = table->takeItem(from, column);
    QTableWidgetItem* item_to = table->takeItem(to, column);
    auto* combo_from = qobject_cast<QComboBox*>(table->cellWidget(from, column));
    auto* combo_to = qobject_cast<QComboBox*>(table->cellWidget(to, column));
    if (item_from && item_to)
    {
      table->setItem(from, column, item_to);
      table->setItem(to, column, item_from);
    }
    else if (combo_from && combo_to)
    {
      // The combo boxes stay in their cells and swap texts, since the table owns its cell widgets.
      // Only the table's signals are blocked, so a direction box still locks or unlocks itself
      // when a remapping moves.
      const QString text_from = combo_from->currentText();
      combo_from->setCurrentText(combo_to->currentText());
      combo_to->setCurrentText(text_from);
    }
    else
    {
      // Put back what was taken so that nothing is lost.
      if (item_from)
      {
        table->setItem(from, column, item_from);
      }
      if (item_to)
      {
        table->setItem(to, column, item_to);
      }
      qWarning() << "col" << column << "has inconsistent values";
    }
  }
  table->blockSignals(was_blocked);
  // Comes after the signals are restored, so that the selection handler can update the move
  // buttons for the new row.
  table->selectRow(to);
}

bool NodeModelEditorDialog::libraryHolds(const std::string& name) const
{
  // Without a library no name counts as taken.
  return _model_library && _model_library->contains(name);
}
