#include "editor/export_file_names.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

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
      fileNames[path] = QFileInfo(path).absoluteDir().dirName() + '_' + name;
    }
  }
}
