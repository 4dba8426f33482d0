#include "debug_handler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace
{

QString prefixFor(QtMsgType type)
{
  switch (type)
  {
    case QtInfoMsg:
      return QStringLiteral("Info: %1 - %2");
    case QtWarningMsg:
      return QStringLiteral("Warning: %1 - %2");
    case QtCriticalMsg:
      return QStringLiteral("Critical: %1 - %2");
    case QtFatalMsg:
      return QStringLiteral("Fatal: %1 - %2");
    default:
      return {};
  }
}

void appendToLogFile(const QByteArray& line)
{
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  // The folder may have been removed while the program runs: make it again for every line.
  if (folder.isEmpty() || !QDir().mkpath(folder))
  {
    return;
  }
  QFile file(folder + QStringLiteral("/vantu2.log"));
  if (file.open(QIODevice::WriteOnly | QIODevice::Append))
  {
    file.write(line);
  }
}

}  // namespace

void debugHandler(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message)
{
  const QString pattern = prefixFor(type);
  // Both fields go in with one substitution so that "%1" inside the message stays as it is.
  const QString text = pattern.isEmpty()
                           ? message
                           : pattern.arg(QDateTime::currentDateTime().toString(Qt::TextDate), message);
  const QByteArray line = text.toUtf8() + '\n';

  if (type != QtDebugMsg)
  {
    appendToLogFile(line);
  }
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
  std::fflush(stderr);

  if (type == QtFatalMsg)
  {
    std::abort();
  }
}
