/*
 * Routes open requests by kind of file: a project file goes to loadProject, anything else to the
 * tree-file loader, which also does the reading, checking and writing of tree files for the thin
 * methods here. User requests arrive through the connections made in initFileConnections, so the
 * panel and the project widget must exist before it runs. A browsed file passes through browseFile
 * and openFile and, once opened, reaches the recent-files menu.
 */
#include <QPushButton>

#include "data_controller.h"
#include "editor/editor_mode.h"
#include "editor/project_file.h"
#include "editor/tree_file_writer.h"
#include "editor/widgets/project_widget.h"
#include "ui_editor_panel_widget.h"
#include "utils/message_box.h"
#include "view_controller.h"

bool EditorMode::openFile(const QString& filename)
{
  // With `force` false a project may be declined over unsaved changes, so false covers a refusal
  // by the user as well as a failed read.
  const bool opened = IsProjectFile(filename) ? loadProject(filename, false) : _file_loader->openTreeFile(filename);
  if (!opened)
  {
    return false;
  }
  updateRecentFileMenu({filename});
  return true;
}

bool EditorMode::browseFile(QString* selectedFilter, bool modelsOnly)
{
  const QString path = _view_controller->browseFile(
    tr("BehaviorTree file"), "Editor::LoadFile",
    tr("Project or Single XML (*.xml *.btproj);;Project (*.btproj);;Single XML (*.xml)"), selectedFilter);
  if (path.isEmpty())
  {
    return false;
  }
  if (modelsOnly)
  {
    // This path bypasses openFile, so the chosen file is not put in the recent-files menu.
    return _data_controller->loadModelsOnlyFromFile(path, false);
  }
  return openFile(path);
}

bool EditorMode::canLoadFile(const QString& filepath)
{
  return _file_loader->canLoadFile(filepath);
}

vantu::Expected<std::set<QString>> EditorMode::loadFile(const QString& filepath, const QString& specificTreeName)
{
  return _file_loader->loadFile(filepath, specificTreeName);
}

void EditorMode::loadIncludeFiles(const std::set<QString>& includes, bool nested)
{
  _file_loader->loadIncludeFiles(includes, nested);
}

vantu::Expected<QByteArray> EditorMode::saveTreeFileToXML(const QString& filePath) const
{
  return _file_loader->saveTreeFileToXML(filePath);
}

bool EditorMode::saveTreeFile(const QString& filePath, const QString& saveFilePath, bool exporting,
                              const std::map<QString, QString>& exportCopies)
{
  return _file_loader->saveTreeFile(filePath, saveFilePath, exporting, exportCopies);
}

void EditorMode::onLoadRequested()
{
  browseFile(nullptr, false);
}

void EditorMode::onFileSaveRequested(QString filePath, bool saveAs)
{
  _file_loader->onFileSaveRequested(filePath, saveAs);
}

void EditorMode::onEmptyFileRequested()
{
  // A new file is the template for the current format, read like any other file; going through
  // loadFile keeps the template out of the recent-files menu.
  loadFile(NewFileTemplatePath(_data_controller->format()), TreeFileLoader::kShowMainTree);
}

void EditorMode::initFileConnections()
{
  connect(ui_panel->buttonLoad, &QPushButton::clicked, this, &EditorMode::onLoadRequested);
  connect(_project_widget, &ProjectWidget::treeReloadRequested, this, [this](const TreeID& id) {
    // Only the error case matters here: the set returned on success is dropped, whereas a reload
    // of the whole file goes on to load its includes.
    if (!loadFile(id.filePath, id.treeName))
    {
      ShowWarning(_panel_widget, tr("Error"), tr("Could not find '%0' in \"%1\".").arg(id.treeName, id.filePath),
                  QMessageBox::Ok, QMessageBox::Ok);
    }
  });
  connect(_project_widget, &ProjectWidget::fileSaveRequest, this, &EditorMode::onFileSaveRequested);
  connect(_project_widget, &ProjectWidget::fileReloadRequest, this, [this](const QString& filePath) {
    if (const auto includes = loadFile(filePath, QString()))
    {
      loadIncludeFiles(*includes, false);
    }
  });
  connect(_project_widget, &ProjectWidget::addFileRequested, this, [this] {
    // Repeats the last entry of the filter list in browseFile; change both together or they no
    // longer match.
    QString filter = tr("Single XML (*.xml)");
    browseFile(&filter, false);
  });
  // Including a file that the project holds already reads nothing: its trees, edits and all,
  // stay as they are.
  connect(_project_widget, &ProjectWidget::openIncludeRequested, this, [this](const QString& path) {
    if (!_file_loader->holdsFile(path))
    {
      openFile(path);
    }
  });
  connect(_project_widget, &ProjectWidget::addEmptyFileRequested, this, &EditorMode::onEmptyFileRequested);
  connect(_view_controller, &ViewController::openFileRequested, this, &EditorMode::openFile);
}
