#pragma once

#include <QList>
#include <QString>

#include <map>
#include <unordered_map>

// Renames, in one pass, every proposed file name (values, by full source path) that more than
// one path shares to "<parent directory name>_<name>". New names are not checked again: files of
// the same name in directories of the same name keep clashing, and the user resolves that.
void handleFileNameDuplicates(std::unordered_map<QString, QString>& fileNames);

// The include paths that the copy `target` of the file `source` is written with, when the export
// writes the copies `copies` (absolute source path to absolute target path). An include of a
// copied file names its copy, relative to `target`; any other still names the file it named:
// relative to `target` when it was relative or when `localIncludes` asks for it, else absolute.
// An empty include stays empty.
QList<QString> ExportedIncludes(const QList<QString>& includes, const QString& source, const QString& target,
                                const std::map<QString, QString>& copies, bool localIncludes);
