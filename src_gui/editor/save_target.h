#pragma once

#include <QString>

#include <set>

class QWidget;

// What writing `target` for the project file `source` would overwrite. `target` and the project's
// files are absolute paths.
enum class OverwriteRisk
{
  None,
  // Another file of the project: its entry and tabs would go.
  ProjectFile,
  // A file on disk outside the project. Only a plain save, whose target is derived from the
  // source, can meet one unasked: the save-as dialog asks itself.
  ForeignFile,
};
OverwriteRisk SaveTargetRisk(const QString& source, const QString& target, bool saveAs,
                             const std::set<QString>& projectFiles);

// "Overwrite file?" for the file `path` that the project holds or, with `foreign`, that exists on
// disk; the question says when `unsavedChanges` of the project's file would be lost. True only
// when the user answers Yes. Headless: no window, and no agreement.
bool ConfirmOverwrite(QWidget* parent, const QString& path, bool foreign, bool unsavedChanges = false);

// The save-as dialog proposing `proposed`; the empty text when cancelled. The chosen file's
// folder is remembered as the last one used. Headless: no window, a preset answer is taken.
QString AskSaveAsPath(QWidget* parent, const QString& proposed);

// The setting that remembers the folder where a project or a tree file was last saved.
inline const QString kLastSaveFolderKey = QStringLiteral("MainWindow::actionLoadFile");

// Where a save dialog starts for a project: beside its project file, else beside the first of its
// files on disk, else in the last folder saved to while it exists, else at home.
QString ProposedSaveFolder(const QString& projectPath, const std::set<QString>& projectFiles);
// What the save-as dialog proposes for the file `filePath`: the file a plain save writes, or for a
// new file, which has no place yet, its name in `folder`.
QString SaveAsProposal(const QString& filePath, const QString& folder);
