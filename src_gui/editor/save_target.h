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
// disk; true when the user agrees. Headless: no window, and no agreement.
bool ConfirmOverwrite(QWidget* parent, const QString& path, bool foreign);

// The save-as dialog proposing `proposed`; the empty text when cancelled. Headless: no window,
// a preset answer is taken.
QString AskSaveAsPath(QWidget* parent, const QString& proposed);
