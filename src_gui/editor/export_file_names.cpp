/*
 * Works out the file names and include paths of an exported project, so that copies do not collide
 * by name and their includes still lead to the right files.
 */
#include "editor/export_file_names.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

#include "project_data.h"

void handleFileNameDuplicates(std::unordered_map<QString, QString>& fileNames)
{
  std::unordered_map<QString, std::vector<QString>> pathsByName;
  for (const auto& [path, name] : fileNames)
  {
    pathsByName[name].push_back(path);
  }
  for (const auto& [name, paths] : pathsByName)
  {
    if (paths.size() < 2)
    {
      continue;
    }
    for (const QString& path : paths)
    {
      // /p/a/main.xml and /p/b/main.xml, both named main.xml, become a_main.xml and b_main.xml.
      fileNames[path] = QFileInfo(path).absoluteDir().dirName() + '_' + name;
    }
  }
}

QList<QString> ExportedIncludes(const QList<QString>& includes, const QString& source, const QString& target,
                                const std::map<QString, QString>& copies, bool localIncludes)
{
  const QDir targetDir = QFileInfo(target).absoluteDir();
  QList<QString> exported;
  for (const QString& include : includes)
  {
    const QString named = ProjectData::absoluteIncludePath(source, include);
    const auto copy = copies.find(named);
    if (include.isEmpty())
    {
      // A row the user has not filled in names nothing.
      exported.append(include);
    }
    else if (copy != copies.end())
    {
      // The include leads to the copy, not to its source.
      exported.append(targetDir.relativeFilePath(copy->second));
    }
    else if (localIncludes || QDir::isRelativePath(include))
    {
      // The original file is named from the new folder: "sub/a.xml" in /p/main.xml, exported to
      // /out/main.xml, becomes "../p/sub/a.xml".
      exported.append(targetDir.relativeFilePath(named));
    }
    else
    {
      exported.append(include);
    }
  }
  return exported;
}
