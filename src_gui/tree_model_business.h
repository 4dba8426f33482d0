#pragma once

#include <bt_graphics/bt_node_style.h>
#include <bt_graphics/bt_types.h>
#include <vantu2/basic_types.h>

// How a mode colours the nodes of one tree: it adjusts, in place, the style a canvas is about
// to give a node. Registered per tree with the view controller, which never deletes it.
class TreeModelBusiness
{
public:
  virtual void updateNodeStyle(BtGraphics::NodeId nodeId, vantu::UID uid, BtGraphics::BtNodeStyle& style) = 0;

protected:
  // Owners delete their hooks through their own type; the registry only forgets them.
  ~TreeModelBusiness() = default;
};
