#pragma once

#include <QDir>
#include <QString>

#include <map>
#include <memory>

// The loaded plug-ins of one kind by name. The pointers do not own the objects: the plug-in
// loader keeps them alive until the process ends.
template <typename T>
class PluginRegistry
{
public:
  static PluginRegistry& instance()
  {
    static PluginRegistry registry;
    return registry;
  }

  const std::map<QString, std::shared_ptr<T>>& registered() const { return _plugins; }

  // The first plug-in of a name stays for the life of the process.
  bool registerPlugin(QString name, std::shared_ptr<T> plugin)
  {
    return _plugins.emplace(std::move(name), std::move(plugin)).second;
  }

  // Null for a name that is not registered.
  std::shared_ptr<T> get(const QString& name) const
  {
    const auto it = _plugins.find(name);
    return it == _plugins.end() ? nullptr : it->second;
  }

private:
  PluginRegistry() = default;

  std::map<QString, std::shared_ptr<T>> _plugins;
};

// Loads every log parser and writer plug-in of `directory` and files it under its name.
void RegisterPlugins(const QDir& directory);
