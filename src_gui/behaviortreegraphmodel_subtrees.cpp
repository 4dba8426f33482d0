/*
 * Expands sub-tree nodes in place and keeps the expansions in step with the trees they came from.
 * A node's reference is first resolved to a TreeID, then layInSubtree marks the node expanded and
 * appends that tree below it; collapsing deletes those children and clears the mark. When a tree
 * changes, the affected expansions are refreshed in place if their nodes still match, and rebuilt
 * otherwise. Nodes come and go during these steps, so NodeInfo pointers are fetched again after
 * each removal or append, and walks over _nodes_info collect ids before changing the graph.
 */
#include "behaviortreegraphmodel.h"

#include <QCursor>
#include <QDebug>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QWidgetAction>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <unordered_map>

#include <bt_graphics/bt_node_item.h>
#include <bt_graphics/bt_scene_batch_guard.h>

#include "flags_lock_helper.h"
#include "project_data.h"
#include "utils/message_box.h"
#include "widgets/node_widget.h"

namespace
{

// Both parts must be empty: an id with a tree name but no file still counts as a tree. An empty id
// is how the lookups here say that nothing was chosen.
bool isEmptyId(const TreeID& id)
{
  return id.filePath.isEmpty() && id.treeName.isEmpty();
}

// Lets the user pick one of several trees that a reference resolves to; empty when dismissed.
TreeID chooseTreeFile(const ProjectData::TreeInstanceMap& candidates)
{
  QMenu menu;
  auto* title = new QLabel(QStringLiteral("<b>Choose a file to load from:</b>"), &menu);
  title->setTextFormat(Qt::RichText);
  title->setAlignment(Qt::AlignCenter);
  auto* titleAction = new QWidgetAction(&menu);
  titleAction->setDefaultWidget(title);
  menu.addAction(titleAction);
  menu.addSeparator();
  // Keeps the full id beside each action, since the menu shows bare file names and two folders may
  // hold the same one.
  std::vector<std::pair<QAction*, TreeID>> entries;
  for (const auto& [id, tree] : candidates)
  {
    const QFileInfo file(id.filePath);
    QAction* action = menu.addAction(file.fileName());
    action->setData(file.absoluteFilePath());
    entries.emplace_back(action, id);
  }
  // Null when the menu is dismissed, which matches no entry and so gives the empty id.
  const QAction* picked = menu.exec(QCursor::pos());
  const auto found = std::ranges::find(entries, picked, &std::pair<QAction*, TreeID>::first);
  return found == entries.end() ? TreeID{} : found->second;
}

}  // namespace

// Looks the tree up by the node's full name, or by its model's name when it has none. One
// candidate is taken as it is; several are put to the user, unless silent or headless, where the
// result is empty just as for no candidate.
TreeID BehaviorTreeInstanceGraphModel::selectCorrespondingSubTree(NodeInfo& info, bool silent)
{
  if (info.model() == nullptr)
  {
    return {};
  }
  const QString name =
      info.subtree_fullname.isEmpty() ? QString::fromStdString(info.model()->name) : info.subtree_fullname;
  ProjectData::TreeInstanceMap candidates = _instances->findTreeAllFiles(TreeID{info.source_path, name}, silent);
  static const QRegularExpression uidSuffix(QStringLiteral("::(\\d+)$"));
  if (candidates.empty() && !info.subtree_fullname.isEmpty() && !uidSuffix.match(info.subtree_fullname).hasMatch())
  {
    // A full name without a number is tried again with any suffix: "Arm" becomes "Arm::*", while
    // "Arm::7" already names one instance and is not widened. This second search is silent
    // whatever the caller asked for.
    candidates =
        _instances->findTreeAllFiles(TreeID{info.source_path, QStringLiteral("%1::*").arg(info.subtree_fullname)}, true);
  }
  // The candidate's own id: a pattern match may differ from the name in case or uid suffix.
  if (candidates.size() == 1)
  {
    return candidates.begin()->first;
  }
  if (candidates.size() > 1 && !silent)
  {
    if (IsHeadlessMode())
    {
      qInfo() << "[headless]" << "Sub-tree" << name << "is found in" << candidates.size() << "files; none is chosen";
      return {};
    }
    return chooseTreeFile(candidates);
  }
  return {};
}

