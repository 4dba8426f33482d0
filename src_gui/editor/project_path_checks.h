#pragma once

#include <QString>

// What a path field shows about its text: unusable (`error`, with the reason as tool tip), or
// usable with the resolved path as tool tip and `warning` when something would be overwritten.
struct PathVerdict
{
  bool error = true;
  bool warning = false;
  QString toolTip;
};

// A typed project file path, resolved against `baseDir`; a usable path's tool tip is the file
// that will be written, with ".btproj" appended where the suffix rule asks for it.
PathVerdict CheckProjectFilePath(const QString& text, const QString& baseDir);

// A typed export directory, resolved against `baseDir`; usable when it exists and takes a new
// file. An export never overwrites unasked, so an existing directory is no warning.
PathVerdict CheckExportDirectory(const QString& text, const QString& baseDir);

// The directory a stored export base stands for: a directory itself, a project file written by
// an earlier export its directory.
QString ExportBaseDirectory(const QString& storedBase);

// Where the export of the project at `projectPath` goes first: beside the project's directory,
// or for a project never saved (empty path) into `baseDir`.
QString ProposedExportDirectory(const QString& projectPath, const QString& baseDir);

// Whether a file can be created at `path`: a temporary file of that name with a unique suffix is
// created and removed at once.
bool CanCreateFileAt(const QString& path);
