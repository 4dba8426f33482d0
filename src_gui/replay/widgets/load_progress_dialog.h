#pragma once

#include <QElapsedTimer>
#include <QPointer>

#include "replay/load_progress.h"

class QProgressDialog;
class QWidget;

// A busy indicator with the stage's name, shown once a load takes longer than half a second;
// nothing in headless mode.
class LoadProgressDialog : public LoadProgress
{
public:
  explicit LoadProgressDialog(QWidget* parent);
  ~LoadProgressDialog() override;

  void setStage(const QString& stage) override;
  void finish() override;

private:
  QWidget* _parent;
  QPointer<QProgressDialog> _dialog;
  QElapsedTimer _elapsed;
};