// Brings flag, widget and item to the same state. The size is copied only after recomputeGeometry,
// because gaining or losing the output port can change it.
void BehaviorTreeInstanceGraphModel::showExpanded(NodeInfo& info, bool expanded)
{
  info.is_expanded_subtree = expanded;
  if (info.widget != nullptr)
  {
    info.widget->lock(isNodeLocked(info));
    info.widget->expand(expanded);
  }
  if (info.item != nullptr)
  {
    info.item->setHasOutputPort(expanded);
    info.item->recomputeGeometry();
    info.geometry_data.size = info.item->geometry().size();
    info.item->setLocked(isNodeLocked(info));
  }
}

// The node must exist, as both callers make sure. It is marked expanded before the append, and the
// mark and the source path are taken back if the append fails.
bool BehaviorTreeInstanceGraphModel::layInSubtree(NodeId nodeId, const TreeID& treeId)
{
  NodeInfo* info = getNodeInfo(nodeId);
  info->subtree_source_path = treeId.filePath;
  showExpanded(*info, true);
  const NodeWidget::SettingsBatch settings;
  if (appendTree(nodeId, treeId, true))
  {
    return true;
  }
  // The tree went away since it was resolved.
  if ((info = getNodeInfo(nodeId)) != nullptr)
  {
    info->subtree_source_path.clear();
    showExpanded(*info, false);
  }
  return false;
}

// An expansion hangs from a single child, the root of the laid-in tree, so deleting the first
// child with its descendants removes it whole.
void BehaviorTreeInstanceGraphModel::removeSubtreeChildren(NodeId nodeId)
{
  const OrderedChildren children = getOrderedChildrenNodes(nodeId, false);
  if (!children.empty())
  {
    deleteNodeAndChildren(children.front().first);
  }
}

void BehaviorTreeInstanceGraphModel::onNodeExpanded(NodeId nodeId, bool silent)
{
  NodeInfo* info = getNodeInfo(nodeId);
  if (info == nullptr || !isSubTreeNode(*info) || info->is_expanded_subtree)
  {
    return;
  }
  const TreeID treeId = selectCorrespondingSubTree(*info, silent);
  // The choice menu runs its own event loop, in which the node may have gone.
  if (isEmptyId(treeId) || !nodeExists(nodeId))
  {
    return;
  }
  // Taken only after the tree is chosen, so the checks are not held off while a menu is open.
  FlagsLockHelper lock(this, true, true);
  if (layInSubtree(nodeId, treeId))
  {
    // Climbs from this node to its topmost parent, so the whole tree makes room for the expansion.
    autoArrangeTree(nodeId);
    emit nodeUpdated(nodeId);
  }
}

void BehaviorTreeInstanceGraphModel::onNodeCollapsed(NodeId nodeId)
{
  // Only a sub-tree node's children are an expansion; any other node's are its own.
  NodeInfo* info = getNodeInfo(nodeId);
  if (info == nullptr || !isSubTreeNode(*info))
  {
    return;
  }
  FlagsLockHelper lock(this, true, true);
  removeSubtreeChildren(nodeId);
  if ((info = getNodeInfo(nodeId)) != nullptr)
  {
    showExpanded(*info, false);
    emit nodeUpdated(nodeId);
  }
}

void BehaviorTreeInstanceGraphModel::onSubtreeOpenRequest(NodeId nodeId)
{
  NodeInfo* info = getNodeInfo(nodeId);
  if (info == nullptr)
  {
    return;
  }
  const TreeID treeId = selectCorrespondingSubTree(*info, false);
  if (!isEmptyId(treeId))
  {
    emit openSubtree(treeId);
  }
}

bool BehaviorTreeInstanceGraphModel::treeExistsInFile(const TreeID& treeId, const QString& filePath) const
{
  const auto found = _instances->findTreeAllFiles(treeId, true);
  return std::ranges::any_of(found, [&filePath](const auto& entry) { return entry.first.filePath == filePath; });
}

