/*
 * Tells whether trees, files or the project have unsaved changes by comparing fresh hashes with
 * those taken at the last load or save. A file's hash builds on its trees' hashes, its includes
 * and its main tree; the project's hash takes in its name, its file paths and its models, but not
 * the files' content. Because of this, the recording methods must run after the data controller
 * holds the new state, and they update trees and main trees before they take a hash over them.
 * Include lists are passed through to the data controller.
 */
#include "editor/editor_project_data.h"

#include <QHash>

#include <cstdint>

#include "data_controller.h"
#include "editor/project_file.h"

namespace
{
// Order-sensitive mixing step; wraps around in 64 bits.
void combine(std::uint64_t& seed, std::uint64_t value)
{
  // From seed 0 a first value v gives v + 0x9e3779b9; each later value is mixed with the shifted
  // seed. Callers must therefore feed values in a stable order.
  seed ^= value + 0x9e3779b9ULL + (seed << 6) + (seed >> 2);
}

// The fixed seed makes equal texts hash alike at every call, which comparing with a saved hash
// relies on.
std::uint64_t hashOf(const QString& text)
{
  return qHash(text, 0);
}

std::set<QString> toQStrings(const vantu::TreeNameSet& names)
{
  std::set<QString> result;
  for (const std::string& name : names)
  {
    result.insert(QString::fromStdString(name));
  }
  return result;
}

bool holds(const std::map<QString, std::set<QString>>& byFile, const TreeID& id)
{
  const auto it = byFile.find(id.filePath);
  return it != byFile.end() && it->second.contains(id.treeName);
}
}  // namespace

EditorProjectData::EditorProjectData(DataController* dataController)
  : _project_name(kDefaultProjectName)
  , _data_controller(dataController)
{
}

// Reads the hash stored in each tree and does not recompute it, so an edit counts only once the
// tree's own hash has been updated. The order of includes matters: swapping two of them changes
// the file.
std::size_t EditorProjectData::getFileHash(const QString& path) const
{
  std::uint64_t seed = 0;
  combine(seed, hashOf(path));
  for (const auto& [id, tree] : _data_controller->trees())
  {
    if (id.filePath == path && tree)
    {
      combine(seed, tree->hash);
    }
  }
  for (const QString& include : getFileIncludes(path))
  {
    combine(seed, hashOf(include));
  }
  const QString main = mainTree(path);
  if (!main.isEmpty())
  {
    combine(seed, hashOf(main));
  }
  return seed;
}

bool EditorProjectData::isFileChanged(const QString& path) const
{
  const auto it = _file_hashes.find(path);
  return it == _file_hashes.end() || getFileHash(path) != it->second;
}

// With ignore_models the result covers only the name and the file paths.
std::size_t EditorProjectData::getProjectHash(bool ignore_models) const
{
  std::uint64_t seed = 0;
  combine(seed, hashOf(_project_name));
  // Only the paths go in: editing a tree changes its file, while adding or dropping a file changes
  // the project.
  for (const auto& entry : _file_hashes)
  {
    combine(seed, hashOf(entry.first));
  }
  const auto library = _data_controller->modelLibrary();
  if (!ignore_models && library)
  {
    for (const auto& [name, model] : *library)
    {
      // Builtin models are skipped, so they cannot mark the project as changed.
      if (model && !model->hasOption(vantu::NodeModel::Builtin))
      {
        combine(seed, vantu::GetHash(*model));
      }
    }
  }
  return seed;
}

bool EditorProjectData::isProjectChanged() const
{
  return getProjectHash(false) != _project_hash;
}

bool EditorProjectData::isAnyChanged() const
{
  for (const auto& entry : _file_hashes)
  {
    if (isFileChanged(entry.first))
    {
      return true;
    }
  }
  // New models alone, with no project path and no files, thus do not count as unsaved work.
  return !_project_path.isEmpty() && isProjectChanged();
}

std::set<EditorProjectData::FileState> EditorProjectData::projectFiles() const
{
  std::set<FileState> files;
  for (const auto& entry : _file_hashes)
  {
    // The second value is true if the file has unsaved changes.
    files.emplace(entry.first, isFileChanged(entry.first));
  }
  return files;
}

std::set<QString> EditorProjectData::filePaths() const
{
  std::set<QString> paths;
  for (const auto& entry : _file_hashes)
  {
    paths.insert(entry.first);
  }
  return paths;
}

std::set<QString> EditorProjectData::uninitializedFiles() const
{
  std::set<QString> paths;
  for (const auto& [path, hash] : _file_hashes)
  {
    if (hash == 0)
    {
      paths.insert(path);
    }
  }
  return paths;
}

void EditorProjectData::onFileLoaded(const QString& path, bool written)
{
  // A computed hash will hardly ever be 0, so a new file shows as changed, and
  // uninitializedFiles() finds it by that 0.
  _file_hashes.insert_or_assign(path, written ? getFileHash(path) : 0);
}

// The saved project hash stays as it is, so dropping a file that was part of it makes the project
// count as changed.
void EditorProjectData::onFileRemoved(const QString& path)
{
  std::erase_if(_tree_hashes, [&](const auto& entry) { return entry.first.filePath == path; });
  _file_hashes.erase(path);
  _main_trees.erase(path);
  _data_controller->instance().removeFileIncludes(path);
}

