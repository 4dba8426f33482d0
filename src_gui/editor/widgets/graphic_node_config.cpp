/*
 * Edits one node instance in a dialog: its name, its condition scripts, its description and, for a
 * subtree, its ports with their values. The constructor copies the instance into the widgets, and
 * nothing flows back until done is called with Accepted and writeBack stores the fields. Between
 * the two, changes to the port table lead to checkValidation, which disables OK while a port name
 * is invalid or used twice. openTab brings up the tab that belongs to a clicked area and asks for
 * the focus through a queued signal.
 */
#include "editor/widgets/graphic_node_config.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTableWidgetItem>
#include <QTextCursor>

#include <vantu2/meta_types.h>
#include <vantu2/validators.h>

#include "ui_graphic_node_config.h"
#include "utils/dialog_geometry.h"

namespace
{
const QString kGeometryKey = QStringLiteral("GraphicNodeConfig::geometry");

// These are the positions of the pages in the form's tab widget and must follow their order there.
enum Tab : int
{
  TabRemap = 0,
  TabPre = 1,
  TabPost = 2,
  TabDescription = 3
};

QString qText(const std::string& text)
{
  return QString::fromStdString(text);
}

// Writes a text field into an attribute: a text sets it, an empty one removes it.
void storeAttribute(vantu::NodeInstance& instance, vantu::NodeAttribute attribute, const QString& text)
{
  if (text.isEmpty())
  {
    instance.attributes.erase(attribute);
  }
  else
  {
    instance.attributes[attribute] = text.toStdString();
  }
}
}  // namespace

GraphicNodeConfig::GraphicNodeConfig(vantu::NodeInstance::Ptr instance, bool v3Mode, QWidget* parent)
  : QDialog(parent), ui(new Ui::graphic_node_config), _instance(std::move(instance)), _v3Mode(v3Mode)
{
  ui->setupUi(this);
  RestoreDialogGeometry(this, kGeometryKey);
  // Only the tabs are hidden: the condition editors are still created below, so writeBack stores
  // the values they were filled with.
  if (_v3Mode)
  {
    for (const int tab : {TabPre, TabPost})
    {
      ui->tabWidget->setTabVisible(tab, false);
      ui->tabWidget->setTabEnabled(tab, false);
    }
  }
  // Hidden for every node at first; the SUBTREE branch below shows it again.
  ui->tabWidget->setTabVisible(TabRemap, false);
  ui->tabWidget->setTabEnabled(TabRemap, false);

  // The instance and its model are dereferenced here without a check, so the caller must pass
  // both.
  const vantu::NodeModel& model = *_instance->model;
  ui->labelNodeType->setText(QString::fromUtf8(BT::toStr(model.type)));
  ui->labelModelName->setText(qText(model.name));
  ui->lineEditInstanceName->setText(qText(_instance->instance_name));
  // The placeholder is the name that writeBack stores when the field is left empty.
  ui->lineEditInstanceName->setPlaceholderText(qText(model.name));

  // A missing attribute reads as an empty text, and storeAttribute turns an empty text back into a
  // missing one, so an untouched field adds nothing.
  const auto valueOf = [this](vantu::NodeAttribute attribute) {
    const auto found = _instance->attributes.find(attribute);
    return found != _instance->attributes.end() ? qText(found->second) : QString();
  };
  for (const vantu::NodeAttribute attribute : vantu::AllNodeAttributes())
  {
    QGridLayout* layout = vantu::IsPrecondition(attribute)    ? ui->gridLayoutPre
                          : vantu::IsPostcondition(attribute) ? ui->gridLayoutPost
                                                              : nullptr;
    // Attributes that are neither pre- nor postconditions get no editor here and no entry in
    // _conditions_widgets, so the loop in writeBack leaves them alone.
    if (layout != nullptr)
    {
      _conditions_widgets[attribute] =
        appendToLayout(layout, QString::fromUtf8(vantu::toStr(attribute)), valueOf(attribute));
    }
  }
  for (QGridLayout* layout : {ui->gridLayoutPre, ui->gridLayoutPost})
  {
    layout->setColumnStretch(0, 0);
    layout->setColumnStretch(1, 1);
  }

  if (model.type == BT::NodeType::SUBTREE)
  {
    ui->tabWidget->setTabVisible(TabRemap, true);
    ui->tabWidget->setTabEnabled(TabRemap, true);
    ui->tabWidget->setCurrentIndex(TabRemap);
    // Every port is listed; one without a value shows an empty one.
    const std::vector<std::string>& values = _instance->port_values;
    for (std::size_t k = 0; k < model.ports.size(); ++k)
    {
      // With three ports and one value, the second and third rows show an empty value instead of
      // reading past the end.
      addRemapPort(model.ports[k], k < values.size() ? values[k] : std::string());
    }
    // A subtree without ports fills no cell and so triggers no check by itself.
    checkValidation();
  }
  ui->textDescription->setPlainText(valueOf(vantu::NodeAttribute::comment));

  // Queued, so that the focus moves only after control is back in the event loop and the tab
  // switch in openTab is done. The request may carry a null pointer, which is ignored.
  connect(
    this, &GraphicNodeConfig::textWidgetFocusRequested, this,
    [](QPlainTextEdit* textEdit) {
      if (textEdit == nullptr)
      {
        return;
      }
      textEdit->setFocus(Qt::OtherFocusReason);
      textEdit->moveCursor(QTextCursor::End);
      textEdit->ensureCursorVisible();
    },
    Qt::QueuedConnection);
}

