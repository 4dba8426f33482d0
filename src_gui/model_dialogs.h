#pragma once

#include <QString>

#include <optional>

#include <vantu2/core.h>

class QWidget;

namespace vantu
{

// The modal dialogs the data facade opens while it reads files. Tests and headless runs put
// their own answers in; the program installs the real dialogs.
class ModelDialogs
{
public:
  virtual ~ModelDialogs() = default;

  // The model the user described for the XML text of one element whose model is unknown;
  // empty when the user cancelled.
  virtual std::optional<NodeModel> importModel(const QString& xml_text) = 0;

  // Asks whether `new_model` may replace `current_model` (used by the trees listed in
  // `warning`, one per line). Empty when rejected; otherwise true to keep the current model.
  virtual std::optional<bool> compareModels(const NodeModel& current_model,
                                            const NodeModel& new_model,
                                            const QString& warning,
                                            QWidget* parent) = 0;
};

}  // namespace vantu
