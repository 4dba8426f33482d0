#include "view_controller.h"

#include <QWidget>

#include "behaviortreegraphmodel.h"

ViewController::ViewController(DataController* dataController, QWidget* parent)
  : QObject(parent), _parent_widget(parent), _data_controller(dataController)
{
}

void ViewController::setModeFlags(ModeFlags flags)
{
  _mode_flags = flags;
}

void ViewController::setTreeBusinessLogics(TreeID treeId, TreeModelBusiness* logics)
{
  if (logics == nullptr)
  {
    _tree_business_logics.erase(treeId);
    return;
  }
  _tree_business_logics[treeId] = logics;
}

void ViewController::updateNodeStyle(TreeID treeId, BtGraphics::NodeId nodeId, BtGraphics::BtNodeStyle& style)
{
  const auto hook = _tree_business_logics.find(treeId);
  if (hook == _tree_business_logics.end() || !_canvas_lookup)
  {
    return;
  }
  const auto graphModels = _canvas_lookup(treeId);
  if (graphModels.empty() || graphModels.front() == nullptr)
  {
    return;
  }
  const auto* info = graphModels.front()->getNodeInfo(nodeId);
  if (info == nullptr)
  {
    return;
  }
  hook->second->updateNodeStyle(nodeId, info->uid(), style);
}

void ViewController::setCanvasLookup(CanvasLookup lookup)
{
  _canvas_lookup = std::move(lookup);
}
