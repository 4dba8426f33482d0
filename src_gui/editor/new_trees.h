#pragma once

#include <QString>

#include <memory>
#include <vector>

#include <vantu2/expected.h>
#include <vantu2/node_instance.h>
#include <vantu2/tree_instance.h>

// A new tree of that name with a single "AlwaysSuccess" node; an error when the library lacks
// that model.
vantu::Expected<vantu::TreeInstance::Ptr> NewTreeWithDefaultNode(const QString& name,
                                                                 std::shared_ptr<vantu::NodeModelLibrary> library);

// A new tree made of copies of `nodes` (the branch root first), each with a fresh uid. Links
// between the given nodes follow the copies; links to nodes outside them are dropped, so the
// first copy is the root. The given nodes themselves stay untouched in their own tree.
vantu::TreeInstance::Ptr TreeFromSelection(const QString& name, std::shared_ptr<vantu::NodeModelLibrary> library,
                                           const std::vector<vantu::NodeInstance::Ptr>& nodes);
