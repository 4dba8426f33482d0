#include "editor/project_path_checks.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include "editor/project_file.h"

namespace
{
PathVerdict refused(const QString& reason)
{
  return PathVerdict{true, false, reason};
}

PathVerdict usable(const QString& path, bool overwrites)
{
  return PathVerdict{false, overwrites, path};
}

// The absolute, clean path that `text` names; an empty text names the base itself.
QString resolvedPath(const QString& text, const QString& baseDir)
{
  return QDir::cleanPath(QDir(baseDir).absoluteFilePath(text));
}
}  // namespace

PathVerdict CheckProjectFilePath(const QString& text, const QString& baseDir)
{
  const QString resolved = resolvedPath(text, baseDir);
  const QFileInfo info(resolved);
  if (info.isDir())
  {
    return refused(QObject::tr("Set the filename"));
  }
  if (!info.absoluteDir().exists())
  {
    return refused(QObject::tr("Folder '%0' doesn't exist.").arg(info.absolutePath()));
  }
  const QString target = WithProjectSuffix(info.absoluteFilePath());
  const QFileInfo targetInfo(target);
  if (targetInfo.exists() && !targetInfo.isDir())
  {
    return usable(target, true);
  }
  // A directory of the suffixed name cannot be written either.
  if (targetInfo.isDir() || !CanCreateFileAt(target))
  {
    return refused(QObject::tr("'%0' is not valid.").arg(target));
  }
  return usable(target, false);
}

PathVerdict CheckExportDirectory(const QString& text, const QString& baseDir)
{
  const QString candidate = resolvedPath(text, baseDir);
  if (text.isEmpty())
  {
    return refused(candidate);
  }
  if (!QFileInfo(candidate).isDir())
  {
    return refused(QObject::tr("Directory '%0' does not exists.").arg(candidate));
  }
  if (!CanCreateFileAt(QDir(candidate).filePath("test")))
  {
    return refused(QObject::tr("'%0' is not valid.").arg(candidate));
  }
  return usable(candidate, false);
}

QString ExportBaseDirectory(const QString& storedBase)
{
  const QFileInfo info(storedBase);
  return info.isFile() ? info.absolutePath() : QDir::cleanPath(info.absoluteFilePath());
}

QString ProposedExportDirectory(const QString& projectPath, const QString& baseDir)
{
  if (projectPath.isEmpty())
  {
    return baseDir;
  }
  return QFileInfo(QFileInfo(projectPath).absolutePath()).absolutePath();
}

bool CanCreateFileAt(const QString& path)
{
  QTemporaryFile probe(path + QStringLiteral(".XXXXXX"));
  // Opened, the file may have no name yet (O_TMPFILE): only naming it shows that a file of that
  // name can exist there.
  return probe.open() && !probe.fileName().isEmpty();
}
