#pragma once

#include <QGraphicsProxyWidget>
#include <QObject>
#include <QPointer>

#include <vantu2/node_instance.h>

#include "definitions.h"
#include "monitor/widgets/graphics_hook_prompt.h"
#include "tree_model_business.h"

class MonitorMode;
class ViewController;

// The monitor's side of one canvas of an executor's tree: it marks idle nodes with the outcome
// they last had, and shows the breakpoint prompt beside the node the executor waits at.
class TreeMonitorBusiness : public QObject, public TreeModelBusiness
{
  Q_OBJECT

public:
  TreeMonitorBusiness(TreeID treeId, MonitorMode& monitor, ViewController& viewController);
  ~TreeMonitorBusiness() override;

  void updateNodeStyle(BtGraphics::NodeId nodeId, vantu::UID uid, BtGraphics::BtNodeStyle& style) override;

  void onHookPromptRequested(vantu::UID uid);
  void onBreakpointRemove(vantu::UID uid);
  void onNodeAdded(TreeID treeId, BtGraphics::NodeId nodeId, vantu::NodeInstance::Ptr instance);
  void onNodePositionUpdated(TreeID treeId, BtGraphics::NodeId nodeId, vantu::NodeInstance::Ptr instance);
  void onNodeDeleted(TreeID treeId, vantu::UID uid, BT::NodeType type);

private:
  bool promptShows(vantu::UID uid) const;

  TreeID _tree_id;
  MonitorMode* _monitor;
  ViewController* _view_controller;
  // Owned by the prompt's item once on a scene, which goes with its canvas; by this otherwise.
  QPointer<GraphicsHookPrompt> _hook_prompt;
  QPointer<QGraphicsProxyWidget> _proxy;
};
