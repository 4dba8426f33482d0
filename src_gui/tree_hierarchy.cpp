/*
 * Turns a map of trees into a flat list in which parents come before their children.
 * HierarchyBuilder first indexes the trees by full name and notes which tree refers to which. Its
 * build then places the referenced trees, climbing to their ancestors first, and afterwards the
 * trees left over. The set of placed keys is shared by both passes and keeps a tree from being
 * listed twice.
 */
#include "tree_hierarchy.h"

#include <map>
#include <set>

namespace
{
QString fullName(const vantu::TreeInstance& tree)
{
  return QString::fromStdString(tree.tree_fullpath.empty() ? tree.tree_name : tree.tree_fullpath);
}

class HierarchyBuilder
{
public:
  explicit HierarchyBuilder(const QMap<QString, vantu::TreeInstance::Ptr>& trees)
    : _trees(trees)
  {
    for (auto it = trees.cbegin(); it != trees.cend(); ++it)
    {
      // When two trees share a full name, the one with the later key answers for it; the other is
      // picked up by the second pass of build.
      _key_of_full_name.insert_or_assign(fullName(*it.value()), it.key());
    }
    for (auto it = trees.cbegin(); it != trees.cend(); ++it)
    {
      const QString parent = fullName(*it.value());
      for (const auto& node : it.value()->nodes)
      {
        if (node->model->type != BT::NodeType::SUBTREE)
        {
          continue;
        }
        const auto path = node->attributes.find(vantu::NodeAttribute::sub_fullpath);
        if (path != node->attributes.end() && !path->second.empty())
        {
          // A tree used by several others gets a single parent, the last one in key order.
          _parent_of.insert_or_assign(QString::fromStdString(path->second), parent);
        }
      }
    }
  }

  TreeHierarchyResult build()
  {
    for (const auto& entry : _parent_of)
    {
      place(entry.first);
    }
    for (auto it = _trees.cbegin(); it != _trees.cend(); ++it)
    {
      if (_placed.contains(it.key()))
      {
        continue;
      }
      const QString parentName = parentOf(fullName(*it.value()));
      QString parentKey = keyOf(parentName);
      if (parentName.isEmpty() || !_trees.contains(parentKey))
      {
        parentKey.clear();
        claimMain(it.key());
      }
      else if (!_placed.contains(parentKey))
      {
        place(parentName);
      }
      append(it.key(), parentKey);
    }
    // Moves the result out, so build can serve only one call per builder.
    return std::move(_result);
  }

private:
  QString keyOf(const QString& name) const
  {
    const auto it = _key_of_full_name.find(name);
    // An unknown name is tried as a key itself, so callers still have to check that the map
    // contains it.
    return it != _key_of_full_name.end() ? it->second : name;
  }

  QString parentOf(const QString& name) const
  {
    const auto it = _parent_of.find(name);
    return it != _parent_of.end() ? it->second : QString();
  }

  void claimMain(const QString& key)
  {
    if (_result.mainTreeKey.isEmpty())
    {
      _result.mainTreeKey = key;
    }
  }

  // Ancestors are placed first; a name already on the climb closes a cycle and stops it.
  void place(const QString& name)
  {
    const QString key = keyOf(name);
    // The name joins the climb only after the other two tests, so an early return for an unknown
    // or placed tree leaves no stale entry behind.
    if (!_trees.contains(key) || _placed.contains(key) || !_climbing.insert(name).second)
    {
      return;
    }
    const QString parentName = parentOf(name);
    QString parentKey = keyOf(parentName);
    // If A and B refer to each other, placing A climbs to B, whose parent A is already on the
    // climb. B becomes the root and is listed first, then A is listed under it.
    if (!parentName.isEmpty() && _trees.contains(parentKey) && !_climbing.contains(parentName))
    {
      place(parentName);
    }
    else
    {
      parentKey.clear();
      claimMain(key);
    }
    _climbing.erase(name);
    append(key, parentKey);
  }

  void append(const QString& key, const QString& parentKey)
  {
    // The last guard against duplicates: the recursion may already have placed this key.
    if (!_placed.insert(key).second)
    {
      return;
    }
    const auto tree = _trees.constFind(key);
    if (tree != _trees.cend())
    {
      _result.trees.push_back(TreeWidgetInfo{QString::fromStdString(tree.value()->tree_name), key, parentKey});
    }
  }

  // A reference to the caller's map, which must outlive the builder.
  const QMap<QString, vantu::TreeInstance::Ptr>& _trees;
  std::map<QString, QString> _key_of_full_name;
  std::map<QString, QString> _parent_of;
  std::set<QString> _placed;
  std::set<QString> _climbing;
  TreeHierarchyResult _result;
};
}  // namespace

TreeHierarchyResult BuildTreeHierarchy(const QMap<QString, vantu::TreeInstance::Ptr>& trees)
{
  if (trees.isEmpty())
  {
    return {};
  }
  // A lone tree is always the root, so its sub-tree nodes need not be looked at.
  if (trees.size() == 1)
  {
    const auto only = trees.cbegin();
    return TreeHierarchyResult{only.key(), {TreeWidgetInfo{QString::fromStdString(only.value()->tree_name), only.key(), {}}}};
  }
  return HierarchyBuilder(trees).build();
}
