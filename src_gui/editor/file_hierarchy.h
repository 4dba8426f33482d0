#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <vantu2/tree_hierarchy.h>

#include "project_data.h"

// Visits the trees of one file in id order; they are one run of the map, ordered by file first.
template <typename Visit>
void ForEachTreeOfFile(const ProjectData::TreeInstanceMap& trees, const QString& filePath, Visit visit)
{
  for (auto it = trees.lower_bound(TreeID{filePath, QString()}); it != trees.end() && it->first.filePath == filePath;
       ++it)
  {
    visit(it->first, it->second);
  }
}

// The sub-tree references that a canvas currently shows for a tree; none when no canvas shows it.
// Without a function every tree counts as not shown.
using ShownSubtreeReferences = std::function<std::optional<vantu::TreeNameSet>(const TreeID&)>;

// Which trees of the file call which others: a shown tree as its canvas has it (edits not yet
// written back included), any other as its stored nodes say. Trees of other files take part only
// by name.
vantu::SubtreeRefMap FileSubtreeReferences(const ProjectData::TreeInstanceMap& trees, const QString& filePath,
                                           const ShownSubtreeReferences& shown);
