/*
 * Stores the loaded trees in a map ordered by file and name, next to the include lists and the
 * shared model library, and answers look-ups over them. Changes to the tree map go through methods
 * that end in invalidateCaches(), because the uid index keeps iterators into that map. Look-ups by
 * uid fill the index and the name cache on demand under _cache_mutex, while status updates write
 * straight into the nodes. Sub-tree references are resolved through a file's includes first and
 * over all files after that.
 */
#include "project_data.h"

#include <QDir>
#include <QFileInfo>

#include <bitset>

#include "name_pattern.h"
#include "utils/message_box.h"

namespace
{
const char* const kNoNodeWithUid = "No tree contains a node with the uid.";

QString typeText(BT::NodeType type)
{
  const char* text = BT::toStr(type);
  return text != nullptr ? QString::fromUtf8(text) : QString();
}
}  // namespace

ProjectData::ProjectData()
  : _model_library(std::make_shared<vantu::NodeModelLibrary>())
  , _nan_name_string(QStringLiteral("-"))
{
  clear();
}

void ProjectData::insertTree(const TreeID& id, vantu::TreeInstance::Ptr tree)
{
  _instances.insert_or_assign(id, std::move(tree));
  // The index may still hold nodes of a replaced tree, and it does not know the new ones. Names
  // already cached are kept.
  invalidateCaches(false);
}

void ProjectData::removeTree(const TreeID& id)
{
  if (_instances.erase(id) > 0)
  {
    invalidateCaches(false);
  }
}

ProjectData::TreeInstanceMap::iterator ProjectData::removeTree(TreeInstanceMap::const_iterator position)
{
  // The index holds iterators into _instances, so it is emptied before the entry they may point to
  // goes away.
  invalidateCaches(false);
  return _instances.erase(position);
}

void ProjectData::removeTreesByFilename(const QString& file)
{
  const auto removed = std::erase_if(_instances, [&](const auto& entry) { return entry.first.filePath == file; });
  if (removed > 0)
  {
    invalidateCaches(false);
  }
}

std::optional<TreeID> ProjectData::findKeyByValue(const vantu::TreeInstance::Ptr& tree) const
{
  for (const auto& [id, stored] : _instances)
  {
    // Compares the pointers, not the contents: an equal copy of a stored tree is not found.
    if (stored == tree)
    {
      return id;
    }
  }
  return std::nullopt;
}

vantu::TreeInstance::Ptr ProjectData::findTree(const TreeID& id, bool silent) const
{
  const auto it = _instances.find(id);
  if (it != _instances.end())
  {
    return it->second;
  }
  if (!silent)
  {
    ShowWarning(nullptr, QObject::tr("Error"),
                QObject::tr("Can't find tree with file [%1] and name [%2]").arg(id.filePath, id.treeName));
  }
  return nullptr;
}

ProjectData::TreeInstanceMap ProjectData::findTreeInFile(const TreeID& id) const
{
  TreeInstanceMap result;
  std::set<QString> visited;
  findTreeInFile(id, result, visited);
  return result;
}

// Files that include each other would send the search round for ever: each file is
// searched once per look-up.
void ProjectData::findTreeInFile(const TreeID& id, TreeInstanceMap& result, std::set<QString>& visited) const
{
  // insert() reports false for a file already visited, which ends the recursion when a.xml
  // includes b.xml and b.xml includes a.xml.
  if (!visited.insert(id.filePath).second)
  {
    return;
  }
  const auto own = _instances.find(id);
  if (own != _instances.end())
  {
    // A file's own tree hides those of the same name in its includes, so this branch stops here.
    result.insert(*own);
    return;
  }
  for (const QString& include : getFileIncludesAbsolute(id.filePath))
  {
    // Each include is searched with its own includes in turn. If a.xml lacks the tree while b.xml
    // and c.xml, both included, have it, the result holds two entries, which findTreeAllFiles()
    // reports as a conflict.
    findTreeInFile(TreeID{include, id.treeName}, result, visited);
  }
}

