/*
 * A dialog that loads a hook into its controls and writes the controls back to the same hook when
 * accepted.
 */
#include "monitor/widgets/node_hook_config.h"

#include "ui_node_hook_config.h"

using vantu::Monitor::Hook;

NodeHookConfig::NodeHookConfig(Hook::Ptr hook, QWidget* parent)
  : QDialog(parent)
  , ui(new Ui::NodeHookConfig)
  , _hook(std::move(hook))
{
  ui->setupUi(this);
  switch (_hook->mode)
  {
    case Hook::BREAKPOINT:
      ui->rbBreakpoint->setChecked(true);
      break;
    case Hook::REPLACE:
      ui->rbReplaceNode->setChecked(true);
      // Another status leaves the choice to the form's initial state.
      if (_hook->desired_status == BT::NodeStatus::FAILURE)
      {
        ui->rbReplaceFailure->setChecked(true);
      }
      break;
    default:
      break;
  }
  ui->checkBoxOnce->setChecked(_hook->remove_when_done);
}

NodeHookConfig::~NodeHookConfig()
{
  delete ui;
}

void NodeHookConfig::done(int result)
{
  // QDialog's accept() and reject() both come through here, so a cancelled dialog leaves the hook
  // untouched.
  if (result == QDialog::Accepted)
  {
    if (ui->rbBreakpoint->isChecked())
    {
      _hook->mode = Hook::BREAKPOINT;
    }
    else if (ui->rbReplaceNode->isChecked())
    {
      _hook->mode = Hook::REPLACE;
      // Written for REPLACE alone; in the other modes the hook keeps its former status.
      _hook->desired_status = ui->rbReplaceSuccess->isChecked() ? BT::NodeStatus::SUCCESS : BT::NodeStatus::FAILURE;
    }
    else
    {
      _hook->mode = Hook::UNDEFINED;
    }
    _hook->remove_when_done = ui->checkBoxOnce->isChecked();
  }
  // Comes last because it closes the dialog and emits its signals, whose receivers then find the
  // hook already updated.
  QDialog::done(result);
}

void NodeHookConfig::on_rbReplaceNode_toggled(bool checked)
{
  ui->groupBoxReplace->setEnabled(checked);
}
