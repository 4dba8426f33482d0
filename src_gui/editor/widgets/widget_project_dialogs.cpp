/*
 * Puts the project questions to the user and turns the pressed button into a plain answer. The
 * yes-or-no questions go through ShowWarning, and the save and export dialogs share run(). Both
 * run() and askUnsavedChanges() test for headless mode themselves and log the answer they give in
 * place of a window.
 */
#include "editor/widgets/widget_project_dialogs.h"

#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include "editor/widgets/export_project_dialog.h"
#include "editor/widgets/save_project_dialog.h"
#include "utils/message_box.h"

namespace
{
bool run(QDialog& dialog)
{
  if (!IsHeadlessMode())
  {
    return dialog.exec() == QDialog::Accepted;
  }
  // The button box is looked up by type, so any dialog with a standard OK button works here. The
  // dialog must keep that button's state current without being shown, as SaveProjectDialog does by
  // checking its path on each text change. A dialog without an OK button counts as rejected.
  const auto* box = dialog.findChild<QDialogButtonBox*>();
  const QPushButton* ok = box != nullptr ? box->button(QDialogButtonBox::Ok) : nullptr;
  const bool accepted = ok != nullptr && ok->isEnabled();
  qInfo() << "[headless]" << dialog.windowTitle() << ":"
          << (accepted ? QStringLiteral("dialog not shown, accepted as proposed")
                       : QStringLiteral("dialog not shown, nothing usable proposed"));
  return accepted;
}
}  // namespace

ProjectDialogs::UnsavedChoice WidgetProjectDialogs::askUnsavedChanges(QWidget* parent)
{
  const QString title = QObject::tr("Unsaved changes!");
  // The headless answer is Discard while the box's default button is Cancel, so this case is
  // decided before ShowWarning is reached.
  if (IsHeadlessMode())
  {
    qInfo() << "[headless]" << title << ":" << QStringLiteral("not asked, the changes are dropped");
    return UnsavedChoice::Discard;
  }
  switch (ShowWarning(parent, title,
                      QObject::tr("If you continue, any modification will be lost.\nDo you want to save changes?"),
                      QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel))
  {
    case QMessageBox::Save:
      return UnsavedChoice::Save;
    case QMessageBox::Discard:
      return UnsavedChoice::Discard;
    // Anything but an explicit Save or Discard cancels, so nothing is lost by dismissing the box.
    default:
      return UnsavedChoice::Cancel;
  }
}

bool WidgetProjectDialogs::confirmExportUnsaved(QWidget* parent)
{
  return ShowWarning(parent, QObject::tr("Some files are not saved"),
                     QObject::tr("There are some files that have unsaved changes.\nAll files will be saved with "
                                 "their current state, Continue?"),
                     QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::No;
}

bool WidgetProjectDialogs::confirmExportOverwrite(QWidget* parent, const QStringList& existing)
{
  // Overwriting needs an explicit Yes, and No is the default. The export question above is the
  // reverse: there only No stops it.
  return ShowWarning(parent, QObject::tr("Overwrite files?"),
                     QObject::tr("These files exist already and will be overwritten:\n%0\nContinue?")
                       .arg(existing.join('\n')),
                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

bool WidgetProjectDialogs::runSaveDialog(SaveProjectDialog& dialog)
{
  return run(dialog);
}

bool WidgetProjectDialogs::runExportDialog(ExportProjectDialog& dialog)
{
  return run(dialog);
}
