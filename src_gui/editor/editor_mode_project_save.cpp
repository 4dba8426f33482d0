/*
 * Writes the open project to disk, either in place or as an exported copy. Both ways refuse
 * invalid files, let a dialog choose the paths, write the tree files first and the project file
 * last, so that a failed tree file stops the run before the project file is touched. saveProject()
 * then records the new name, path and hash as the saved state. exportProject() records no new
 * state for the open project, but can load the exported one at the end.
 */
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>

#include "data_controller.h"
#include "editor/editor_mode.h"
#include "editor/editor_project_data.h"
#include "editor/project_file.h"
#include "editor/save_target.h"
#include "editor/tree_file_writer.h"
#include "editor/widgets/export_project_dialog.h"
#include "editor/widgets/project_widget.h"
#include "editor/widgets/save_project_dialog.h"
#include "ui_editor_panel_widget.h"
#include "utils/message_box.h"

// Replaces the object that puts the questions of saving, exporting and closing to the user.
// Ownership is shared, so the caller may keep its pointer.
void EditorMode::setProjectDialogs(std::shared_ptr<ProjectDialogs> dialogs)
{
  _project_dialogs = std::move(dialogs);
}

// Call this once: a second call would connect each signal again, and one click would then save or
// export twice.
void EditorMode::initProjectConnections()
{
  connect(ui_panel->buttonSave, &QPushButton::clicked, this, &EditorMode::saveProject);
  connect(ui_panel->buttonExport, &QPushButton::clicked, this, &EditorMode::exportProject);
  connect(ui_panel->buttonClose, &QPushButton::clicked, this, [this] { closeProject(true); });
  connect(_project_widget, &ProjectWidget::projectSaveRequested, this, &EditorMode::saveProject);
  connect(_project_widget, &ProjectWidget::projectExportRequested, this, &EditorMode::exportProject);
}

// saveProjectPath is also a result: the caller gets back the path with its suffix, which is the
// one written. Without a model library the file is written with an empty one.
bool EditorMode::saveProjectFile(const QString& projectName, QString& saveProjectPath, const std::set<QString>& files)
{
  saveProjectPath = WithProjectSuffix(saveProjectPath);
  const auto library = _data_controller->modelLibrary();
  const auto xml = ProjectFileToXML(saveProjectPath, _data_controller->format(), projectName, files,
                                    library ? *library : vantu::NodeModelLibrary{});
  // Written in one step: a failed write leaves an earlier project file as it was.
  const vantu::Valid written =
    xml ? WriteFileAtomically(saveProjectPath, *xml) : vantu::Valid(std::unexpected(xml.error()));
  // A failed conversion and a failed write both end here; the detailed reason goes to the log, the
  // user gets a general message.
  if (!written)
  {
    qWarning().noquote() << "Writing" << saveProjectPath << "failed:" << QString::fromStdString(written.error());
    ShowWarning(_panel_widget, tr("Error"), tr("Can't save project file."), QMessageBox::Ok, QMessageBox::Ok);
    return false;
  }
  return true;
}

