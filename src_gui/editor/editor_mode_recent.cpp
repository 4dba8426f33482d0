#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QPushButton>
#include <QSettings>

#include "editor/editor_mode.h"
#include "ui_editor_panel_widget.h"

namespace
{
const char* const kRecentFiles = "Editor.recentlyLoadedDatafile";
constexpr qsizetype kMaxRecentFiles = 10;

// The entries of the menu: everything above its first separator.
QList<QAction*> recentEntries(const QMenu* menu)
{
  QList<QAction*> entries;
  for (QAction* action : menu->actions())
  {
    if (action->isSeparator())
    {
      break;
    }
    entries.append(action);
  }
  return entries;
}

QAction* firstSeparator(const QMenu* menu)
{
  for (QAction* action : menu->actions())
  {
    if (action->isSeparator())
    {
      return action;
    }
  }
  return nullptr;
}

void removeEntries(QMenu* menu)
{
  for (QAction* action : recentEntries(menu))
  {
    menu->removeAction(action);
    // The entry may be the one being triggered right now.
    action->deleteLater();
  }
}
}  // namespace

void EditorMode::init()
{
  updateRecentFileMenu(QSettings().value(kRecentFiles).toStringList());
}

void EditorMode::updateRecentFileMenu(const QStringList& newFiles)
{
  QStringList files = newFiles;
  for (const QAction* action : recentEntries(_recent_files))
  {
    if (!newFiles.contains(action->text(), Qt::CaseSensitive))
    {
      files.append(action->text());
    }
  }
  removeEntries(_recent_files);
  if (files.size() > kMaxRecentFiles)
  {
    files.resize(kMaxRecentFiles);
  }

  QAction* separator = firstSeparator(_recent_files);
  for (qsizetype i = 0; i < files.size(); ++i)
  {
    auto* action = new QAction(files.at(i), this);
    connect(action, &QAction::triggered, this, [this, file = files.at(i)] { openFile(file); });
    if (i == 0)
    {
      action->setShortcut(QKeySequence::fromString("ctrl+shift+R", QKeySequence::PortableText));
    }
    _recent_files->insertAction(separator, action);
  }
  QSettings().setValue(kRecentFiles, files);
  ui_panel->buttonRecent->setEnabled(!files.isEmpty());
}

void EditorMode::onClearRecentFiles()
{
  removeEntries(_recent_files);
  updateRecentFileMenu({});
}
