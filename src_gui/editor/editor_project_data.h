#pragma once

#include <QList>
#include <QString>

#include <cstddef>
#include <map>
#include <set>
#include <utility>

#include <vantu2/tree_hierarchy.h>

#include "definitions.h"

class DataController;

// The editor's record of the open project: its name and path, its files, and the hashes of
// trees, files and project taken when they were last read or written. Anything whose current
// hash differs from its saved one has unsaved changes; nothing is cached, every query
// recomputes. The trees, models and include lists themselves live in the data controller.
struct EditorProjectData
{
  using TreeHashMap = std::map<TreeID, std::size_t>;
  using FileState = std::pair<QString, bool>;

  explicit EditorProjectData(DataController* dataController);

  // Change tracking
  std::size_t getFileHash(const QString& path) const;
  // A path that is not a file of the project counts as changed.
  bool isFileChanged(const QString& path) const;
  std::size_t getProjectHash(bool ignore_models) const;
  bool isProjectChanged() const;
  // A project without a path counts only through its files.
  bool isAnyChanged() const;
  std::set<FileState> projectFiles() const;
  std::set<QString> filePaths() const;
  // Files from a template that were never written.
  std::set<QString> uninitializedFiles() const;

  // Recording
  // Without `written` the file is new: its saved hash is 0 until it is saved.
  void onFileLoaded(const QString& path, bool written);
  void onFileRemoved(const QString& path);
  void onFileSaved(const QString& oldPath, const QString& newPath);
  void onProjectLoaded(const QString& name, const QString& path);
  void clear();
  QString projectName() const { return _project_name; }
  QString projectPath() const { return _project_path; }
  void setProjectName(const QString& name) { _project_name = name; }

  // The tree a file names to execute first belongs to the file's content: record it before
  // the file's hash is taken on reading, and whenever the user changes it. Empty: none.
  void setMainTree(const QString& path, const QString& treeName);
  QString mainTree(const QString& path) const;

  // Include lists, kept in the project data
  QList<QString> getFileIncludes(const QString& path) const;
  void setFileIncludes(const QString& path, const QList<QString>& includes);
  std::set<QString> getFileIncludesAbsolute(const QString& path) const;

  // Trees
  // Recomputes the tree's hash and keeps it as saved; unknown trees are ignored.
  void onTreeInserted(const TreeID& id);
  // The saved hash and a main-tree mark follow the tree to its new id; a file that already
  // has a main tree keeps it.
  void onTreeMoved(const TreeID& oldId, const TreeID& newId);
  void onTreeRemoved(const TreeID& id);
  bool isTreeChanged(const TreeID& id) const;

  // Hierarchy results per file
  void storeAnalysisResults(const QString& filePath, const vantu::TreeHierarchyAnalysis& analysis);
  bool isTreeSelfReferencing(const TreeID& id) const;
  bool isTreeInCircularDependency(const TreeID& id) const;

  QString _project_name;
  QString _project_path;
  TreeHashMap _tree_hashes;
  std::map<QString, std::size_t> _file_hashes;
  std::size_t _project_hash = 0;
  std::map<QString, std::set<QString>> _circular_trees;
  std::map<QString, std::set<QString>> _self_ref_trees;
  std::map<QString, QString> _main_trees;
  DataController* _data_controller;
};
