#pragma once

#include <QDialog>
#include <QString>

#include <vantu2/node_model.h>

namespace Ui
{
class NodeModelCompareDialog;
}

// Shows a model about to be replaced beside its replacement, both as XML, with the trees that
// use it; lets the user choose which one stays, or only asks to confirm the overwrite.
class NodeModelCompareDialog : public QDialog
{
  Q_OBJECT

public:
  NodeModelCompareDialog(const vantu::NodeModel& currentModel, const vantu::NodeModel& newModel, QWidget* parent);
  ~NodeModelCompareDialog() override;

  // The trees that use the model, one per line; shown as plain text, hidden when empty.
  void setWarning(QString warning);
  // Without the choice the new model is chosen and OK confirms the overwrite.
  void setRadioEnabled(bool enable);
  // After acceptance: true when the current model is to stay.
  bool keepCurrent() const;

private slots:
  void on_rbCurrent_toggled(bool checked);

private:
  Ui::NodeModelCompareDialog* ui;
  bool _keep_current = true;
};