// Expects the file's trees to be under newPath already, since only tree hashes with that path are
// renewed.
void EditorProjectData::onFileSaved(const QString& oldPath, const QString& newPath)
{
  if (oldPath != newPath)
  {
    _file_hashes.erase(oldPath);
    _data_controller->instance().removeFileIncludes(oldPath);
    // The written file carries the main tree of the file it was written from.
    const auto main = _main_trees.find(oldPath);
    if (main != _main_trees.end())
    {
      // A main tree already recorded for the new path is kept.
      _main_trees.try_emplace(newPath, main->second);
      _main_trees.erase(main);
    }
  }
  for (auto& [id, hash] : _tree_hashes)
  {
    if (id.filePath != newPath)
    {
      continue;
    }
    if (const auto tree = _data_controller->findTree(id, true))
    {
      hash = tree->hash;
    }
  }
  // Taken last, because the file's hash covers the includes and the main tree handled above. It
  // also replaces the 0 of a file that was never written.
  _file_hashes.insert_or_assign(newPath, getFileHash(newPath));
}

void EditorProjectData::onProjectLoaded(const QString& name, const QString& path)
{
  _project_name = name;
  _project_path = path;
  // Covers the name set above and the files recorded so far, so the project's files must be
  // recorded before this call.
  _project_hash = getProjectHash(false);
}

void EditorProjectData::clear()
{
  _tree_hashes.clear();
  _file_hashes.clear();
  _main_trees.clear();
  _project_name = kDefaultProjectName;
  _project_path.clear();
  // Must follow the reset of the name and the file list, as both go into the hash.
  _project_hash = getProjectHash(true);
  _circular_trees.clear();
  _self_ref_trees.clear();
}

void EditorProjectData::setMainTree(const QString& path, const QString& treeName)
{
  if (treeName.isEmpty())
  {
    _main_trees.erase(path);
  }
  else
  {
    _main_trees.insert_or_assign(path, treeName);
  }
}

QString EditorProjectData::mainTree(const QString& path) const
{
  const auto it = _main_trees.find(path);
  return it != _main_trees.end() ? it->second : QString();
}

QList<QString> EditorProjectData::getFileIncludes(const QString& path) const
{
  return _data_controller->instance().getFileIncludes(path);
}

void EditorProjectData::setFileIncludes(const QString& path, const QList<QString>& includes)
{
  _data_controller->instance().setFileIncludes(path, includes);
}

std::set<QString> EditorProjectData::getFileIncludesAbsolute(const QString& path) const
{
  return _data_controller->instance().getFileIncludesAbsolute(path);
}

void EditorProjectData::onTreeInserted(const TreeID& id)
{
  const auto tree = _data_controller->findTree(id, true);
  if (!tree)
  {
    return;
  }
  tree->updateHash();
  _tree_hashes.insert_or_assign(id, tree->hash);
}

void EditorProjectData::onTreeMoved(const TreeID& oldId, const TreeID& newId)
{
  if (const auto saved = _tree_hashes.find(oldId); saved != _tree_hashes.end())
  {
    // Copied out first, as erasing the entry ends the life of what the iterator points to.
    const std::size_t hash = saved->second;
    _tree_hashes.erase(saved);
    _tree_hashes.insert_or_assign(newId, hash);
  }
  if (mainTree(oldId.filePath) != oldId.treeName)
  {
    return;
  }
  // Erased before the check below so that a rename within one file works: with "Main" renamed to
  // "Start" in a.xml, the file then has no main tree and takes "Start". Left in place, the old
  // name would block the new one.
  _main_trees.erase(oldId.filePath);
  if (mainTree(newId.filePath).isEmpty())
  {
    _main_trees.insert_or_assign(newId.filePath, newId.treeName);
  }
}

void EditorProjectData::onTreeRemoved(const TreeID& id)
{
  _tree_hashes.erase(id);
}

// A tree without a saved hash, or one that no longer exists, counts as changed.
bool EditorProjectData::isTreeChanged(const TreeID& id) const
{
  const auto saved = _tree_hashes.find(id);
  if (saved == _tree_hashes.end())
  {
    return true;
  }
  const auto tree = _data_controller->findTree(id, true);
  return !tree || tree->hash != saved->second;
}

void EditorProjectData::storeAnalysisResults(const QString& filePath, const vantu::TreeHierarchyAnalysis& analysis)
{
  // Old results go first, so a file whose errors have been fixed keeps no entry.
  _self_ref_trees.erase(filePath);
  _circular_trees.erase(filePath);
  if (!analysis.selfReferences.empty())
  {
    _self_ref_trees[filePath] = toQStrings(analysis.selfReferences);
  }
  if (!analysis.treesInCycles.empty())
  {
    _circular_trees[filePath] = toQStrings(analysis.treesInCycles);
  }
}

bool EditorProjectData::isTreeSelfReferencing(const TreeID& id) const
{
  return holds(_self_ref_trees, id);
}

bool EditorProjectData::isTreeInCircularDependency(const TreeID& id) const
{
  return holds(_circular_trees, id);
}
