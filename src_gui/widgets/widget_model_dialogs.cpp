/*
 * Runs the two dialogs modally and turns how they end into an optional, where nullopt means that
 * the user gave no answer. The headless test comes before a dialog is built, because exec would
 * wait for a user who is not there.
 */
#include "widgets/widget_model_dialogs.h"

#include <QApplication>
#include <QDebug>

#include "utils/message_box.h"
#include "widgets/model_wizard.h"
#include "widgets/node_model_compare_dialog.h"

namespace vantu
{

std::optional<NodeModel> WidgetModelDialogs::importModel(const QString& xml_text)
{
  if (IsHeadlessMode())
  {
    qInfo() << "[headless]" << QStringLiteral("Model Importer") << ":"
            << QStringLiteral("dialog not shown, no model imported");
    return std::nullopt;
  }
  // Over the window, whose style sheet it takes.
  ModelWizard wizard(xml_text, QApplication::activeWindow());
  if (wizard.exec() != QDialog::Accepted)
  {
    return std::nullopt;
  }
  const NodeModel::Ptr model = wizard.getNodeModel();
  // Even an accepted wizard may hold no model, which counts as no import. The model is copied, so
  // the result does not depend on the wizard.
  return model ? std::optional<NodeModel>(*model) : std::nullopt;
}

std::optional<bool> WidgetModelDialogs::compareModels(const NodeModel& current_model,
                                                      const NodeModel& new_model, const QString& warning,
                                                      QWidget* parent)
{
  if (IsHeadlessMode())
  {
    qInfo() << "[headless]" << QStringLiteral("Overwriting Exisiting Model") << ":"
            << QStringLiteral("dialog not shown, the current model %1 is kept")
                   .arg(QString::fromStdString(current_model.name));
    // True has the meaning of keepCurrent below; nullopt would report a cancelled dialog instead.
    return true;
  }
  NodeModelCompareDialog dialog(current_model, new_model, parent);
  dialog.setWarning(warning);
  if (dialog.exec() != QDialog::Accepted)
  {
    return std::nullopt;
  }
  return dialog.keepCurrent();
}

}  // namespace vantu
