#pragma once

#include <QDialog>

#include <vantu2/node_model.h>

namespace Ui
{
class ModelWizard;
}

// Proposes a model for a node element whose model is unknown: the type from the number of
// child elements, the input ports from its attributes. The user corrects type and directions.
class ModelWizard : public QDialog
{
  Q_OBJECT

public:
  ModelWizard(QString xml_text, QWidget* parent);
  ~ModelWizard() override;

  // The described model; null when the text held no element (OK is then disabled).
  vantu::NodeModel::Ptr getNodeModel();

private:
  Ui::ModelWizard* ui;
  bool _has_element = false;
};
