/*
 * Lets the user choose a directory, a project name and a target name for each tree file, and
 * judges the choice on every change. Directory changes run through on_lineEditPath_textChanged,
 * which sets _has_valid_dir and recomputes the targets; name changes run through
 * onTableDataChanged, which leads to _has_valid_names. Both end in updateValidation, which sets
 * the OK button from the two flags. The code writes to the table it listens to, so
 * _check_name_change_flag is held false during its own changes. Callers read the result through
 * projectPath and filesToSave.
 */
#include "editor/widgets/export_project_dialog.h"

#include <QBrush>
#include <QColor>
#include <QFileInfo>
#include <QIcon>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSettings>
#include <QSignalBlocker>
#include <QTableWidgetItem>

#include <unordered_map>

#include "editor/export_file_names.h"
#include "editor/project_file.h"
#include "editor/project_path_checks.h"
#include "editor/widgets/path_field_marks.h"
#include "ui_export_project_dialog.h"
#include "utils/dialog_geometry.h"
#include "utils/file_dialogs.h"

namespace
{
const QString kGeometryKey = QStringLiteral("ExportProjectDialog::geometry");
const QString kTreeFileSuffix = QStringLiteral(".xml");
}  // namespace

ExportProjectDialog::ExportProjectDialog(const QString& projectpath, const QString& projectTitle, QWidget* parent)
  : QDialog(parent)
  , ui(new Ui::ExportProjectDialog)
{
  ui->setupUi(this);
  updateProjectDir(ProposedExportDirectory(projectpath, baseDirectory()));
  ui->lineEditName->setText(projectpath.isEmpty() ? projectTitle + ".btproj" : QFileInfo(projectpath).fileName());
  // setText on the name field emits no editingFinished, and the directory was judged before there
  // was a name; this pass computes the project's target with both in place.
  on_lineEditPath_editingFinished();
  connect(ui->tableFiles->model(), &QAbstractItemModel::dataChanged, this, &ExportProjectDialog::onTableDataChanged);
  RestoreDialogGeometry(this, kGeometryKey);
}

ExportProjectDialog::~ExportProjectDialog()
{
  SaveDialogGeometry(this, kGeometryKey);
  delete ui;
}

bool ExportProjectDialog::addFiles(std::set<std::pair<QString, bool>> files)
{
  std::unordered_map<QString, QString> names;
  bool anyUnsaved = false;
  std::set<QString> unsaved;
  for (const auto& [path, changed] : files)
  {
    names.emplace(path, QFileInfo(path).fileName());
    if (changed)
    {
      unsaved.insert(path);
      anyUnsaved = true;
    }
  }
  // Works on the whole map of source path to target name, so it has to run before the names go
  // into rows.
  handleFileNameDuplicates(names);

  {
    // Without this each setItem would reach onTableDataChanged, whose sort can move rows while
    // `row` still stands for the old position.
    const QScopedValueRollback quiet(_check_name_change_flag, false);
    for (const auto& [path, name] : names)
    {
      const int row = ui->tableFiles->rowCount();
      ui->tableFiles->insertRow(row);
      // A template path is shown by its base name, ":/resources/untitled_1.xml" as "untitled_1";
      // SourcePath keeps the full path for filesToSave.
      const QString shown = path.startsWith(':') ? QFileInfo(path).completeBaseName() : path;
      auto* source = new QTableWidgetItem(shown);
      source->setToolTip(shown);
      source->setData(SourcePath, path);
      // Leaving out the editable flag locks the source column; the name in column 0 keeps the
      // default flags and can be edited.
      source->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
      if (unsaved.contains(path))
      {
        source->setIcon(QIcon(":/resources/icons_svg/asterisk.svg"));
      }
      ui->tableFiles->setItem(row, 1, source);
      ui->tableFiles->setItem(row, 0, new QTableWidgetItem(name));
      // Reads the item of column 0, so it must follow the setItem above.
      updateItemFullpath(row);
    }
    updateDuplicateFileNames();
  }
  // The map has no order of its own, so the rows are sorted once all of them are complete.
  ui->tableFiles->sortItems(0, Qt::AscendingOrder);
  ui->tableFiles->setCurrentItem(nullptr);
  return anyUnsaved;
}

QString ExportProjectDialog::projectPath() const
{
  return _project_dir.filePath(ui->lineEditName->text());
}

std::set<std::pair<QString, QString>> ExportProjectDialog::filesToSave() const
{
  std::set<std::pair<QString, QString>> pairs;
  for (int row = 0; row < ui->tableFiles->rowCount(); ++row)
  {
    // The source comes from the role and not from the cell text, which for a template is only its
    // base name.
    pairs.emplace(ui->tableFiles->item(row, 1)->data(SourcePath).toString(),
                  _project_dir.filePath(ui->tableFiles->item(row, 0)->text()));
  }
  return pairs;
}

bool ExportProjectDialog::openAfterSave() const
{
  return ui->checkBoxOpen->isChecked();
}

void ExportProjectDialog::on_buttonBrowse_clicked()
{
  const QString start = baseDirectory();
  const QString directory = SaveDirDialog(this, tr("Save BehaviorTree Project file"), kProjectDirKey, &start);
  if (!directory.isEmpty())
  {
    updateProjectDir(directory);
  }
}

void ExportProjectDialog::on_lineEditPath_textChanged(const QString& text)
{
  const PathVerdict verdict = CheckExportDirectory(text, baseDirectory());
  ui->lineEditPath->setToolTip(verdict.toolTip);
  // _project_dir keeps the last usable directory while the field is wrong; code that shows targets
  // must therefore test _has_valid_dir first.
  _has_valid_dir = !verdict.error;
  // The targets follow the field while it names a usable directory.
  if (_has_valid_dir)
  {
    _project_dir.setPath(verdict.toolTip);
  }
  updateAllFullpaths();
  updateValidation();
}

