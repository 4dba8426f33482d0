#pragma once

#include <QModelIndex>
#include <QString>
#include <QWidget>

#include <optional>

#include <vantu2/basic_types.h>
#include <vantu2/monitor_protocol_hook.h>

class HooksModel;

namespace Ui
{
class HooksWidget;
}

// The "Breakpoints" panel: one row per hook, the hook-file buttons, removal, the answers to the
// breakpoint the executor waits at, and auto-zoom. It changes no hook itself: it asks, and the
// monitor updates it with what the hooks manager did.
class HooksWidget : public QWidget
{
  Q_OBJECT

public:
  explicit HooksWidget(QWidget* parent = nullptr);
  ~HooksWidget() override;

  void addHook(const vantu::Monitor::Hook& hook, const QString& treeName, const QString& nodeName);
  void removeHook(vantu::UID uid);
  // Greys the node's row and adds `note` to its tool tip; an empty note restores the row.
  void setHookNote(vantu::UID uid, const QString& note);
  void clear();
  void onBreakpointReached(vantu::UID uid);
  void onBreakpointUnlocked();

public slots:
  void on_tableView_doubleClicked(const QModelIndex& index);
  void on_buttonRemoveSelection_clicked();
  void on_buttonRemoveAll_clicked();
  void on_buttonLoadHooks_clicked();
  void on_buttonSaveHooks_clicked();

signals:
  void focusOnNodeRequested(vantu::UID uid);
  void removeHookRequested(vantu::UID uid);
  void removeAllHooksRequested();
  void saveHooksRequest(QString saveFilePath);
  void loadHooksRequest(QString loadFilePath);
  void breakpointButtonPushed(vantu::UID uid, BT::NodeStatus status);

private:
  void answer(BT::NodeStatus status);

  Ui::HooksWidget* ui;
  HooksModel* _model;
  std::optional<vantu::UID> locked_breakpoint_;
};
