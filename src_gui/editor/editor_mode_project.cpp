#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>

#include <set>

#include <tinyxml2.h>

#include "data_controller.h"
#include "editor/editor_mode.h"
#include "editor/editor_project_data.h"
#include "editor/widgets/project_widget.h"
#include "ui_editor_panel_widget.h"
#include "utils/message_box.h"
#include "view_controller.h"

bool EditorMode::loadProject(const QString& filepath, bool force)
{
  const QString path = QFileInfo(filepath).absoluteFilePath();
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
  const tinyxml2::XMLElement* root = doc.FirstChildElement("root");
  if (root == nullptr)
  {
    ShowWarning(_panel_widget, tr("Missing tag <root>"),
                tr("The file does not contain the header <root>.\nIs this a Behavior Tree project file?"),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return false;
  }
  const QString projectName = QString::fromUtf8(root->Attribute("project_name"));
  const char* formatText = root->Attribute("BRNCR_format");
  if (formatText == nullptr)
  {
    ShowWarning(_panel_widget, tr("Missing format in tag <root>"),
                tr("You should add the attribute [BRNCR_format=\"{version}\"] to the tag <root>."), QMessageBox::Ok,
                QMessageBox::Ok);
    return false;
  }
  // Not a number reads as 0, which no format accepts.
  const int format = QByteArray(formatText).toInt();
  if (!_data_controller->checkFormat(static_cast<BT::BTFormat>(format)) || (!force && !canClearProject()))
  {
    return false;
  }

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
  loadIncludeFiles(includes, false);
  _project_widget->setProjectChanged(_data_project->isProjectChanged());
  QSettings().setValue(kPrevLoadedProject, path);
  updateReloadProjectButton();
  emit _view_controller->stateChanged(1);
  return true;
}