// Tells whether a change of treeId concerns this expansion. It does if the children came from that
// very file. It also does if the file they came from no longer offers the tree: a node expanded
// from a.xml ignores a change in b.xml as long as the lookup still finds the tree in a.xml.
bool BehaviorTreeInstanceGraphModel::subtreeNodeAffectedByTree(const NodeInfo& info, const TreeID& treeId) const
{
  if (!isSubTreeNode(info) || !info.is_expanded_subtree || info.model()->name != treeId.treeName.toStdString())
  {
    return false;
  }
  return info.subtree_source_path == treeId.filePath ||
         !treeExistsInFile(TreeID{info.source_path, treeId.treeName}, info.subtree_source_path);
}

bool BehaviorTreeInstanceGraphModel::hasSubTreeExpanded(const TreeID& treeId) const
{
  return std::ranges::any_of(_nodes_info,
                             [&](const auto& entry) { return subtreeNodeAffectedByTree(entry.second, treeId); });
}

std::unordered_set<std::string> BehaviorTreeInstanceGraphModel::getSubtreeReferences() const
{
  std::unordered_set<std::string> names;
  for (const auto& [id, info] : _nodes_info)
  {
    // Nodes inside an expansion are left out: their references belong to the tree that was laid
    // in.
    if (!info.is_subtree_child && isSubTreeNode(info))
    {
      names.insert(info.model()->name);
    }
  }
  return names;
}

// Copies the tree's port values into the expansion without rebuilding it, pairing nodes by uid. On
// false some values may already have been copied, so the caller must rebuild the expansion.
bool BehaviorTreeInstanceGraphModel::tryIncrementalSubtreeSync(NodeId nodeId, const TreeID& treeId)
{
  const auto tree = _instances->findTree(treeId, false);
  if (tree == nullptr || tree->nodes.empty() || tree->root() == nullptr)
  {
    return false;
  }
  std::unordered_map<vantu::UID, const vantu::NodeInstance*> index;
  const std::function<void(const vantu::NodeInstance&)> indexNode = [&](const vantu::NodeInstance& node) {
    index[node.uid] = &node;
    for (const auto& ref : node.children)
    {
      // A reference that leads back to the node itself is skipped, or the walk would never end.
      if (const auto child = tree->find(ref); child != nullptr && child.get() != &node)
      {
        indexNode(*child);
      }
    }
  };
  indexNode(*tree->root());

  std::size_t matched = 0;
  bool mismatch = false;
  const std::function<void(NodeId)> refresh = [&](NodeId parent) {
    for (const auto& [child, position] : getOrderedChildrenNodes(parent, false))
    {
      NodeInfo* info = getNodeInfo(child);
      if (info == nullptr || !info->is_subtree_child)
      {
        continue;
      }
      const auto found = index.find(info->uid());
      if (found == index.end())
      {
        // A node the tree no longer has. Its own children are not visited, as the expansion will
        // be rebuilt anyway.
        mismatch = true;
        continue;
      }
      ++matched;
      info->instance->port_values = found->second->port_values;
      refreshNodeContent(child, *info);
      emit nodeUpdated(child);
      refresh(child);
    }
  };
  refresh(nodeId);
  // Both directions must agree: no graph node is unknown to the tree, and no tree node is absent
  // from the graph. With 5 nodes in the tree and 4 matched, one was added and the result is false.
  return !mismatch && matched == index.size();
}

void BehaviorTreeInstanceGraphModel::onSubTreeUpdated(const TreeID& treeId)
{
  if (_subtree_update_in_progress)
  {
    return;
  }
  // Signals sent during the update may lead back here; such a nested call returns at once. Every
  // way out from here on has to reset the flag.
  _subtree_update_in_progress = true;
  // Collected first, since the rebuild adds and removes entries of _nodes_info.
  std::vector<NodeId> affected;
  for (const auto& [id, info] : _nodes_info)
  {
    if (subtreeNodeAffectedByTree(info, treeId))
    {
      affected.push_back(id);
    }
  }
  if (affected.empty())
  {
    _subtree_update_in_progress = false;
    return;
  }

  FlagsLockHelper lock(this, true, true);
  BtGraphics::BtSceneBatchGuard batch(_scene);
  bool rebuilt = false;
  for (const NodeId id : affected)
  {
    NodeInfo* info = getNodeInfo(id);
    // An affected node nested in another affected expansion goes away when the outer one is
    // rebuilt.
    if (info == nullptr)
    {
      continue;
    }
    // Silent, so a tree's update opens no menu; a reference with several candidates comes back
    // empty and the node ends up collapsed.
    const TreeID resolved = selectCorrespondingSubTree(*info, true);
    if (!isEmptyId(resolved) && tryIncrementalSubtreeSync(id, resolved))
    {
      if (info->item != nullptr)
      {
        info->item->setLocked(isNodeLocked(*info));
      }
      continue;
    }
    removeSubtreeChildren(id);
    if ((info = getNodeInfo(id)) == nullptr)
    {
      continue;
    }
    showExpanded(*info, false);
    if (!isEmptyId(resolved))
    {
      layInSubtree(id, resolved);
    }
    emit nodeUpdated(id);
    rebuilt = true;
  }
  // In-place refreshes keep the nodes where they are, so only a rebuild calls for arranging.
  if (rebuilt)
  {
    autoArrangeTree(_rootID);
  }
  checkChangedPortTypes();
  _subtree_update_in_progress = false;
}

