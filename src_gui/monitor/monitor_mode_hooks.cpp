// Hooks: the hook dialog, the hooks table and the marks on the canvases follow the hooks manager.
#include "data_controller.h"
#include "monitor/hooks_manager.h"
#include "monitor/monitor_dialogs.h"
#include "monitor/monitor_mode.h"
#include "monitor/widgets/hooks_widget.h"
#include "view_controller.h"

using vantu::Monitor::Hook;

// Passes requests from the hooks table to the hooks manager and lets the manager's signals drive
// the display. A node click edits a hook in the dialog and then only adds it to the manager or
// removes it there; the table row and the node's mark follow from the signals that come back. A
// hook's state decides both the note in its row and whether its node is marked, so a state change
// refreshes the two together.
void MonitorMode::connectHooks()
{
  connect(_hooks_widget, &HooksWidget::removeAllHooksRequested, _hooks_manager, &HooksManager::removeAllHooks);
  connect(_hooks_widget, &HooksWidget::removeHookRequested, _hooks_manager, &HooksManager::removeHook);
  connect(_hooks_widget, &HooksWidget::saveHooksRequest, this, &MonitorMode::onSaveHooksRequested);
  connect(_hooks_widget, &HooksWidget::loadHooksRequest, this, &MonitorMode::onLoadHooksRequested);
  connect(_hooks_manager, &HooksManager::hookAdded, this, &MonitorMode::showHookInTable);
  connect(_hooks_manager, &HooksManager::hookRemoved, _hooks_widget, &HooksWidget::removeHook);
  connect(_hooks_manager, &HooksManager::breakpointReached, _hooks_widget, &HooksWidget::onBreakpointReached);
  connect(_hooks_manager, &HooksManager::breakpointUnlocked, _hooks_widget, &HooksWidget::onBreakpointUnlocked);
  connect(_hooks_manager, &HooksManager::hookAdded, this, &MonitorMode::updateHook);
  // Two empty strings clear the mark, without asking the manager for a hook it has just dropped.
  connect(_hooks_manager, &HooksManager::hookRemoved, this,
          [this](vantu::UID uid) { emit _view_controller->nodeDecorationUpdated(uid, QString(), QString()); });
  connect(_hooks_widget, &HooksWidget::breakpointButtonPushed, _hooks_manager, &HooksManager::unlockBreakpoint);
  connect(_hooks_manager, &HooksManager::hookStateChanged, this, [this](vantu::UID uid) {
    showHookState(uid);
    updateHook(uid);
  });
  connect(_hooks_manager, &HooksManager::requestFailed, this,
          [this](const QString& error) { warnLater(tr("Hooks"), error); });
}

void MonitorMode::onConfigRequested(TreeID, BtGraphics::NodeId, vantu::NodeInstance::Ptr instance,
                                    BtGraphics::ClickedArea, int)
{
  if (instance == nullptr)
  {
    return;
  }
  const vantu::UID uid = instance->uid;
  // The dialog writes the user's choice into this object, which is why its mode is read again once
  // the dialog has closed.
  const Hook::Ptr hook = _hooks_manager->getHook(uid, Hook::PRE);
  // Kept as a copy from before the dialog, to be compared with the manager's tree afterwards.
  const std::optional<ExecutorTree> tree = _hooks_manager->tree();
  if (!_dialogs->editHook(hook, _left_panel))
  {
    return;
  }
  // While the dialog was open the executor may have come back with another tree, on which this
  // uid is another node.
  if (_hooks_manager->tree() != tree)
  {
    warnLater(tr("Hooks"), tr("The executor's tree changed while the hook was edited: the hook on node %0 was "
                              "not set.")
                             .arg(uid));
    return;
  }
  // UNDEFINED is how the dialog's result says "no hook", so accepting it removes the hook instead
  // of storing an empty one.
  if (hook->mode == Hook::UNDEFINED)
  {
    _hooks_manager->removeHook(uid);
  }
  else
  {
    _hooks_manager->addHook(hook);
  }
}

// Works out the mark from the hook's mode and state. Icon and tooltip start empty and are sent in
// every case, so a withheld hook or a mode without an icon wipes an earlier mark.
void MonitorMode::updateHook(vantu::UID uid)
{
  const Hook::Ptr hook = _hooks_manager->getHook(uid, Hook::PRE);
  QString icon;
  QString toolTip;
  // A withheld hook is not on the tree shown: its uid may name another node there.
  if (_hooks_manager->hookState(uid) != HooksManager::HookState::Withheld)
  {
    switch (hook->mode)
    {
      case Hook::BREAKPOINT:
        icon = ":/resources/icons_svg/bell.svg";
        toolTip = "Breakpoint";
        break;
      case Hook::REPLACE:
        // A REPLACE hook has just two looks: a desired status other than SUCCESS is shown as a
        // forced failure.
        if (hook->desired_status == BT::NodeStatus::SUCCESS)
        {
          icon = ":/resources/icons_svg/check-circled.svg";
          toolTip = "Force Success";
        }
        else
        {
          icon = ":/resources/icons_svg/cross-circled.svg";
          toolTip = "Force Failure";
        }
        break;
      default:
        break;
    }
  }
  emit _view_controller->nodeDecorationUpdated(uid, icon, toolTip);
}

void MonitorMode::showHookInTable(vantu::UID uid)
{
  const auto node = _data_controller->getNodeWithUID(uid);
  // The row needs the tree's and the node's names, so a uid that the project does not know gets no
  // row.
  if (!node)
  {
    return;
  }
  const Hook::Ptr hook = _hooks_manager->getHook(uid, Hook::PRE);
  _hooks_widget->addHook(*hook, node->first.treeName, QString::fromStdString(node->second));
  // The note belongs to the row, so it is set after the row has been added.
  showHookState(uid);
}

void MonitorMode::showHookState(vantu::UID uid)
{
  switch (_hooks_manager->hookState(uid))
  {
    case HooksManager::HookState::NotSet:
      _hooks_widget->setHookNote(uid, tr("Not set on the executor: %0").arg(_hooks_manager->hookError(uid)));
      break;
    case HooksManager::HookState::Withheld:
      _hooks_widget->setHookNote(uid, tr("Not sent: the executor runs another tree"));
      break;
    case HooksManager::HookState::Active:
      // An empty note replaces what an earlier NotSet or Withheld state had written.
      _hooks_widget->setHookNote(uid, QString());
      break;
  }
}
