/*
 * Holds the rules for project files: how they are named, how their format is read, what XML they
 * consist of and which tree is shown first. The functions share no state and write nothing to
 * disk; the XML is returned as bytes for the caller to store.
 */
#include "editor/project_file.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

#include <tinyxml2.h>
#include <vantu2/xml_writer.h>

namespace
{
const QString kProjectSuffix = QStringLiteral(".btproj");
}  // namespace

bool IsProjectFile(const QString& path)
{
  return QFileInfo(path).suffix() == QLatin1String("btproj");
}

QString WithProjectSuffix(const QString& path)
{
  return path.endsWith(kProjectSuffix) ? path : path + kProjectSuffix;
}

QString ProjectNameAfterSave(const QString& name, const QString& oldPath, const QString& newPath)
{
  // A project "robot" from robot.btproj becomes "arm" when saved as arm.btproj, while one called
  // "Demo" keeps its name. Only the last suffix is cut, so a.b.btproj gives "a.b".
  const bool unnamed = name.isEmpty() || name == kDefaultProjectName ||
                       (!oldPath.isEmpty() && name == QFileInfo(oldPath).completeBaseName());
  return unnamed ? QFileInfo(newPath).completeBaseName() : name;
}

std::optional<int> ProjectFileFormat(const char* attribute)
{
  bool ok = false;
  // A null pointer makes an empty array, which does not parse, so a missing attribute gives none
  // just as "4x" does.
  const int format = QByteArray(attribute).toInt(&ok, 10);
  return ok ? std::optional<int>(format) : std::nullopt;
}

vantu::Expected<QByteArray> ProjectFileToXML(const QString& projectFilePath, BT::BTFormat format,
                                             const QString& projectName, const std::set<QString>& files,
                                             const vantu::NodeModelLibrary& models)
{
  tinyxml2::XMLDocument doc;
  doc.InsertEndChild(doc.NewDeclaration());
  tinyxml2::XMLElement* root = doc.NewElement("root");
  doc.InsertEndChild(root);
  root->SetAttribute("BRNCR_format", static_cast<int>(format));
  root->SetAttribute("project_name", projectName.toUtf8().constData());
  // Worked out from the path alone, so the project file need not exist yet.
  const QDir projectDir = QFileInfo(projectFilePath).absoluteDir();
  for (const QString& file : files)
  {
    const QByteArray relative = projectDir.relativeFilePath(file).toUtf8();
    root->InsertNewChildElement("include")->SetAttribute("path", relative.constData());
  }
  root->InsertNewComment(" Description of Node Models (used by Vantu) ");
  try
  {
    vantu::SaveModelsToXML(models, root->InsertNewChildElement("TreeNodesModel"));
  }
  catch (const std::exception& error)
  {
    return std::unexpected(std::string(error.what()));
  }
  // The plain layout, with line breaks inside names and texts kept as references.
  return QByteArray::fromStdString(vantu::PrintXML(doc, false));
}

TreeID ProjectStartTree(const QList<OpenedProjectFile>& files)
{
  for (const OpenedProjectFile& file : files)
  {
    // A main tree name that matches no tree of its own file is passed over.
    if (file.treeNames.contains(file.mainTree))
    {
      return TreeID{file.path, file.mainTree};
    }
  }
  // A separate pass, so that a main tree in a later file wins over the first tree of an earlier
  // one.
  for (const OpenedProjectFile& file : files)
  {
    if (!file.treeNames.isEmpty())
    {
      return TreeID{file.path, file.treeNames.front()};
    }
  }
  return {};
}