ProjectData::TreeInstanceMap ProjectData::findTreeAllFiles(const TreeID& preferred, bool silent) const
{
  TreeInstanceMap found = findTreeInFile(preferred);
  if (found.size() == 1)
  {
    return found;
  }
  if (found.size() > 1)
  {
    ShowWarning(nullptr, QObject::tr("Error"),
                QObject::tr("There is a problem in your includes!\nMore than one tree with name [%1] exists\n"
                            "in the file and its includes.")
                  .arg(preferred.treeName));
    return {};
  }
  // Reached only when the file and its includes hold no match. The name now serves as a pattern
  // over all files, so several trees may come back and the caller must be ready for that.
  const NamePattern pattern(preferred.treeName);
  for (const auto& entry : _instances)
  {
    if (pattern.matches(entry.first.treeName))
    {
      found.insert(entry);
    }
  }
  if (found.empty() && !silent)
  {
    ShowWarning(nullptr, QObject::tr("Error"),
                QObject::tr("Can't find tree with name [%1] in any file").arg(preferred.treeName));
  }
  return found;
}

vantu::Expected<vantu::TreeInstance::Ptr> ProjectData::moveInstance(const TreeID& oldId, const TreeID& newId)
{
  const auto it = _instances.find(oldId);
  if (it == _instances.end())
  {
    return std::unexpected(std::string("ProjectData::moveInstance failed"));
  }
  // Equal ids pass this test: the entry is then taken out and put back under the same key.
  if (newId != oldId && _instances.contains(newId))
  {
    return std::unexpected(std::string("ProjectData::moveInstance failed: the new identifier is already in use"));
  }
  // This copy keeps the tree alive once erase() has dropped the map's own pointer.
  vantu::TreeInstance::Ptr tree = it->second;
  _instances.erase(it);
  if (newId.treeName != oldId.treeName)
  {
    // The tree carries its name a second time, so it has to follow the key; a move to another file
    // alone leaves it as it is.
    tree->tree_name = newId.treeName.toStdString();
    tree->updateHash();
  }
  _instances.emplace(newId, tree);
  invalidateCaches(false);
  return tree;
}

std::set<QString> ProjectData::filesHavingTree(const QString& treeName) const
{
  std::set<QString> files;
  for (const auto& [id, tree] : _instances)
  {
    if (id.treeName == treeName)
    {
      files.insert(id.filePath);
    }
  }
  return files;
}

QList<QString> ProjectData::getTreenamesByFile(const QString& file) const
{
  // Map order is by file, then by name: the names come out ascending.
  QList<QString> names;
  for (const auto& [id, tree] : _instances)
  {
    if (id.filePath == file)
    {
      names.append(id.treeName);
    }
  }
  return names;
}

std::set<QString> ProjectData::getAllPotentialSubtrees() const
{
  std::set<QString> names;
  for (const auto& [id, tree] : _instances)
  {
    names.insert(id.treeName);
    for (const auto& node : tree->nodes)
    {
      if (node->model->type == BT::NodeType::SUBTREE)
      {
        names.insert(QString::fromStdString(node->model->name));
      }
    }
  }
  return names;
}

ProjectData::NodesUsingModel ProjectData::getNodesUsingModel(const QString& modelName) const
{
  const std::string name = modelName.toStdString();
  NodesUsingModel result;
  for (const auto& [id, tree] : _instances)
  {
    NodesVector nodes;
    for (const auto& node : tree->nodes)
    {
      if (node->model->name == name)
      {
        nodes.push_back(node);
      }
    }
    if (!nodes.empty())
    {
      result.emplace_back(id, std::move(nodes));
    }
  }
  return result;
}

