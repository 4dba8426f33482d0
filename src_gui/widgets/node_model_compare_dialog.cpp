/*
 * Prints two models as XML into two read-only editors that scroll together, and keeps the user's
 * choice between them. The choice lives in _keep_current, which follows the rbCurrent button
 * through its toggled slot; setRadioEnabled() can take the choice away and settle it on the new
 * model.
 */
#include "widgets/node_model_compare_dialog.h"

#include <QScrollBar>

#include <vantu2/xml_writer.h>

#include <exception>

#include "ui_node_model_compare_dialog.h"
#include "utils/dialog_geometry.h"
#include "widgets/code_editor/qxml_highlighter.h"

namespace
{
const QString kGeometryKey = QStringLiteral("NodeModelCompareDialog::geometry");

// A model the writer cannot print (an undefined type) shows the writer's reason instead.
QString printModel(const vantu::NodeModel& model)
{
  try
  {
    return QString::fromStdString(vantu::PrintXML(model, true));
  }
  catch (const std::exception& error)
  {
    return QString::fromUtf8(error.what());
  }
}
}  // namespace

NodeModelCompareDialog::NodeModelCompareDialog(const vantu::NodeModel& currentModel,
                                               const vantu::NodeModel& newModel, QWidget* parent)
    : QDialog(parent), ui(new Ui::NodeModelCompareDialog)
{
  ui->setupUi(this);
  ui->frameWarning->hide();

  // The lambdas below copy this array of pointers, since they run long after the constructor's
  // local is gone.
  QCodeEditor* const editors[] = {ui->textExisting, ui->textOverwriting};
  for (QCodeEditor* editor : editors)
  {
    editor->setReadOnly(true);
    editor->setHighlighter(new QXMLHighlighter());
    // Unwrapped, each XML line takes one row, so equal scroll values show equal line numbers on
    // both sides.
    editor->setWordWrapMode(QTextOption::NoWrap);
    // Both views scroll as one; setting a bar to its own value raises nothing, so this settles.
    connect(editor->horizontalScrollBar(), &QScrollBar::valueChanged, this, [editors](int value) {
      for (QCodeEditor* view : editors)
      {
        view->horizontalScrollBar()->setValue(value);
      }
    });
    connect(editor->verticalScrollBar(), &QScrollBar::valueChanged, this, [editors](int value) {
      for (QCodeEditor* view : editors)
      {
        view->verticalScrollBar()->setValue(value);
      }
    });
  }
  ui->textExisting->setPlainText(printModel(currentModel));
  ui->textOverwriting->setPlainText(printModel(newModel));

  RestoreDialogGeometry(this, kGeometryKey);
  setRadioEnabled(true);
}

NodeModelCompareDialog::~NodeModelCompareDialog()
{
  // Has to run while the dialog still has its size and position, hence in the destructor's body.
  SaveDialogGeometry(this, kGeometryKey);
  delete ui;
}

void NodeModelCompareDialog::setWarning(QString warning)
{
  // Tree names come from files: never let them be read as markup.
  ui->textWarning->setPlainText(warning);
  ui->frameWarning->setVisible(!warning.isEmpty());
}

void NodeModelCompareDialog::setRadioEnabled(bool enable)
{
  if (!enable)
  {
    // Checking this button unchecks rbCurrent, whose toggled signal then sets _keep_current to
    // false. Enabling the choice again later does not bring the earlier selection back.
    ui->rbLoad->setChecked(true);
  }
  ui->rbCurrent->setVisible(enable);
  ui->rbLoad->setVisible(enable);
  ui->labelRadio->setVisible(enable);
  ui->labelOK->setVisible(!enable);
}

bool NodeModelCompareDialog::keepCurrent() const
{
  return _keep_current;
}

void NodeModelCompareDialog::on_rbCurrent_toggled(bool checked)
{
  // setupUi() connects this slot by its name, so the slot and the rbCurrent widget must be renamed
  // together.
  _keep_current = checked;
}
