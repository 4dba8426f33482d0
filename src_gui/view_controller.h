#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <vector>

#include <bt_graphics/bt_node_style.h>
#include <bt_graphics/bt_types.h>

#include "definitions.h"
#include "tree_model_business.h"

class BehaviorTreeInstanceGraphModel;
class DataController;
class QWidget;

// The one object through which the program reaches the canvases; it holds what all canvases
// share: the current mode's flags and the per-tree node-styling hooks.
class ViewController : public QObject
{
  Q_OBJECT

public:
  // The graph models of the canvases that show a tree, first canvas first.
  using CanvasLookup = std::function<std::vector<const BehaviorTreeInstanceGraphModel*>(const TreeID&)>;

  ViewController(DataController* dataController, QWidget* parent);

  // Stores the flags only; graph models and canvases read them on their next query.
  void setModeFlags(ModeFlags flags);
  const ModeFlags& modeFlags() const { return _mode_flags; }

  // Replaces an earlier hook of the tree; a null pointer removes the entry.
  void setTreeBusinessLogics(TreeID treeId, TreeModelBusiness* logics);

  // Lets the tree's hook adjust the style of a node of the tree's first canvas; any other
  // node, or a tree without hook or canvas, keeps its style.
  void updateNodeStyle(TreeID treeId, BtGraphics::NodeId nodeId, BtGraphics::BtNodeStyle& style);

  // Where the canvases of a tree are found; the split area that owns them installs it.
  void setCanvasLookup(CanvasLookup lookup);

private:
  QWidget* _parent_widget;
  DataController* _data_controller;
  std::map<TreeID, TreeModelBusiness*> _tree_business_logics;
  ModeFlags _mode_flags = NoFlags;
  CanvasLookup _canvas_lookup;
};