vantu::Expected<ProjectData::NodeWithUID> ProjectData::getNodeWithUID(unsigned uid) const
{
  // The lock covers the caches, not _instances: the tree map must not change while a look-up walks
  // it.
  const std::lock_guard lock(_cache_mutex);
  return nodeWithUIDLocked(uid);
}

QString ProjectData::getNodeNameWithUID(unsigned uid) const
{
  // Uids 5 and 65541 (0x10005) share the cache key 5, so whichever is looked up first names both.
  const auto shortUid = static_cast<std::uint16_t>(uid & 0xFFFFu);
  const std::lock_guard lock(_cache_mutex);
  const auto cached = _names_by_UID.constFind(shortUid);
  if (cached != _names_by_UID.cend())
  {
    return cached.value();
  }
  // Calls the variant that expects the lock to be held: getNodeWithUID() would lock the same
  // non-recursive mutex again.
  const auto found = nodeWithUIDLocked(uid);
  if (!found)
  {
    // A miss is not cached, so the name is found once a tree with that uid has been loaded.
    return _nan_name_string;
  }
  const QString name = QString::fromStdString(found->second->instance_name);
  _names_by_UID.insert(shortUid, name);
  return name;
}

// Trees change behind the store's back (the graph model writes edits into them), so an index
// entry counts only while its node still sits at the remembered place; anything else rebuilds.
vantu::Expected<ProjectData::NodeWithUID> ProjectData::nodeWithUIDLocked(vantu::UID uid) const
{
  if (_uid_index_valid)
  {
    if (auto hit = indexedNode(uid))
    {
      return *std::move(hit);
    }
  }
  // A miss in a valid index also ends here, so each look-up of a uid that no tree has walks all
  // nodes again.
  rebuildUidIndex();
  if (auto hit = indexedNode(uid))
  {
    return *std::move(hit);
  }
  return std::unexpected(std::string(kNoNodeWithUid));
}

std::optional<ProjectData::NodeWithUID> ProjectData::indexedNode(vantu::UID uid) const
{
  const auto it = _uid_index.find(uid);
  if (it == _uid_index.end())
  {
    return std::nullopt;
  }
  const IndexedNode& entry = it->second;
  const auto& nodes = entry.tree->second->nodes;
  // The order of these tests matters. The position is checked before it is used, and entry.node is
  // dereferenced only after the tree is seen to hold that very pointer, since a node removed from
  // the tree may be gone.
  if (entry.position >= nodes.size() || nodes[entry.position].get() != entry.node || entry.node->uid != uid)
  {
    return std::nullopt;
  }
  return NodeWithUID{entry.tree->first, nodes[entry.position]};
}

void ProjectData::rebuildUidIndex() const
{
  _uid_index.clear();
  for (auto tree = _instances.cbegin(); tree != _instances.cend(); ++tree)
  {
    const auto& nodes = tree->second->nodes;
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
      // The first node of a uid in walk order wins.
      _uid_index.try_emplace(nodes[i]->uid, IndexedNode{tree, i, nodes[i].get()});
    }
  }
  _uid_index_valid = true;
}

void ProjectData::onStatusChange(const BT::NodeStatusMap& statuses)
{
  if (statuses.empty())
  {
    return;
  }
  // Tables over all 16-bit uids turn each node's look-up into two array accesses.
  thread_local std::vector<BT::NodeStatus> statusOf(0x10000);
  // statusOf keeps the values of earlier calls on this thread; these bits, fresh in each call,
  // tell which entries belong to this one.
  std::bitset<0x10000> present;
  for (const auto& [shortUid, status] : statuses)
  {
    statusOf[shortUid] = status;
    present.set(shortUid);
  }
  for (const auto& [id, tree] : _instances)
  {
    for (const auto& node : tree->nodes)
    {
      const std::size_t shortUid = node->uid & 0xFFFFu;
      // A status for key 5 reaches nodes 5 and 65541 alike. The second test looks at the full uid:
      // node 0 is skipped, but node 65536, whose low bits are also 0, is not.
      if (present[shortUid] && node->uid != 0)
      {
        node->state = statusOf[shortUid];
      }
    }
  }
}