// The model for newName must already be registered, or nothing happens. Nodes that already bear
// the new name are updated too, so that all of them share the same model.
void BehaviorTreeInstanceGraphModel::renameSubtreeNodes(const std::string& oldName, const std::string& newName)
{
  const vantu::NodeModel::Ptr model = nodeModel(newName);
  if (model == nullptr)
  {
    return;
  }
  {
    FlagsLockHelper lock(this, true, true);
    for (auto& [id, info] : _nodes_info)
    {
      if (info.model() == nullptr || (info.model()->name != oldName && info.model()->name != newName))
      {
        continue;
      }
      info.instance->updateModel(model);
      refreshNodeContent(id, info);
    }
  }
  checkChangedPortTypes();
  updateTree();
  _currentState = std::make_shared<QJsonDocument>(saveCurrentState());
}

void BehaviorTreeInstanceGraphModel::replaceNodeWithSubtree(NodeId nodeId, const QString& subtreeName)
{
  const vantu::NodeModel::Ptr model = nodeModel(subtreeName.toStdString());
  if (!nodeExists(nodeId) || model == nullptr || model->type != BT::NodeType::SUBTREE)
  {
    return;
  }
  const NodeId newId = addNode(subtreeName);
  // Position and parent are read before the old node is deleted. Its children go with it, and only
  // the edge from the parent is restored.
  const QPointF position = nodePosition(nodeId);
  const ConnectionIdSet parents = connections(nodeId, PortType::In);
  deleteNodeAndChildren(nodeId);
  setNodePosition(newId, position);
  if (!parents.empty())
  {
    addConnection({parents.begin()->outNodeId, newId});
  }
}

// Within the same file only the id changes. With a new file, the tree's own nodes resolve their
// references from there, and expansions that now lead elsewhere are reloaded. An empty id throws
// before anything changes.
void BehaviorTreeInstanceGraphModel::modifyTreeId(const TreeID& newId)
{
  if (isEmptyId(newId))
  {
    throw std::logic_error("Can't modify, if never initialized");
  }
  if (newId.filePath == _loaded_tree.filePath)
  {
    _loaded_tree = newId;
    return;
  }
  std::vector<NodeId> moved;
  for (auto& [id, info] : _nodes_info)
  {
    if (info.is_subtree_child)
    {
      continue;
    }
    if (info.is_expanded_subtree && info.model() != nullptr)
    {
      const auto found = _instances->findTreeAllFiles(
          TreeID{newId.filePath, QString::fromStdString(info.model()->name)}, true);
      // Only a clear answer moves an expansion: one laid in from a.xml is reloaded if the sole
      // match is now in b.xml, but stays if there are several matches or none.
      if (found.size() == 1 && found.begin()->first.filePath != info.subtree_source_path)
      {
        moved.push_back(id);
      }
    }
    info.source_path = newId.filePath;
  }
  for (const NodeId id : moved)
  {
    // Done after the walk, since both calls change _nodes_info. Collapsing comes first because
    // onNodeExpanded ignores a node that is already expanded; the lookup then starts from the new
    // source path.
    onNodeCollapsed(id);
    onNodeExpanded(id, false);
  }
  _loaded_tree = newId;
}
