#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <vantu2/core.h>

#include "definitions.h"

// Every loaded tree by its TreeID, the one node-model library that all of them share, the
// include list of each loaded file and a cache of node names by uid. Owned by the data facade;
// used on the GUI thread, except that the replay's table worker may look nodes up by uid
// while the GUI thread only reads.
class ProjectData
{
public:
  using TreeInstanceMap = std::map<TreeID, vantu::TreeInstance::Ptr>;
  using NodesVector = std::vector<vantu::NodeInstance::Ptr>;
  using NodesUsingModel = std::vector<std::pair<TreeID, NodesVector>>;
  using NodeWithUID = std::pair<TreeID, vantu::NodeInstance::Ptr>;

  ProjectData();
  ProjectData(const ProjectData&) = delete;
  ProjectData& operator=(const ProjectData&) = delete;

  // Trees
  const TreeInstanceMap& trees() const { return _instances; }
  // Replaces a tree stored under an equal id.
  void insertTree(const TreeID& id, vantu::TreeInstance::Ptr tree);
  void removeTree(const TreeID& id);
  // Returns the position after the removed entry.
  TreeInstanceMap::iterator removeTree(TreeInstanceMap::const_iterator position);
  void removeTreesByFilename(const QString& file);
  std::optional<TreeID> findKeyByValue(const vantu::TreeInstance::Ptr& tree) const;
  // Null when there is none; unless `silent` the user is told.
  vantu::TreeInstance::Ptr findTree(const TreeID& id, bool silent) const;
  // The tree of that name as seen from that file: its own, else what its includes hold.
  TreeInstanceMap findTreeInFile(const TreeID& id) const;
  // Resolves a sub-tree reference: through the includes, else by the name as a pattern.
  TreeInstanceMap findTreeAllFiles(const TreeID& preferred, bool silent) const;
  // Re-keys a tree; refuses an unknown old id and a new id that holds another tree.
  vantu::Expected<vantu::TreeInstance::Ptr> moveInstance(const TreeID& oldId, const TreeID& newId);
  std::set<QString> filesHavingTree(const QString& treeName) const;
  QList<QString> getTreenamesByFile(const QString& file) const;
  // Every tree name and the model name of every sub-tree node, loaded or not.
  std::set<QString> getAllPotentialSubtrees() const;

  // Nodes
  NodesUsingModel getNodesUsingModel(const QString& modelName) const;
  vantu::Expected<NodeWithUID> getNodeWithUID(unsigned uid) const;
  // The name first found for the low 16 bits of the uid, kept until clear(); "-" when unknown.
  QString getNodeNameWithUID(unsigned uid) const;
  // Sets the state of every node (uid not 0) whose low 16 uid bits are in the map.
  void onStatusChange(const BT::NodeStatusMap& statuses);

  // Includes, as the editor stores them per file
  void setFileIncludes(const QString& file, const QList<QString>& includes);
  QList<QString> getFileIncludes(const QString& file) const;
  void removeFileIncludes(const QString& file);
  std::set<QString> getFileIncludesAbsolute(const QString& file) const;
  // The file that `include`, as written in `file`, names: clean and absolute.
  static QString absoluteIncludePath(const QString& file, const QString& include);

  // Node models
  std::shared_ptr<vantu::NodeModelLibrary> model_library() const { return _model_library; }
  vantu::Expected<vantu::NodeModel::Ptr> findModel(const std::string& name) const;
  vantu::Expected<vantu::NodeModel::Ptr> findModel(const QString& name) const;
  // False, changing nothing, when the name is taken.
  bool addModel(vantu::NodeModel::Ptr model);
  // `type` is the expected type text; an empty one receives the removed model's type.
  // Built-in models go only with `force`.
  bool removeModel(const QString& name, QString& type, bool force);
  BT::NodeType modelType(const QString& name) const;
  QList<QString> loadedModels() const;
  QList<QString> allModels() const;

  // Empties trees, include lists and the name cache; the models stay.
  void clear();

private:
  struct IndexedNode
  {
    TreeInstanceMap::const_iterator tree;
    std::size_t position;
    const vantu::NodeInstance* node;
  };

  void findTreeInFile(const TreeID& id, TreeInstanceMap& result, std::set<QString>& visited) const;
  vantu::Expected<NodeWithUID> nodeWithUIDLocked(vantu::UID uid) const;
  std::optional<NodeWithUID> indexedNode(vantu::UID uid) const;
  void rebuildUidIndex() const;
  void invalidateCaches(bool names);

  std::shared_ptr<vantu::NodeModelLibrary> _model_library;
  TreeInstanceMap _instances;
  std::map<QString, QList<QString>> _file_includes;

  // The name cache and the uid index are filled on demand, possibly from the replay's worker.
  mutable std::mutex _cache_mutex;
  mutable QHash<std::uint16_t, QString> _names_by_UID;
  mutable std::unordered_map<vantu::UID, IndexedNode> _uid_index;
  mutable bool _uid_index_valid = false;
  const QString _nan_name_string;
};
