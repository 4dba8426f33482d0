/*
 * Extends Qt's widget-based file dialog by moving its file-name field into a frame where further
 * widgets can stand. The constructor restores the geometry, sets the start directory and rebuilds
 * that part of the layout; addWidgetToFileName relies on the rebuild having found the field.
 * getOpenFileName then runs the dialog, or in headless mode returns the answer taken for its
 * title.
 */
#include "utils/qt_file_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSettings>

#include "utils/file_dialogs.h"
#include "utils/headless_file_answers.h"
#include "utils/message_box.h"

namespace
{
const QString kGeometryKey = QStringLiteral("QtFileDialog::geometry");
}

QtFileDialog::QtFileDialog(QWidget* parent, const QString& caption, const QString& filter,
                           const QString& settings_name, const QString* selected_filter,
                           const QString* dir_path)
    : QFileDialog(parent, caption, dir_path ? *dir_path : QString(), filter)
{
  // Qt's own widgets: the native dialog has no layout to extend.
  setOption(QFileDialog::DontUseNativeDialog, true);
  restoreGeometry(QSettings().value(kGeometryKey).toByteArray());
  if (selected_filter)
  {
    selectNameFilter(*selected_filter);
  }
  if (!dir_path)
  {
    setDirectory(StoredDialogDirectory(settings_name));
  }

  // The file-name field sits in column 1 of the second-to-last row of the dialog's grid.
  auto* grid = qobject_cast<QGridLayout*>(layout());
  QLayoutItem* item = grid ? grid->itemAtPosition(grid->rowCount() - 2, 1) : nullptr;
  QWidget* filename_edit = item ? item->widget() : nullptr;
  if (!filename_edit)
  {
    // The frame pointer stays null, so the dialog keeps its usual layout and addWidgetToFileName
    // does nothing.
    return;
  }
  _filename_frame = new QFrame(this);
  _filename_frame->setFrameShape(QFrame::NoFrame);
  _filename_frame->setFrameShadow(QFrame::Raised);
  _filename_frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* frame_layout = new QHBoxLayout(_filename_frame);
  frame_layout->setContentsMargins(0, 0, 0, 0);
  // replaceWidget hands over the old layout item, which must be deleted here; the field itself
  // survives and moves into the frame next.
  delete grid->replaceWidget(filename_edit, _filename_frame);
  frame_layout->addWidget(filename_edit);
}

QtFileDialog::~QtFileDialog()
{
  // Runs however the dialog ended, cancelled ones included.
  QSettings().setValue(kGeometryKey, saveGeometry());
}

void QtFileDialog::addWidgetToFileName(QWidget* widget)
{
  if (_filename_frame)
  {
    _filename_frame->layout()->addWidget(widget);
  }
}

QString QtFileDialog::getOpenFileName()
{
  setFileMode(QFileDialog::ExistingFile);
  setAcceptMode(QFileDialog::AcceptOpen);
  if (IsHeadlessMode())
  {
    return TakeFileDialogAnswer(windowTitle());
  }
  if (exec() != QDialog::Accepted || selectedFiles().isEmpty())
  {
    return {};
  }
  return selectedFiles().constFirst();
}
