#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <set>

#include <vantu2/tree_instance.h>

#include "definitions.h"

// The port values used in each tree of the project, offered for completion in the port editors:
// literals and well-formed blackboard references, never empty ones.
class ProjectPortValues
{
public:
  // Recomputes the values of one tree; a null tree forgets them.
  void update(const TreeID& id, const vantu::TreeInstance* tree);
  const std::map<TreeID, std::set<QString>>& values() const { return _values; }

  // Every value once, in tree order and then value order, without line feeds.
  QStringList completionList() const;
  // Replaces the list that every port editor completes from.
  void publish() const;

private:
  std::map<TreeID, std::set<QString>> _values;
};
