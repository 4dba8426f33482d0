/*
 * Opens, clears and closes the project shown in the editor. Loading first checks and parses the
 * file, then asks about unsaved changes, and only then clears the old project and loads models,
 * tree files and their includes. The saved project hash is taken in _data_project once the named
 * files are loaded, so that later changes can be told from it. canClearProject() does the asking
 * and clearProject() the dropping; clearProject() itself asks nothing about unsaved changes, so
 * callers ask first.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSettings>

#include <optional>
#include <set>

#include <tinyxml2.h>

#include "data_controller.h"
#include "editor/editor_mode.h"
#include "editor/editor_project_data.h"
#include "editor/project_file.h"
#include "editor/widgets/project_widget.h"
#include "ui_editor_panel_widget.h"
#include "utils/message_box.h"
#include "utils/regular_file.h"
#include "view_controller.h"

bool EditorMode::loadProject(const QString& filepath, bool force)
{
  const QString path = QFileInfo(filepath).absoluteFilePath();
  if (const vantu::Valid regular = CheckRegularFile(path); !regular)
  {
    ShowWarning(_panel_widget, tr("Error parsing file"), QString::fromStdString(regular.error()), QMessageBox::Ok,
                QMessageBox::Ok);
    return false;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
  {
    ShowWarning(_panel_widget, tr("Error parsing file"), file.errorString(), QMessageBox::Ok, QMessageBox::Ok);
    return false;
  }
  const QByteArray content = file.readAll();
  tinyxml2::XMLDocument doc;
  if (doc.Parse(content.constData(), static_cast<std::size_t>(content.size())) != tinyxml2::XML_SUCCESS)
  {
    ShowWarning(_panel_widget, tr("Error parsing file"), tr("Not a valid XML file:\n%0").arg(doc.ErrorStr()),
                QMessageBox::Ok, QMessageBox::Ok);
    return false;
  }
  // The elements and attribute texts used below belong to doc and are valid only while it lives.
  const tinyxml2::XMLElement* root = doc.FirstChildElement("root");
  if (root == nullptr)
  {
    ShowWarning(_panel_widget, tr("Missing tag <root>"),
                tr("The file does not contain the header <root>.\nIs this a Behavior Tree project file?"),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return false;
  }
  // A missing attribute gives a null pointer, which fromUtf8() turns into an empty name.
  const QString projectName = QString::fromUtf8(root->Attribute("project_name"));
  // A format that is not a number is as good as none.
  const char* formatText = root->Attribute("BRNCR_format");
  const std::optional<int> format = formatText != nullptr ? ProjectFileFormat(formatText) : std::nullopt;
  if (!format)
  {
    ShowWarning(_panel_widget, tr("Missing format in tag <root>"),
                tr("You should add the attribute [BRNCR_format=\"{version}\"] to the tag <root>."), QMessageBox::Ok,
                QMessageBox::Ok);
    return false;
  }
  // Asked before the format may switch, so that a Cancel leaves the format and the library alone.
  if (!force && !canClearProject())
  {
    return false;
  }
  // Switching the format asks the mode again; the user has answered already.
  const QScopedValueRollback dropped(_changes_dropped, true);
  // While the flag is set, canClearProject() answers true at once. It gets its old value back on
  // every return from this method.
  if (!_data_controller->checkFormat(static_cast<BT::BTFormat>(*format)))
  {
    return false;
  }

  // A file refused by the checks on reading, parsing, <root> or the format number never gets here,
  // and the open project stays as it was.
  clearProject(false, false);
  if (const tinyxml2::XMLElement* models = root->FirstChildElement("TreeNodesModel"))
  {
    _data_controller->loadModelFromXML(models, false, false);
  }
  const QDir projectDir = QFileInfo(path).absoluteDir();
  QStringList loadedFiles;
  std::set<QString> includes;
  for (const tinyxml2::XMLElement* include = root->FirstChildElement("include"); include != nullptr;
       include = include->NextSiblingElement("include"))
  {
    const char* includePath = include->Attribute("path");
    if (includePath == nullptr)
    {
      ShowWarning(_panel_widget, tr("Error parsing file"), tr("Missing attribute [path] in <include>"),
                  QMessageBox::Ok, QMessageBox::Ok);
      return false;
    }
    // Relative paths count from the project's folder: "./trees/main.xml" in a project in /home/p
    // becomes /home/p/trees/main.xml. An absolute path keeps its place.
    const QString treeFile = projectDir.absoluteFilePath(QDir::cleanPath(QString::fromUtf8(includePath)));
    // The data controller has told the user what was wrong with the file.
    const auto fileIncludes = loadFile(treeFile, QString());
    if (!fileIncludes)
    {
      return false;
    }
    loadedFiles.append(treeFile);
    includes.insert(fileIncludes->begin(), fileIncludes->end());
  }

  _project_widget->setProjectPath(path);
  _project_widget->setProjectName(projectName);
  _view_controller->onProjectLoaded(loadedFiles);
  _view_controller->onTabsChanged();
  ui_panel->buttonClose->setToolTip(tr("Close Project"));
  _data_project->onProjectLoaded(projectName, path);
  // The saved project hash was taken just above. A file path or model that this step adds to the
  // project is not in it, so the next line then marks the project as changed.
  loadIncludeFiles(includes, false);
  _project_widget->setProjectChanged(_data_project->isProjectChanged());
  QSettings().setValue(kPrevLoadedProject, path);
  updateReloadProjectButton();
  QList<OpenedProjectFile> opened;
  for (const QString& file : loadedFiles)
  {
    opened.append({file, _project_widget->getMainTree(file), _data_controller->getTreenamesByFile(file)});
  }
  // An empty tree name means there is no tree to open; the canvases are shown either way.
  if (const TreeID start = ProjectStartTree(opened); !start.treeName.isEmpty())
  {
    showTree(start);
  }
  showCanvases();
  return true;
}

// Returns true if the open project may be dropped. The user is asked only if something has changed
// and no earlier answer holds.
bool EditorMode::canClearProject()
{
  if (_changes_dropped || !_data_project->isAnyChanged())
  {
    return true;
  }
  switch (_project_dialogs->askUnsavedChanges(_panel_widget))
  {
    case ProjectDialogs::UnsavedChoice::Save:
      // A save that failed or was cancelled keeps the project, and with it the changes.
      return saveProject();
    case ProjectDialogs::UnsavedChoice::Discard:
      return true;
    case ProjectDialogs::UnsavedChoice::Cancel:
      break;
  }
  return false;
}

void EditorMode::clearProject(bool close, bool modelClearPrompt)
{
  ui_panel->buttonClose->setToolTip(tr("Clear Project"));
  _project_widget->clearProject(close);
  _data_controller->clear(modelClearPrompt);
  _data_project->clear();
  // The hash of a cleared project leaves models out, but isProjectChanged() counts them. Models
  // that are not builtin and survived the clear therefore mark the project as changed.
  _project_widget->setProjectChanged(_data_project->isProjectChanged());
  emit _view_controller->stateChanged(0);
}

// Returns false, with nothing cleared, if the user keeps the project or the save fails.
bool EditorMode::closeProject(bool clearModelPrompt)
{
  const bool agreed = canClearProject();
  if (agreed)
  {
    clearProject(true, clearModelPrompt);
  }
  return agreed;
}
