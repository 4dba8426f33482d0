#pragma once

#include <QString>

// A file dialog cannot open in headless mode (tests, automation). The caller may queue the
// paths that the next dialogs answer; without one a dialog answers as if cancelled.
void PresetFileDialogAnswer(const QString& path);
void ClearFileDialogAnswers();

// The answer of a file dialog in headless mode: the oldest queued path, else the empty text.
// Either way a "[headless]" log line names the dialog and its answer.
QString TakeFileDialogAnswer(const QString& caption);
