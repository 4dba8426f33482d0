#pragma once

#include "editor/project_dialogs.h"

// The program's project questions and dialogs. In headless mode no window opens: a "[headless]"
// log line tells what was answered. The unsaved changes are then dropped, unsaved files are
// exported, existing files are not overwritten, and a dialog answers as its OK button would,
// with what it proposes.
class WidgetProjectDialogs : public ProjectDialogs
{
public:
  UnsavedChoice askUnsavedChanges(QWidget* parent) override;
  bool confirmExportUnsaved(QWidget* parent) override;
  bool confirmExportOverwrite(QWidget* parent, const QStringList& existing) override;
  bool runSaveDialog(SaveProjectDialog& dialog) override;
  bool runExportDialog(ExportProjectDialog& dialog) override;
};
