#pragma once

#include <QString>

#include <unordered_map>

// Renames, in one pass, every proposed file name (values, by full source path) that more than
// one path shares to "<parent directory name>_<name>". New names are not checked again: files of
// the same name in directories of the same name keep clashing, and the user resolves that.
void handleFileNameDuplicates(std::unordered_map<QString, QString>& fileNames);