bool EditorMode::saveProject()
{
  if (_project_widget->hasInvalidFile())
  {
    ShowCritical(_panel_widget, tr("Can not save the project!"),
                 tr("Please check invalid files before saving the project!"), QMessageBox::Ok, QMessageBox::Ok);
    return false;
  }
  // These are the files whose saved hash is still 0, which means they were recorded as not yet
  // written.
  if (!_data_project->uninitializedFiles().empty())
  {
    ShowCritical(_panel_widget, tr("Can not save the project!"),
                 tr("Please initalize all new files on the disk before saving the project!"), QMessageBox::Ok,
                 QMessageBox::Ok);
    return false;
  }
  const QString name = _data_project->projectName();
  const QString oldPath = _data_project->projectPath();
  QString proposed = oldPath;
  if (proposed.isEmpty())
  {
    // A project never saved goes beside its files, under its name.
    const QDir folder(ProposedSaveFolder(oldPath, _data_project->filePaths()));
    // With no project name only the folder is proposed, without a file name.
    proposed = folder.filePath(name.isEmpty() ? QString() : WithProjectSuffix(name));
  }
  SaveProjectDialog dialog(proposed, name, _panel_widget);
  dialog.addFiles(_data_project->projectFiles());
  // An accepted dialog without a path counts as cancelled.
  if (!_project_dialogs->runSaveDialog(dialog) || dialog.projectPath().isEmpty())
  {
    return false;
  }
  // Files written before a failing one stay written.
  for (const QString& path : dialog.filesToSave())
  {
    // The writer has named the file that failed; the project stays unsaved.
    if (!saveTreeFile(path, path, false))
    {
      return false;
    }
  }
  QString projectPath = WithProjectSuffix(dialog.projectPath());
  const QString savedName = ProjectNameAfterSave(name, oldPath, projectPath);
  if (!saveProjectFile(savedName, projectPath, _data_project->filePaths()))
  {
    return false;
  }
  ui_panel->buttonClose->setToolTip(tr("Close Project"));
  // Recorded only now that the project file is on disk, since this takes the hash that later
  // changes are measured against. Doing it earlier would show a failed save as saved.
  _data_project->onProjectLoaded(savedName, projectPath);
  _project_widget->setProjectName(savedName);
  _project_widget->setProjectPath(projectPath);
  _project_widget->setProjectChanged(false);
  QSettings().setValue(kPrevLoadedProject, projectPath);
  QSettings().setValue(kLastSaveFolderKey, QFileInfo(projectPath).absolutePath());
  updateReloadProjectButton();
  return true;
}

bool EditorMode::exportProject()
{
  if (_project_widget->hasInvalidFile())
  {
    ShowCritical(_panel_widget, tr("Can not export the project!"),
                 tr("Please check invalid files before exporting the project!"), QMessageBox::Ok, QMessageBox::Ok);
    return false;
  }
  const QString name = _data_project->projectName();
  ExportProjectDialog dialog(_project_widget->projectPath(), name, _panel_widget);
  const bool unsaved = dialog.addFiles(_data_project->projectFiles());
  if (unsaved && !_project_dialogs->confirmExportUnsaved(_panel_widget))
  {
    return false;
  }
  if (!_project_dialogs->runExportDialog(dialog))
  {
    return false;
  }
  // The suffix is added before the check for existing files, so that the overwrite question names
  // the file that will be written.
  QString projectPath = WithProjectSuffix(dialog.projectPath());
  const auto files = dialog.filesToSave();
  QStringList existing;
  for (const auto& [source, target] : files)
  {
    if (QFileInfo::exists(target))
    {
      existing.append(target);
    }
  }
  if (QFileInfo::exists(projectPath))
  {
    existing.append(projectPath);
  }
  if (!existing.isEmpty() && !_project_dialogs->confirmExportOverwrite(_panel_widget, existing))
  {
    return false;
  }
  // All pairs are gathered before the first write, because a file may include one that is copied
  // after it. With /p/a.xml going to /out/a.xml, an include of the first can be turned into one of
  // the second.
  const std::map<QString, QString> copies(files.begin(), files.end());
  std::set<QString> targets;
  for (const auto& [source, target] : files)
  {
    // No project file may name a copy that was not written.
    if (!saveTreeFile(source, target, true, copies))
    {
      return false;
    }
    targets.insert(target);
  }
  // The project file names the copies, not the files they were made from.
  if (!saveProjectFile(name, projectPath, targets))
  {
    return false;
  }
  QSettings().setValue(ExportProjectDialog::kProjectDirKey, projectPath);
  if (dialog.openAfterSave())
  {
    // The load is forced, so it does not ask about unsaved changes. Its result is not passed on:
    // the export is complete even if opening it fails.
    loadProject(projectPath, true);
  }
  return true;
}