void ExportProjectDialog::on_lineEditPath_editingFinished()
{
  // A typed directory is taken as it stands, never its parent; one that cannot be used stays
  // as typed, red, rather than being replaced by a directory the user did not name.
  const QString text = ui->lineEditPath->text();
  if (text.isEmpty())
  {
    updateProjectDir(baseDirectory());
    return;
  }
  if (!_has_valid_dir)
  {
    return;
  }
  // For a usable directory, on_lineEditPath_textChanged has left the resolved path in the tool
  // tip. It is what gets stored and put into the field, so the tool tip is part of the dialog's
  // state and not just a hint.
  const QString directory = ui->lineEditPath->toolTip();
  QSettings().setValue(kProjectDirKey, directory);
  updateProjectDir(directory);
}

void ExportProjectDialog::on_lineEditName_editingFinished()
{
  const QString name = ui->lineEditName->text();
  const QString suffixed = WithProjectSuffix(name);
  if (suffixed != name)
  {
    ui->lineEditName->setText(suffixed);
  }
  updateProjectFullpath();
}

QString ExportProjectDialog::baseDirectory()
{
  return ExportBaseDirectory(StoredDialogDirectory(kProjectDirKey));
}

void ExportProjectDialog::onTableDataChanged(const QModelIndex& topLeft, const QModelIndex&, const QList<int>& roles)
{
  // Changes made by the dialog itself end here; otherwise the setText and setData calls below
  // would call this slot again.
  if (!_check_name_change_flag)
  {
    return;
  }
  {
    const QScopedValueRollback quiet(_check_name_change_flag, false);
    // An empty role list means that anything may have changed, so it counts as an edit of the
    // name.
    const bool nameEdited = roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole);
    if (nameEdited && topLeft.column() == 0)
    {
      QTableWidgetItem* item = ui->tableFiles->item(topLeft.row(), 0);
      if (!item->text().endsWith(kTreeFileSuffix))
      {
        // A typed "a" becomes "a.xml" before the target and the clashes are worked out from it.
        item->setText(item->text() + kTreeFileSuffix);
      }
      updateItemFullpath(topLeft.row());
      updateDuplicateFileNames();
    }
  }
  // Sorting comes last because it may move the edited row, and topLeft.row() is used until then.
  ui->tableFiles->sortItems(0, Qt::AscendingOrder);
}

void ExportProjectDialog::updateProjectDir(const QString& path)
{
  {
    // The same text again emits no change, and the field must be judged anyway: once.
    const QSignalBlocker blocker(ui->lineEditPath);
    ui->lineEditPath->setText(path);
  }
  // The blocked signal would have called this slot, so it is called by hand, exactly once.
  on_lineEditPath_textChanged(path);
}

void ExportProjectDialog::updateItemFullpath(int row)
{
  QTableWidgetItem* item = ui->tableFiles->item(row, 0);
  const QString target = _has_valid_dir ? _project_dir.filePath(item->text()) : QString();
  item->setToolTip(target);
  // Without a usable directory the target is empty, and the row is then not marked as existing.
  item->setData(TargetExists, !target.isEmpty() && QFileInfo::exists(target));
  colourRow(row);
}

void ExportProjectDialog::updateAllFullpaths()
{
  {
    // Tool tip, data and colour each emit dataChanged, which must not be taken for an edit by the
    // user.
    const QScopedValueRollback quiet(_check_name_change_flag, false);
    for (int row = 0; row < ui->tableFiles->rowCount(); ++row)
    {
      updateItemFullpath(row);
    }
  }
  updateProjectFullpath();
}

void ExportProjectDialog::updateProjectFullpath()
{
  const QString target = _has_valid_dir ? projectPath() : QString();
  ui->lineEditName->setToolTip(target);
  // An existing project file is only marked; updateValidation does not look at it, so OK stays
  // available.
  SetPathFieldMarks(ui->lineEditName, !target.isEmpty() && QFileInfo::exists(target), false);
}

void ExportProjectDialog::updateDuplicateFileNames()
{
  // Names are counted in full before any row is judged: for "a.xml", "a.xml", "b.xml" the counts
  // are 2 and 1, both "a.xml" rows are marked and OK is disabled. Callers hold
  // _check_name_change_flag false, since marking a row changes the table.
  std::unordered_map<QString, int> rowsByName;
  for (int row = 0; row < ui->tableFiles->rowCount(); ++row)
  {
    ++rowsByName[ui->tableFiles->item(row, 0)->text()];
  }
  _has_valid_names = true;
  for (int row = 0; row < ui->tableFiles->rowCount(); ++row)
  {
    QTableWidgetItem* item = ui->tableFiles->item(row, 0);
    const bool clashes = rowsByName[item->text()] > 1;
    _has_valid_names = _has_valid_names && !clashes;
    item->setData(NameClashes, clashes);
    colourRow(row);
  }
  updateValidation();
}

void ExportProjectDialog::updateValidation()
{
  SetPathFieldMarks(ui->lineEditPath, false, !_has_valid_dir);
  ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(_has_valid_dir && _has_valid_names);
}

void ExportProjectDialog::colourRow(int row)
{
  QTableWidgetItem* item = ui->tableFiles->item(row, 0);
  QColor colour = Qt::black;
  // A clash outranks an existing target because it blocks OK; black, the starting value, clears an
  // earlier colour once neither holds.
  if (item->data(NameClashes).toBool())
  {
    colour = Qt::red;
  }
  else if (item->data(TargetExists).toBool())
  {
    colour = QColor(200, 90, 0);
  }
  item->setForeground(QBrush(colour));
}
