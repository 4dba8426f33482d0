/*
 * Turns the XML text of one element into a proposed node model and lets the user correct it. The
 * constructor parses the text once and fills the form: name, possible node types, and one table
 * row per port. The parsed document dies with the constructor, so getNodeModel() later reads
 * everything back from the widgets, and _has_element alone remembers whether there was an element
 * to describe.
 */
#include "widgets/model_wizard.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include <tinyxml2.h>

#include "ui_model_wizard.h"

namespace
{
bool isReservedAttribute(const char* name)
{
  // Wrapped in a QByteArray so that == compares characters; on two plain char pointers it would
  // compare addresses.
  const QByteArray attribute(name);
  return attribute.startsWith('_') || attribute == "name" || attribute == "ID";
}

QComboBox* makeDirectionCombo()
{
  // getNodeModel() casts the entry's index straight to BT::PortDirection, so these entries must
  // stay in the order of that enum: In/Out is index 2.
  auto* combo = new QComboBox();
  combo->addItems({"Input", "Output", "In/Out"});
  combo->setCurrentIndex(0);
  return combo;
}
}  // namespace

ModelWizard::ModelWizard(QString xml_text, QWidget* parent)
    : QDialog(parent), ui(new Ui::ModelWizard)
{
  ui->setupUi(this);

  const QByteArray utf8 = xml_text.toUtf8();
  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  const bool parsed = doc.Parse(utf8.constData(), static_cast<size_t>(utf8.size())) ==
                      tinyxml2::XML_SUCCESS;
  const tinyxml2::XMLElement* element = parsed ? doc.FirstChildElement() : nullptr;
  _has_element = element != nullptr;
  if (!element)
  {
    // Nothing to propose: say why and leave only the way out.
    ui->label->setText("The node could not be read from its XML text:");
    ui->labelNodeType->setStyleSheet("color: red;");
    ui->labelNodeType->setTextFormat(Qt::PlainText);
    ui->labelNodeType->setText(parsed ? QString("The text holds no element.") : QString::fromUtf8(doc.ErrorStr()));
    ui->label_2->hide();
    ui->widget->hide();
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    return;
  }

  // A generic element (<Action ID="MoveTo"/>) names its model in "ID"; the reader looks the
  // model up by that name, so the proposal takes it too.
  const char* id = element->Attribute("ID");
  ui->labelNodeType->setText(QString::fromUtf8(id ? id : element->Name()));

  // The child count limits the types on offer: none leaves action and condition, one leaves
  // decorator and control, two or more leave control alone.
  int children = 0;
  for (auto* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
  {
    ++children;
  }
  ui->radioAction->setVisible(children == 0);
  ui->radioCondition->setVisible(children == 0);
  ui->radioDecorator->setVisible(children == 1);
  ui->radioControl->setVisible(children >= 1);
  QRadioButton* proposed =
      children == 0 ? ui->radioAction : (children == 1 ? ui->radioDecorator : ui->radioControl);
  proposed->setChecked(true);

  for (auto* attr = element->FirstAttribute(); attr; attr = attr->Next())
  {
    if (isReservedAttribute(attr->Name()))
    {
      continue;
    }
    // Rows are appended, so the ports of the model keep the order of the attributes in the XML.
    const int row = ui->tablePorts->rowCount();
    ui->tablePorts->insertRow(row);
    ui->tablePorts->setCellWidget(row, 0, makeDirectionCombo());
    ui->tablePorts->setItem(row, 1, new QTableWidgetItem(QString::fromUtf8(attr->Name())));
  }
}

ModelWizard::~ModelWizard()
{
  delete ui;
}

vantu::NodeModel::Ptr ModelWizard::getNodeModel()
{
  // Without an element the name label holds the parser's error text, which must not become a model
  // name.
  if (!_has_element)
  {
    return nullptr;
  }
  auto model = std::make_shared<vantu::NodeModel>();
  model->name = ui->labelNodeType->text().toStdString();

  // Ties each radio button to its type and the number of children that type accepts; a control
  // node takes one or more, a decorator exactly one.
  const struct
  {
    QRadioButton* radio;
    BT::NodeType type;
    vantu::Range children;
  } choices[] = {
      {ui->radioAction, BT::NodeType::ACTION, {0, 0}},
      {ui->radioCondition, BT::NodeType::CONDITION, {0, 0}},
      {ui->radioControl, BT::NodeType::CONTROL, {1, vantu::Range::Unbounded}},
      {ui->radioDecorator, BT::NodeType::DECORATOR, {1, 1}},
  };
  for (const auto& choice : choices)
  {
    if (choice.radio->isChecked())
    {
      model->type = choice.type;
      model->num_children = choice.children;
      break;
    }
  }

  for (int row = 0; row < ui->tablePorts->rowCount(); ++row)
  {
    vantu::PortModel port;
    const QTableWidgetItem* name = ui->tablePorts->item(row, 1);
    port.name = name ? name->text().toStdString() : std::string();
    const auto* combo = qobject_cast<QComboBox*>(ui->tablePorts->cellWidget(row, 0));
    port.direction = static_cast<BT::PortDirection>(combo ? combo->currentIndex() : 0);
    model->ports.push_back(std::move(port));
  }
  model->options = vantu::NodeModel::Editable;
  return model;
}