GraphicNodeConfig::~GraphicNodeConfig()
{
  delete ui;
}

GraphicNodeConfig::ConditionWidgets GraphicNodeConfig::appendToLayout(QGridLayout* layout, const QString& name,
                                                                      const QString& code)
{
  ConditionWidgets widgets{new QLabel(name, this), new QPlainTextEdit(code, this)};
  widgets.text_code->setMinimumHeight(50);
  widgets.text_code->setStyleSheet("QPlainTextEdit{ border: 1px solid black; }");
  // A fresh grid reports one row: the first condition goes to row 1.
  const int row = layout->rowCount();
  layout->addWidget(widgets.name, row, 0, Qt::AlignTop);
  layout->addWidget(widgets.text_code, row, 1, Qt::AlignTop);
  return widgets;
}

void GraphicNodeConfig::openTab(BtGraphics::ClickedArea clicked, int index)
{
  switch (clicked)
  {
    case BtGraphics::ClickedArea::kPreConditions:
      // In v3 mode the tab is hidden, so the click has no effect.
      if (!_v3Mode)
      {
        ui->tabWidget->setCurrentIndex(TabPre);
        requestFocus(ui->gridLayoutPre, index);
      }
      break;
    case BtGraphics::ClickedArea::kPostConditions:
      if (!_v3Mode)
      {
        ui->tabWidget->setCurrentIndex(TabPost);
        requestFocus(ui->gridLayoutPost, index);
      }
      break;
    case BtGraphics::ClickedArea::kPortRemaps:
      ui->tabWidget->setCurrentIndex(TabRemap);
      break;
    case BtGraphics::ClickedArea::kDescription:
      ui->tabWidget->setCurrentIndex(TabDescription);
      emit textWidgetFocusRequested(ui->textDescription);
      break;
    case BtGraphics::ClickedArea::kNone:
      break;
  }
}

void GraphicNodeConfig::requestFocus(QGridLayout* layout, int index)
{
  // Conditions start at row 1, so index 0 means row 1 and index 2 row 3; -1 stands for no
  // particular condition and also takes row 1. An index outside the grid ends in a null request,
  // which moves no focus.
  const int row = index == -1 ? 1 : index + 1;
  const QLayoutItem* item = row >= 0 && row < layout->rowCount() ? layout->itemAtPosition(row, 1) : nullptr;
  emit textWidgetFocusRequested(item != nullptr ? qobject_cast<QPlainTextEdit*>(item->widget()) : nullptr);
}

void GraphicNodeConfig::addRemapPort(const vantu::PortModel& parentPort, const std::string& subtree)
{
  const int row = ui->tablePorts->rowCount();
  ui->tablePorts->setRowCount(row + 1);

  auto* name = new QTableWidgetItem(qText(parentPort.name));
  // Only a REMAP port may be renamed here; the names of the others are locked and grey.
  if (parentPort.direction != BT::PortDirection::REMAP)
  {
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    name->setForeground(Qt::gray);
  }
  name->setToolTip(tr("Direction: %0").arg(QString::fromUtf8(BT::toStr(parentPort.direction))));
  ui->tablePorts->setItem(row, 0, name);

  auto* value = new QTableWidgetItem(qText(subtree));
  if (!parentPort.default_value.empty())
  {
    value->setToolTip(tr("Default: %0").arg(qText(parentPort.default_value)));
  }
  // The whole port model travels with the value cell, because writeBack rebuilds the model's ports
  // from it and takes only the name from column 0.
  value->setData(PortModelRole, QVariant::fromValue(parentPort));
  ui->tablePorts->setItem(row, 1, value);
}

