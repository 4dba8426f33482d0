// Hook files: the current hooks saved for a later run, and loaded again.
#include <QFile>
#include <QSaveFile>

#include "data_controller.h"
#include "monitor/hook_file.h"
#include "monitor/hooks_manager.h"
#include "monitor/monitor_dialogs.h"
#include "monitor/monitor_mode.h"
#include "monitor/widgets/hooks_widget.h"

using vantu::Monitor::Hook;

void MonitorMode::onSaveHooksRequested(QString saveFilePath)
{
  const std::vector<Hook::Ptr> hooks = _hooks_manager->getHooks();
  if (hooks.empty())
  {
    _dialogs->showWarning(_left_panel, tr("Error reading file"), tr("No hooks present."));
    return;
  }
  // A hook on a node of no loaded tree has no names to go with it: it is left out.
  std::vector<HookFileEntry> entries;
  for (const Hook::Ptr& hook : hooks)
  {
    if (const auto node = _data_controller->getNodeWithUID(hook->node_uid))
    {
      entries.push_back({*hook, node->first.treeName, QString::fromStdString(node->second)});
    }
  }
  // Written aside and put in place whole: a failed save keeps the file that was there.
  QSaveFile file(saveFilePath);
  if (!file.open(QIODevice::WriteOnly) || file.write(WriteHookFile(entries)) < 0 || !file.commit())
  {
    _dialogs->showWarning(_left_panel, tr("Error writing file"), file.errorString());
  }
}

void MonitorMode::onLoadHooksRequested(QString loadFilePath)
{
  QFile file(loadFilePath);
  if (!file.open(QIODevice::ReadOnly))
  {
    _dialogs->showWarning(_left_panel, tr("Error reading file"), file.errorString());
    return;
  }
  const vantu::Expected<std::vector<HookFileEntry>> entries = ReadHookFile(file.readAll());
  if (!entries)
  {
    _dialogs->showWarning(_left_panel, tr("Error reading file"), QString::fromStdString(entries.error()));
    return;
  }
  std::vector<Hook::Ptr> hooks;
  QStringList renamed;
  for (const HookFileEntry& entry : *entries)
  {
    hooks.push_back(std::make_shared<Hook>(entry.hook));
    const auto node = _data_controller->getNodeWithUID(entry.hook.node_uid);
    if (node && (node->first.treeName != entry.treeName || QString::fromStdString(node->second) != entry.nodeName))
    {
      renamed << tr("%0 in %1 (%2 in %3 in the file)")
                   .arg(QString::fromStdString(node->second), node->first.treeName, entry.nodeName, entry.treeName);
    }
  }
  _hooks_manager->loadHooks(hooks);
  // The rows of nodes in a loaded tree came with the manager's signals, named as the tree names
  // them; the others keep the names of the file.
  for (const HookFileEntry& entry : *entries)
  {
    if (!_data_controller->getNodeWithUID(entry.hook.node_uid))
    {
      _hooks_widget->addHook(entry.hook, entry.treeName, entry.nodeName);
    }
  }
  // Hooks follow uids: on a tree other than the file's, they land on whatever nodes carry them.
  if (!renamed.isEmpty())
  {
    _dialogs->showWarning(_left_panel, tr("Hooks loaded"),
                          tr("Some hooks of the file are now on nodes of other names:\n") + renamed.join('\n'));
  }
}
