/*
 * Scans a directory for plug-in libraries, checks the metadata of each before loading it, and
 * files the root object in the registry of each log interface it implements. After each file it
 * also makes sure that a default writer is stored in the settings once a writer is there.
 */
#include "plugins_registry.h"

#include "log_parser.h"
#include "log_writer.h"

#include <QDebug>
#include <QFileInfo>
#include <QPluginLoader>
#include <QSettings>

namespace
{
constexpr char kParserIid[] = "com.pellomarrobotics.LogParser";
constexpr char kWriterIid[] = "com.pellomarrobotics.LogWriter";
constexpr char kCurrentLoggerKey[] = "Settings::monitor_current_logger";

// The loader owns the instance; the registry only borrows it.
template <typename T>
std::shared_ptr<T> borrowed(T* plugin)
{
  return std::shared_ptr<T>(plugin, [](T*) {});
}

template <typename T>
void registerAs(QObject* root, const QString& file_name, const char* label)
{
  // The cast gives null for an interface the object lacks, so both kinds can be tried on one root.
  if (T* plugin = qobject_cast<T*>(root))
  {
    PluginRegistry<T>::instance().registerPlugin(plugin->name(), borrowed(plugin));
    qDebug().noquote() << QStringLiteral("loaded %1 plugin: %2").arg(label, file_name);
  }
}

// Only a library that declares one of our interfaces is ever loaded: any other code lying in
// the directory is never run.
bool declaresLogInterface(const QPluginLoader& loader)
{
  // The metadata is read without running the library's code; a file that is no plug-in has no IID
  // to match.
  const QString iid = loader.metaData().value("IID").toString();
  return iid == kParserIid || iid == kWriterIid;
}

void storeDefaultWriter()
{
  QSettings settings;
  const auto& writers = PluginRegistry<LogWriter>::instance().registered();
  if (!settings.contains(kCurrentLoggerKey) && !writers.empty())
  {
    settings.setValue(kCurrentLoggerKey, writers.begin()->first);
  }
}
}  // namespace

void RegisterPlugins(const QDir& directory)
{
  // The order matters: the first file to bring a plug-in name keeps it, and the first to bring a
  // writer settles the default when none is stored.
  const QFileInfoList files = directory.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& file : files)
  {
    QPluginLoader loader(file.absoluteFilePath());
    if (declaresLogInterface(loader))
    {
      if (QObject* root = loader.instance())
      {
        registerAs<LogParser>(root, file.fileName(), "Parser");
        registerAs<LogWriter>(root, file.fileName(), "Writer");
      }
    }
    storeDefaultWriter();
  }
}
