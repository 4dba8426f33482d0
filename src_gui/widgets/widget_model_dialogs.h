#pragma once

#include "model_dialogs.h"

namespace vantu
{

// The program's model dialogs: the model wizard and the model comparison. In headless mode
// neither opens; each logs a "[headless]" line and gives the answer of a user who closes it
// at once (no model imported; the current model kept).
class WidgetModelDialogs : public ModelDialogs
{
public:
  std::optional<NodeModel> importModel(const QString& xml_text) override;
  std::optional<bool> compareModels(const NodeModel& current_model, const NodeModel& new_model,
                                    const QString& warning, QWidget* parent) override;
};

}  // namespace vantu
