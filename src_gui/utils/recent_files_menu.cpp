/*
 * Keeps a menu's recent-file entries in step with a path list in the settings. The menu is the
 * working list: an update reads the old paths back from the action texts, merges them behind the
 * new ones, clears the entries and builds them again. Entries are told apart by position alone, so
 * whatever stands above the first separator counts as a recent file.
 */
#include "utils/recent_files_menu.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QSettings>

namespace
{
constexpr qsizetype kMaxRecentFiles = 10;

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
}  // namespace

QMenu* CreateRecentFilesMenu(const QString& title, QAction* clearAction, QWidget* parent)
{
  auto* menu = new QMenu(title, parent);
  menu->setObjectName("menuRecentFiles");
  clearAction->setObjectName("actionClearRecentFiles");
  menu->addSeparator();
  menu->addAction(clearAction);
  return menu;
}

void UpdateRecentFilesMenu(QMenu* menu, QAbstractButton* button, const QString& settingsKey, const QStringList& added,
                           QObject* context, const std::function<void(const QString&)>& open)
{
  QStringList files = added;
  for (const QAction* action : recentEntries(menu))
  {
    if (!files.contains(action->text(), Qt::CaseSensitive))
    {
      files.append(action->text());
    }
  }
  // The old paths are already copied into files, so their actions can go now.
  ClearRecentFilesMenu(menu);
  // resize would pad a shorter list with empty paths, hence the check. Ten old paths and one new
  // one make eleven, and the last is dropped.
  if (files.size() > kMaxRecentFiles)
  {
    files.resize(kMaxRecentFiles);
  }

  QAction* separator = firstSeparator(menu);
  for (qsizetype i = 0; i < files.size(); ++i)
  {
    auto* action = new QAction(files.at(i), context);
    // open and the path are captured by value, since a click comes after the caller's arguments
    // are gone.
    QObject::connect(action, &QAction::triggered, context, [open, file = files.at(i)] { open(file); });
    if (i == 0)
    {
      action->setShortcut(QKeySequence::fromString("ctrl+shift+R", QKeySequence::PortableText));
    }
    menu->insertAction(separator, action);
  }
  QSettings().setValue(settingsKey, files);
  button->setEnabled(!files.isEmpty());
}

void ClearRecentFilesMenu(QMenu* menu)
{
  for (QAction* action : recentEntries(menu))
  {
    menu->removeAction(action);
    // The entry may be the one being triggered right now.
    action->deleteLater();
  }
}
