/*
 * Lets the user choose the project's path and tick the modified files to save with it. The path
 * field is the centre: each change of its text runs the check, which puts the resolved path in the
 * field's tooltip, sets its marks and switches OK. The dialog keeps no copy of its state, so
 * projectPath() and filesToSave() read the answers back from the widgets. The slots named on_...
 * are connected by setupUi(), so a widget and its slot must be renamed together.
 */
#include "editor/widgets/save_project_dialog.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidgetItem>

#include "editor/project_path_checks.h"
#include "editor/save_target.h"
#include "editor/widgets/center_check_state_widget.h"
#include "editor/widgets/path_field_marks.h"
#include "ui_save_project_dialog.h"
#include "utils/dialog_geometry.h"
#include "utils/file_dialogs.h"

namespace
{
const QString kGeometryKey = QStringLiteral("SaveProjectDialog::geometry");
}  // namespace

SaveProjectDialog::SaveProjectDialog(const QString& projectpath, const QString& projectName, QWidget* parent)
  : QDialog(parent)
  , ui(new Ui::SaveProjectDialog)
{
  ui->setupUi(this);
  ui->tableFiles->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
  // Setting the text runs the check through the textChanged slot, so the tooltip is ready when the
  // next call copies it into the field. That call is made by hand because setText() does not emit
  // editingFinished.
  ui->lineEditPath->setText(projectpath.isEmpty() ? projectName : projectpath);
  on_lineEditPath_editingFinished();
  RestoreDialogGeometry(this, kGeometryKey);
}

SaveProjectDialog::~SaveProjectDialog()
{
  SaveDialogGeometry(this, kGeometryKey);
  delete ui;
}

// Rows follow the order of the set, by path. Column 0 holds a check box widget for a modified file
// and a plain "n/a" item for another; filesToSave() tells them apart by this.
void SaveProjectDialog::addFiles(std::set<std::pair<QString, bool>> files)
{
  for (const auto& [path, modified] : files)
  {
    const int row = ui->tableFiles->rowCount();
    ui->tableFiles->insertRow(row);
    auto* name = new QTableWidgetItem(QFileInfo(path).fileName());
    // The tooltip is also the storage of the full path that filesToSave() returns. The visible
    // name would not do, as two folders may hold files of the same name.
    name->setToolTip(path);
    if (modified)
    {
      ui->tableFiles->setCellWidget(row, 0, new CenterCheckStateWidget(true));
      name->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    else
    {
      auto* unavailable = new QTableWidgetItem(tr("n/a"));
      unavailable->setTextAlignment(Qt::AlignCenter);
      unavailable->setFlags(Qt::NoItemFlags);
      ui->tableFiles->setItem(row, 0, unavailable);
      name->setFlags(Qt::NoItemFlags);
    }
    ui->tableFiles->setItem(row, 1, name);
  }
  ui->tableFiles->setCurrentItem(nullptr);
}

std::set<QString> SaveProjectDialog::filesToSave() const
{
  std::set<QString> paths;
  for (int row = 0; row < ui->tableFiles->rowCount(); ++row)
  {
    // An "n/a" row has an item but no cell widget, so the cast gives null and the row is skipped.
    const auto* check = qobject_cast<CenterCheckStateWidget*>(ui->tableFiles->cellWidget(row, 0));
    if (check != nullptr && check->checkbox->isChecked())
    {
      paths.insert(ui->tableFiles->item(row, 1)->toolTip());
    }
  }
  return paths;
}

QString SaveProjectDialog::projectPath() const
{
  // A text typed without finishing the edit is not yet normalised: the check's target is what
  // was validated, not the text resolved against the process's directory.
  const QString checked = ui->lineEditPath->toolTip();
  // The condition covers both tests: a refused path or an empty tooltip gives the typed text, and
  // otherwise the resolved path is returned.
  return pathRefused() || checked.isEmpty() ? ui->lineEditPath->text() : checked;
}

void SaveProjectDialog::on_buttonBrowse_clicked()
{
  // It starts where the path field points.
  const QString proposed = projectPath();
  const QString path = SaveFileDialog(this, tr("Save BehaviorTree Project file"), tr("BT Project XML file (*.btproj)"),
                                      kLastSaveFolderKey, QStringLiteral("btproj"),
                                      proposed.isEmpty() ? nullptr : &proposed);
  // Cancelling gives an empty path and leaves the field as it was. A chosen path goes through the
  // same check as a typed one.
  if (!path.isEmpty())
  {
    ui->lineEditPath->setText(path);
  }
}

void SaveProjectDialog::on_lineEditPath_textChanged(const QString& text)
{
  QPushButton* ok = ui->buttonBox->button(QDialogButtonBox::Ok);
  // The field starts out refused with OK off, so the early return below needs no clean-up. Only a
  // verdict without an error lifts this.
  ok->setEnabled(false);
  SetPathFieldMarks(ui->lineEditPath, false, true);
  const PathVerdict verdict = CheckProjectFilePath(text, StoredDialogDirectory(kLastSaveFolderKey));
  // The tooltip is set for a refused path too, so pathRefused() has to be asked before the tooltip
  // is used as a path.
  ui->lineEditPath->setToolTip(verdict.toolTip);
  if (verdict.error)
  {
    return;
  }
  ok->setEnabled(true);
  SetPathFieldMarks(ui->lineEditPath, verdict.warning, false);
}

void SaveProjectDialog::on_lineEditPath_editingFinished()
{
  // A refused text stays as typed, so that the user can correct it.
  if (!pathRefused())
  {
    ui->lineEditPath->setText(ui->lineEditPath->toolTip());
  }
}

bool SaveProjectDialog::pathRefused() const
{
  return ui->lineEditPath->property("error").toBool();
}