void GraphicNodeConfig::on_buttonAdd_clicked()
{
  // Pressing the button twice gives two rows named "port_name", which checkValidation reports as a
  // duplicate until one is renamed.
  addRemapPort(vantu::PortModel{"port_name", BT::PortDirection::REMAP, "", "", ""}, "{tree_port_name}");
  checkValidation();
}

void GraphicNodeConfig::on_buttonRemove_clicked()
{
  const QList<QTableWidgetItem*> selected = ui->tablePorts->selectedItems();
  if (!selected.isEmpty())
  {
    ui->tablePorts->removeRow(selected.first()->row());
  }
  // Removing a row emits no cellChanged, so the check is called by hand; it can clear a duplicate
  // warning.
  checkValidation();
}

void GraphicNodeConfig::on_tablePorts_cellChanged(int, int)
{
  checkValidation();
}

void GraphicNodeConfig::on_tablePorts_itemSelectionChanged()
{
  const QList<QTableWidgetItem*> selected = ui->tablePorts->selectedItems();
  const QTableWidgetItem* value = selected.isEmpty() ? nullptr : ui->tablePorts->item(selected.first()->row(), 1);
  // The direction is read from the port model in the value cell; with no selection the button is
  // disabled, as it is for ports that are not REMAP.
  const bool remap = value != nullptr &&
                     value->data(PortModelRole).value<vantu::PortModel>().direction == BT::PortDirection::REMAP;
  ui->buttonRemove->setEnabled(remap);
}

void GraphicNodeConfig::checkValidation()
{
  QString message;
  QSet<QString> names;
  const int rows = ui->tablePorts->rowCount();
  // Stops at the first invalid name, so the warning names one problem at a time.
  for (int row = 0; row < rows && message.isEmpty(); ++row)
  {
    const QTableWidgetItem* item = ui->tablePorts->item(row, 0);
    // A name cell that has no item yet is treated as an empty name.
    const QString name = item != nullptr ? item->text() : QString();
    if (const vantu::Valid valid = vantu::CheckPortName(name.toStdString()); !valid)
    {
      message = qText(valid.error());
    }
    names.insert(name);
  }
  // The set drops repeats: "in", "out", "in" give 2 names for 3 rows. The comparison makes sense
  // only when the loop ran through every row, which an empty message shows.
  if (message.isEmpty() && names.size() != rows)
  {
    message = tr("Duplicate");
  }
  if (!message.isEmpty())
  {
    message.prepend(tr("Invalid port name: "));
  }
  ui->labelWarning->setText(message);
  ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(message.isEmpty());
}

// Accepting and rejecting both come through here, so the geometry is kept either way while the
// instance changes only on Accepted. Writing back comes before QDialog::done, so that whoever
// reacts to its signals finds the new values.
void GraphicNodeConfig::done(int res)
{
  SaveDialogGeometry(this, kGeometryKey);
  if (res == QDialog::Accepted)
  {
    writeBack();
  }
  QDialog::done(res);
}

void GraphicNodeConfig::writeBack()
{
  // A reference to the instance's own model: the port changes below reach everyone who shares that
  // model.
  vantu::NodeModel& model = *_instance->model;
  const QString name = ui->lineEditInstanceName->text();
  _instance->instance_name = name.isEmpty() ? model.name : name.toStdString();
  for (const auto& [attribute, widgets] : _conditions_widgets)
  {
    storeAttribute(*_instance, attribute, widgets.text_code->toPlainText());
  }
  if (model.type == BT::NodeType::SUBTREE)
  {
    // Ports and values are rebuilt together, row by row, so that position k means the same port in
    // both lists, as the constructor expects. An empty value is stored too, or the later ones
    // would move up.
    model.ports.clear();
    _instance->port_values.clear();
    for (int row = 0; row < ui->tablePorts->rowCount(); ++row)
    {
      // addRemapPort fills both cells of a row, which is why neither is tested for null.
      const QTableWidgetItem* value = ui->tablePorts->item(row, 1);
      vantu::PortModel port = value->data(PortModelRole).value<vantu::PortModel>();
      port.name = ui->tablePorts->item(row, 0)->text().toStdString();
      model.ports.push_back(std::move(port));
      _instance->port_values.push_back(value->text().toStdString());
    }
  }
  storeAttribute(*_instance, vantu::NodeAttribute::comment, ui->textDescription->toPlainText());
}
