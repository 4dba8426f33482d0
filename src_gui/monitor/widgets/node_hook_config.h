#pragma once

#include <QDialog>

#include <vantu2/monitor_protocol_hook.h>

namespace Ui
{
class NodeHookConfig;
}

// The hook of one node: none, an interactive breakpoint, or its result replaced by success or
// failure, once or every time. Accepting writes the choice into the given hook; `enabled`,
// `position`, the uid and the waiting flag are never touched.
class NodeHookConfig : public QDialog
{
  Q_OBJECT

public:
  NodeHookConfig(vantu::Monitor::Hook::Ptr hook, QWidget* parent);
  ~NodeHookConfig() override;

  void done(int result) override;

public slots:
  void on_rbReplaceNode_toggled(bool checked);

private:
  Ui::NodeHookConfig* ui;
  vantu::Monitor::Hook::Ptr _hook;
};
