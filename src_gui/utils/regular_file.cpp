/*
 * Refuses a path only if something exists there that is not a file, for example a directory.
 */
#include "utils/regular_file.h"

#include <QFileInfo>
#include <QObject>

vantu::Valid CheckRegularFile(const QString& path)
{
  const QFileInfo info(path);
  if (!info.exists() || info.isFile())
  {
    return {};
  }
  return std::unexpected(QObject::tr("%1 is not a regular file and cannot be opened.").arg(path).toStdString());
}
