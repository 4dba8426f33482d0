#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QAction;
class QMenu;
class QObject;
class QWidget;

// A recent-files menu holds one action per path above its first separator, newest first, and
// "Clear" below it.

// The menu "menuRecentFiles" titled `title`, a child of `parent`, with its separator and
// `clearAction` (named "actionClearRecentFiles") and no entries yet.
QMenu* CreateRecentFilesMenu(const QString& title, QAction* clearAction, QWidget* parent);

// Puts `added` first and the menu's other paths after them, keeps the ten most recent and
// rebuilds the entries, children of `context`: the first carries Ctrl+Shift+R, and triggering one
// opens its path through `open`. The paths are stored under `settingsKey`; `button` is enabled
// while there are any.
void UpdateRecentFilesMenu(QMenu* menu, QAbstractButton* button, const QString& settingsKey, const QStringList& added,
                           QObject* context, const std::function<void(const QString&)>& open);

// Removes every path entry.
void ClearRecentFilesMenu(QMenu* menu);
