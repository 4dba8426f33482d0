#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include <vantu2/core.h>
#include <vantu2/log_info.h>

#include "mode_abstract.h"
#include "monitor/executor_tree.h"
#include "monitor/monitor_statuses.h"

class BlackboardWidget;
class HooksManager;
class HooksWidget;
class LogWriter;
class MonitorDialogs;
class StatusPacer;
class TreeMonitorBusiness;
class TreesWidget;
class ZMQCommunicationManager;
class ZMQConnectionWidget;

namespace Ui
{
class MonitorSidePanelWidget;
class MonitorWelcome;
}  // namespace Ui

// The live monitor: connects to a running executor, shows its trees with live statuses and
// blackboards, and keeps breakpoints and result replacements in step with it.
class MonitorMode : public QObject, public ModeAbstract
{
  Q_OBJECT

public:
  class LogPopup;

  MonitorMode(DataController* dataController, ViewController* viewController, QObject* parent);
  // Ends the connection first: its last signals reach a mode that is still whole.
  ~MonitorMode() override;

  QString name() const override;
  QString iconPath() const override;
  bool canExit(bool ask_confirmation) override;
  void clear() override;
  QWidget* leftPanel() override;
  QWidget* rightPanel() override;
  QWidget* welcomeWidget() override;
  void prepareToShow() override;
  void prepareToHide() override;
  void onConfigRequested(TreeID treeId, BtGraphics::NodeId nodeId, vantu::NodeInstance::Ptr instance,
                         BtGraphics::ClickedArea section, int index) override;

  // Tests and headless runs put their own answers in.
  void setDialogs(std::shared_ptr<MonitorDialogs> dialogs);

  HooksManager* hooksManager() const { return _hooks_manager; }
  ZMQCommunicationManager* communicationManager() const { return _zmq_manager; }
  vantu::Expected<BT::NodeStatus> currentState(std::uint16_t uid) const;
  vantu::Expected<BT::NodeStatus> lastActualState(std::uint16_t uid) const;

  // Reads the executor's tree into the project; false after the data controller's warning.
  bool loadZMQTree(const QByteArray& xml);
  void addTreeItems(const QString& rootAddress, const QMap<QString, vantu::TreeInstance::Ptr>& trees);
  // Shows the node's hook on every canvas that holds the node.
  void updateHook(vantu::UID uid);

  // The live log window while it exists.
  LogPopup* logPopup() const { return _log_popup; }

public slots:
  void onRecordToggled(bool checked);
  void onLogToggled(bool checked);
  void onRecordingStarted();
  void onRecordingStopped();
  void onLoggingStarted();
  void onLoggingStopped();
  void onTransitionRecorded(vantu::LogTransition transition);
  void onTransitionLogged(vantu::LogTransition transition);
  void onSaveHooksRequested(QString saveFilePath);
  void onLoadHooksRequested(QString loadFilePath);
  void onTreeShown(TreeID treeId);
  void onTreeClosed(TreeID treeId);
  void onNodeAdded(TreeID treeId, BtGraphics::NodeId nodeId, vantu::NodeInstance::Ptr instance);
  void onSettingsUpdated();
  void onBlackboardTreesChanged();

signals:
  void treeShowRequested(TreeID treeId);
  void blackboardVisibilityChanged(bool visible);

private:
  void initConnections();
  void initWriters();
  // Fails with the text to show; an empty text after a cancelled file dialog.
  vantu::Valid startRecordingInto();
  // The end of a connection: the log file is closed and the live log stops listing, as if
  // both toggles had been switched off.
  void endRecordingAndLiveLog();
  void closeLogPopup();
  void connectHooks();
  void onConnected();
  void onDisconnected();
  void onStatusReady(const BT::NodeStatusMap& statusMap);
  // The statuses that changed, to the project and the canvases.
  void showStatuses(const BT::NodeStatusMap& changed);
  // The next status map is news in whole.
  void clearStatuses();
  void scheduleTreeLoad();
  void loadConnectedTree();
  // Reads another tree than the one shown into the project and shows it; false when it did not,
  // or when a newer connection came meanwhile.
  bool showConnectedTree(const ExecutorTree& tree);
  // The tree of the client's latest connection.
  ExecutorTree executorTree() const;
  // The trees and their list go; the statuses, the recording and the live log are left alone.
  void clearTrees();
  void onRecordingResumed(qint64 from, qint64 to);
  void onRecordingEnded(const QString& reason);
  // "The last transition written is at ... s." for the recording into `_record_path`.
  QString lastWritten() const;
  void applyHooksTo(const ExecutorTree& tree);
  void showHookInTable(vantu::UID uid);
  void showHookState(vantu::UID uid);
  void setLogButtonsEnabled(bool enabled);
  // Shows the warning from the event loop, never inside the queued slot that learned of it;
  // warnings that come while one is open are shown together after it.
  void warnLater(const QString& title, const QString& text);
  void showPendingWarnings();

  QWidget* _left_panel;
  Ui::MonitorSidePanelWidget* ui_left_panel;
  ZMQCommunicationManager* _zmq_manager;
  HooksManager* _hooks_manager;
  TreesWidget* _monitor_trees;
  ZMQConnectionWidget* _zmq_connection;
  BlackboardWidget* _blackboards_widget;
  HooksWidget* _hooks_widget;
  std::unordered_map<TreeID, TreeMonitorBusiness*> _tree_business_logics;
  MonitorStatuses _statuses;
  StatusPacer* _status_pacer;
  QWidget* _welcome_widget;
  Ui::MonitorWelcome* _welcome_ui;
  std::shared_ptr<MonitorDialogs> _dialogs;
  QList<QMetaObject::Connection> _shown_connections;

  QMap<QString, std::shared_ptr<LogWriter>> _writers_by_name;
  std::shared_ptr<LogWriter> _current_writer;
  QString _record_path;
  // The time of the last transition written to the file, from its reference time.
  std::optional<Microseconds> _last_written;
  QMetaObject::Connection _recording_connection;
  QMetaObject::Connection _logging_connection;
  LogPopup* _log_popup = nullptr;
  // The status each node had in its last transition that the live log listed.
  std::unordered_map<int, BT::NodeStatus> _last_statuses;

  // The executor tree the project and the canvases show; empty when they show none.
  std::optional<ExecutorTree> _shown_tree;
  // Counts the reasons to drop a tree load under way: a newer connection, or the mode hidden.
  std::uint64_t _tree_generation = 0;
  bool _tree_load_scheduled = false;
  bool _loading_tree = false;
  QList<QPair<QString, QString>> _pending_warnings;
  bool _showing_warnings = false;
};
