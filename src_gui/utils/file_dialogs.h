#pragma once

#include <QString>

class QWidget;

// File dialogs that remember the last directory per purpose under the settings key
// `settings_name`. Each starts in `dir_path` when given, else in the remembered directory
// (default: the current working directory), and returns the empty text when cancelled.
// In headless mode no dialog opens (see headless_file_answers.h).

// `selected_filter` names the filter shown first and receives the one chosen.
QString LoadFileDialog(QWidget* parent, const QString& caption, const QString& filter,
                       const QString& settings_name, QString* selected_filter = nullptr,
                       const QString* dir_path = nullptr);

// Appends "." and `force_suffix` (given without the dot) unless the chosen file already ends
// with exactly that suffix; asks before that suffixed name replaces an existing file.
QString SaveFileDialog(QWidget* parent, const QString& caption, const QString& filter,
                       const QString& settings_name, const QString& force_suffix,
                       const QString* dir_path = nullptr);

// Remembers the chosen directory itself.
QString SaveDirDialog(QWidget* parent, const QString& caption, const QString& settings_name,
                      const QString* dir_path = nullptr);

// The directory remembered under `settings_name`, or the current working directory.
QString StoredDialogDirectory(const QString& settings_name);