void ProjectData::setFileIncludes(const QString& file, const QList<QString>& includes)
{
  _file_includes.insert_or_assign(file, includes);
}

QList<QString> ProjectData::getFileIncludes(const QString& file) const
{
  const auto it = _file_includes.find(file);
  return it != _file_includes.end() ? it->second : QList<QString>();
}

void ProjectData::removeFileIncludes(const QString& file)
{
  _file_includes.erase(file);
}

std::set<QString> ProjectData::getFileIncludesAbsolute(const QString& file) const
{
  std::set<QString> paths;
  for (const QString& include : getFileIncludes(file))
  {
    paths.insert(absoluteIncludePath(file, include));
  }
  return paths;
}

QString ProjectData::absoluteIncludePath(const QString& file, const QString& include)
{
  // The include is taken relative to the directory of the including file, not to the working
  // directory. In "/p/main.xml", "../lib/a.xml" first becomes "/p/../lib/a.xml", and the outer
  // QFileInfo reduces it to "/lib/a.xml". findTreeInFile() uses the result as the file part of a
  // TreeID, so its spelling must equal that of the stored keys.
  return QFileInfo(QFileInfo(file).dir().absoluteFilePath(QDir::cleanPath(include))).absoluteFilePath();
}

vantu::Expected<vantu::NodeModel::Ptr> ProjectData::findModel(const std::string& name) const
{
  const auto it = _model_library->find(name);
  if (it == _model_library->end())
  {
    return std::unexpected(std::string("Model not found."));
  }
  return it->second;
}

vantu::Expected<vantu::NodeModel::Ptr> ProjectData::findModel(const QString& name) const
{
  return findModel(name.toStdString());
}

bool ProjectData::addModel(vantu::NodeModel::Ptr model)
{
  // Copied first, because the model is moved from in the next call.
  const std::string name = model->name;
  return _model_library->try_emplace(name, std::move(model)).second;
}

bool ProjectData::removeModel(const QString& name, QString& type, bool force)
{
  const auto it = _model_library->find(name.toStdString());
  if (it == _model_library->end() || (it->second->hasOption(vantu::NodeModel::Builtin) && !force))
  {
    return false;
  }
  const QString actualType = typeText(it->second->type);
  if (type.isEmpty())
  {
    type = actualType;
  }
  // An empty `type` has just been filled in and passes; a wrong one leaves both the model and
  // `type` as they were.
  if (type != actualType)
  {
    return false;
  }
  _model_library->erase(it);
  return true;
}

BT::NodeType ProjectData::modelType(const QString& name) const
{
  const auto model = findModel(name);
  return model ? (*model)->type : BT::NodeType::UNDEFINED;
}

QList<QString> ProjectData::loadedModels() const
{
  QList<QString> names;
  for (const auto& [name, model] : *_model_library)
  {
    if (!model->hasOption(vantu::NodeModel::Builtin))
    {
      names.append(QString::fromStdString(name));
    }
  }
  return names;
}

QList<QString> ProjectData::allModels() const
{
  QList<QString> names;
  names.reserve(static_cast<qsizetype>(_model_library->size()));
  for (const auto& entry : *_model_library)
  {
    names.append(QString::fromStdString(entry.first));
  }
  return names;
}

void ProjectData::clear()
{
  _instances.clear();
  _file_includes.clear();
  // Here the names go too; after any other change a cached name outlives the tree it came from.
  invalidateCaches(true);
}

// Takes _cache_mutex itself, so it must not be called with the lock held.
void ProjectData::invalidateCaches(bool names)
{
  const std::lock_guard lock(_cache_mutex);
  _uid_index.clear();
  _uid_index_valid = false;
  if (names)
  {
    _names_by_UID.clear();
  }
}
