#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <vantu2/tree_instance.h>

#include "behaviortreegraphmodel.h"

namespace test_support
{
// The first node of the graph, in id order, with that instance name; a test failure when none.
inline BtGraphics::NodeId nodeIdByName(const BehaviorTreeInstanceGraphModel& model, const std::string& instanceName)
{
  BtGraphics::NodeId found = BtGraphics::InvalidNodeId;
  for (const BtGraphics::NodeId id : model.allNodeIds())
  {
    if (model.getNodeInfo(id)->instance->instance_name == instanceName && id < found)
    {
      found = id;
    }
  }
  EXPECT_NE(found, BtGraphics::InvalidNodeId) << "no node " << instanceName;
  return found;
}

// The instance names of the stored children of the node named `parent`, in child order.
inline std::vector<std::string> storedChildNames(const vantu::TreeInstance& tree, const std::string& parent)
{
  std::vector<std::string> names;
  for (const auto& node : tree.nodes)
  {
    if (node->instance_name == parent)
    {
      for (const auto& ref : node->children)
      {
        names.push_back(tree.find(ref)->instance_name);
      }
    }
  }
  return names;
}
}  // namespace test_support
