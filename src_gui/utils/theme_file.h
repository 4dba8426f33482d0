#pragma once

#include <QString>
#include <QtGlobal>

#include <vantu2/expected.h>

// A theme is a few kilobytes; anything larger is not read.
inline constexpr qint64 kMaxThemeFileSize = 1024 * 1024;

// The theme JSON text of a ".btthm" file (UTF-8), or why it is refused: the file cannot be
// read, is larger than kMaxThemeFileSize, or is not a theme (ThemeDocument::CheckTheme).
vantu::Expected<QString> ReadThemeFile(const QString& path);

// Replaces the file with the text as UTF-8; an old file stays whole when writing fails.
vantu::Valid WriteThemeFile(const QString& path, const QString& jsonText);
