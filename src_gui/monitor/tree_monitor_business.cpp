/*
 * Puts the breakpoint prompt beside the locked node on one tree's canvas and colours the border of
 * idle nodes by how they last ended. A single prompt serves the whole tree: the uid it stands for
 * is stored as a property on the widget, which the buttons read to answer and the handlers read to
 * tell whether an event concerns it. The object registers itself with the view controller for its
 * tree and withdraws when destroyed.
 */
#include "monitor/tree_monitor_business.h"

#include <QGraphicsProxyWidget>

#include "monitor/hook_prompt_placement.h"
#include "monitor/hooks_manager.h"
#include "monitor/monitor_mode.h"
#include "monitor/widgets/graphics_hook_prompt.h"
#include "utils/node_style.h"
#include "view_controller.h"

namespace
{
constexpr const char* kUidProperty = "uid";
}  // namespace

TreeMonitorBusiness::TreeMonitorBusiness(TreeID treeId, MonitorMode& monitor, ViewController& viewController)
  : _tree_id(std::move(treeId))
  , _monitor(&monitor)
  , _view_controller(&viewController)
  , _hook_prompt(new GraphicsHookPrompt)
{
  _proxy = _view_controller->addWidgetToScene(_tree_id, _hook_prompt);

  HooksManager* hooks = _monitor->hooksManager();
  // The uid is read at the click, not when connecting, so the answer goes to the node the prompt
  // shows at that moment.
  const auto answer = [this, hooks](BT::NodeStatus status) {
    hooks->unlockBreakpoint(_hook_prompt->property(kUidProperty).toUInt(), status);
  };
  // Continue forces neither result and is sent as SKIPPED.
  connect(_hook_prompt, &GraphicsHookPrompt::continueSelected, this, [answer] { answer(BT::NodeStatus::SKIPPED); });
  connect(_hook_prompt, &GraphicsHookPrompt::failureSelected, this, [answer] { answer(BT::NodeStatus::FAILURE); });
  connect(_hook_prompt, &GraphicsHookPrompt::successSelected, this, [answer] { answer(BT::NodeStatus::SUCCESS); });
  connect(_view_controller, &ViewController::layoutChanged, this, [this](BtGraphics::PortLayout layout) {
    if (_hook_prompt)
    {
      _hook_prompt->setButtonsOrientation(HookPromptOrientation(layout));
    }
  });

  connect(hooks, &HooksManager::breakpointReached, this, &TreeMonitorBusiness::onHookPromptRequested);
  // Queued, so the node's geometry is asked for after the code that adds the node has returned.
  connect(_view_controller, &ViewController::nodeAdded, this, &TreeMonitorBusiness::onNodeAdded, Qt::QueuedConnection);
  connect(_view_controller, &ViewController::nodePositionUpdatedInTree, this,
          &TreeMonitorBusiness::onNodePositionUpdated);
  connect(_view_controller, &ViewController::nodeDeletedInTree, this, &TreeMonitorBusiness::onNodeDeleted);
  connect(hooks, &HooksManager::breakpointUnlocked, this, &TreeMonitorBusiness::onBreakpointRemove);

  // A breakpoint reached before this object existed sent its signal too early to be heard here.
  if (const auto locked = hooks->lockedBreakpoint())
  {
    onHookPromptRequested((*locked)->node_uid);
  }
  _view_controller->setTreeBusinessLogics(_tree_id, this);
}

TreeMonitorBusiness::~TreeMonitorBusiness()
{
  // Withdrawn first, so the view controller does not keep a pointer to a destroyed object.
  _view_controller->setTreeBusinessLogics(_tree_id, nullptr);
  // Qt destroys the proxy together with the widget embedded in it.
  delete _hook_prompt;
}

void TreeMonitorBusiness::updateNodeStyle(BtGraphics::NodeId, vantu::UID uid, BtGraphics::BtNodeStyle& style)
{
  // The monitor keeps statuses by 16-bit uid.
  const auto shortUid = static_cast<std::uint16_t>(uid);
  const auto outcome = IdleOutcome(_monitor->currentState(shortUid), _monitor->lastActualState(shortUid));
  // A node that is not idle, or has no known end, keeps the style it came with.
  if (!outcome)
  {
    return;
  }
  style.DashedBoundaryColor =
    TreeNodeStyle::Global().param(*outcome == BT::NodeStatus::SUCCESS ? BT::SuccessColor : BT::FailureColor);
}

void TreeMonitorBusiness::onHookPromptRequested(vantu::UID uid)
{
  // The breakpoint signal names no tree; a uid without geometry on this one is ignored.
  const auto node = _view_controller->nodeGeometry(_tree_id, uid);
  if (!node || !_hook_prompt || !_proxy)
  {
    return;
  }
  const BtGraphics::PortLayout layout = _view_controller->layout();
  _hook_prompt->setButtonsOrientation(HookPromptOrientation(layout));
  _hook_prompt->setProperty(kUidProperty, uid);
  // Its buttons take their final size when first shown; placed before, it would sit off centre.
  _proxy->show();
  _hook_prompt->adjustSize();
  _proxy->setPos(HookPromptPosition(*node, _hook_prompt->size(), layout));
}

// Called for unlocked breakpoints and deleted nodes alike, so a uid other than the prompt's must
// leave it visible.
void TreeMonitorBusiness::onBreakpointRemove(vantu::UID uid)
{
  if (promptShows(uid))
  {
    _proxy->hide();
  }
}

void TreeMonitorBusiness::onNodeAdded(TreeID treeId, BtGraphics::NodeId, vantu::NodeInstance::Ptr instance)
{
  if (treeId != _tree_id || instance == nullptr)
  {
    return;
  }
  // The breakpoint may have been reached before its node was on the canvas, when the prompt had no
  // place to go. It is shown now instead.
  const auto locked = _monitor->hooksManager()->lockedBreakpoint();
  if (locked && (*locked)->node_uid == instance->uid)
  {
    onHookPromptRequested(instance->uid);
  }
}

void TreeMonitorBusiness::onNodePositionUpdated(TreeID treeId, BtGraphics::NodeId, vantu::NodeInstance::Ptr instance)
{
  if (treeId == _tree_id && instance != nullptr && promptShows(instance->uid))
  {
    // Running the whole request again moves the prompt along with its node.
    onHookPromptRequested(instance->uid);
  }
}

void TreeMonitorBusiness::onNodeDeleted(TreeID treeId, vantu::UID uid, BT::NodeType)
{
  if (treeId == _tree_id)
  {
    onBreakpointRemove(uid);
  }
}

bool TreeMonitorBusiness::promptShows(vantu::UID uid) const
{
  // Hiding the prompt leaves its old uid in the property, so the uid counts only while the proxy
  // is visible.
  return _hook_prompt && _proxy && _proxy->isVisible() && _hook_prompt->property(kUidProperty).toUInt() == uid;
}
