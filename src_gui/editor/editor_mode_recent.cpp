/*
 * Keeps the menu of recently loaded files, which init() fills from the settings and whose entries
 * open their file through openFile().
 */
#include <QPushButton>
#include <QSettings>

#include "editor/editor_mode.h"
#include "ui_editor_panel_widget.h"
#include "utils/recent_files_menu.h"

namespace
{
const char* const kRecentFiles = "Editor.recentlyLoadedDatafile";
}

void EditorMode::init()
{
  updateRecentFileMenu(QSettings().value(kRecentFiles).toStringList());
}

void EditorMode::updateRecentFileMenu(const QStringList& newFiles)
{
  UpdateRecentFilesMenu(_recent_files, ui_panel->buttonRecent, kRecentFiles, newFiles, this,
                        [this](const QString& file) { openFile(file); });
}

// Empties the menu, then rebuilds it with no new files.
void EditorMode::onClearRecentFiles()
{
  ClearRecentFilesMenu(_recent_files);
  updateRecentFileMenu({});
}
