#pragma once

#include <QStringList>

class ExportProjectDialog;
class QWidget;
class SaveProjectDialog;

// The questions and dialogs of saving, exporting and closing a project. The editor asks through
// this seam; the program installs the real windows, which decide about headless mode, and tests
// put their own answers in.
class ProjectDialogs
{
public:
  enum class UnsavedChoice
  {
    Save,
    Discard,
    Cancel,
  };

  virtual ~ProjectDialogs() = default;

  // "Unsaved changes!" before the project is cleared.
  virtual UnsavedChoice askUnsavedChanges(QWidget* parent) = 0;
  // Whether to export although some files have unsaved changes.
  virtual bool confirmExportUnsaved(QWidget* parent) = 0;
  // Whether the export may replace the files `existing`, which are there already.
  virtual bool confirmExportOverwrite(QWidget* parent, const QStringList& existing) = 0;
  // Run the filled dialog; true when the user accepted it.
  virtual bool runSaveDialog(SaveProjectDialog& dialog) = 0;
  virtual bool runExportDialog(ExportProjectDialog& dialog) = 0;
};
