#include "replay/widgets/load_progress_dialog.h"

#include <QProgressDialog>

#include "utils/message_box.h"

namespace
{
// Short loads show no window at all.
constexpr int kShowAfterMs = 500;
}

LoadProgressDialog::LoadProgressDialog(QWidget* parent)
  : _parent(parent)
{
}

LoadProgressDialog::~LoadProgressDialog()
{
  finish();
}

void LoadProgressDialog::setStage(const QString& stage)
{
  if (IsHeadlessMode())
  {
    return;
  }
  if (!_dialog)
  {
    _elapsed.start();
    // A busy indicator: the stages have no measurable progress of their own.
    _dialog = new QProgressDialog(stage, QString(), 0, 0, _parent);
    _dialog->setWindowTitle(QObject::tr("Loading log"));
    _dialog->setWindowModality(Qt::WindowModal);
    _dialog->setMinimumDuration(kShowAfterMs);
  }
  _dialog->setLabelText(stage);
  // The dialog's own timer shows it while events are processed; a stage that starts late shows
  // it at once.
  if (_elapsed.elapsed() >= kShowAfterMs)
  {
    _dialog->show();
  }
}

void LoadProgressDialog::finish()
{
  delete _dialog;
}
