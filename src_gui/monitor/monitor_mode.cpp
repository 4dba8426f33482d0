/*
 * Builds the live monitor's client, hook manager, pacer and panels and routes the signals between
 * them. Status maps from the client pass through the stored statuses, which let on only what
 * changed, then through the pacer to the project and the canvases. The view controller's signals
 * are heard only between prepareToShow and prepareToHide, while the client's stay connected for
 * the life of the mode. When a connection ends, a drop that will reconnect keeps the recording and
 * the live log, and another end closes both. Warnings are queued and shown from the event loop,
 * grouped by title.
 */
#include "monitor/monitor_mode.h"

#include <QDebug>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "data_controller.h"
#include "log_writer.h"
#include "monitor/hooks_manager.h"
#include "monitor/log_popup.h"
#include "monitor/status_pacer.h"
#include "monitor/tree_monitor_business.h"
#include "monitor/widgets/blackboard_widget.h"
#include "monitor/widgets/hooks_widget.h"
#include "monitor/widgets/widget_monitor_dialogs.h"
#include "monitor/widgets/zmq_connection_widget.h"
#include "monitor/zmq_communication_manager.h"
#include "ui_monitor_side_panel.h"
#include "ui_monitor_welcome.h"
#include "view_controller.h"
#include "widgets/trees_widget.h"

using vantu::Monitor::Hook;

namespace
{
// The most messages one warning window lists: 13 of the same title give 10 lines and a last one
// that counts the other 3.
constexpr int kMaxWarningLines = 10;
}  // namespace

MonitorMode::MonitorMode(DataController* dataController, ViewController* viewController, QObject* parent)
  : QObject(parent)
  , ModeAbstract(dataController, viewController)
  , _left_panel(new QWidget)
  , ui_left_panel(new Ui::MonitorSidePanelWidget)
  , _welcome_widget(new QWidget)
  , _welcome_ui(new Ui::MonitorWelcome)
  , _dialogs(std::make_shared<WidgetMonitorDialogs>())
{
  ui_left_panel->setupUi(_left_panel);
  _welcome_ui->setupUi(_welcome_widget);
  _left_panel->setObjectName("monitorPanel");
  _welcome_widget->setObjectName("monitorWelcome");
  _flags |= AllLocked | AllNormalStyle | AllConfigable | ReorderOnStyle;

  _zmq_manager = new ZMQCommunicationManager(this);
  _status_pacer = new StatusPacer(this);
  _hooks_manager = new HooksManager(_zmq_manager, this);
  _monitor_trees = new TreesWidget(true);
  _monitor_trees->setObjectName("monitorTreesWidget");
  _zmq_connection = new ZMQConnectionWidget;
  _zmq_connection->setObjectName("zmqConnectionWidget");
  _zmq_connection->setManager(_zmq_manager);
  _hooks_widget = new HooksWidget;
  _hooks_widget->setObjectName("hooksWidget");
  ui_left_panel->fTrees->layout()->addWidget(_monitor_trees);
  ui_left_panel->fConnection->layout()->addWidget(_zmq_connection);
  ui_left_panel->fHooks->layout()->addWidget(_hooks_widget);
  _blackboards_widget = new BlackboardWidget;
  _blackboards_widget->setObjectName("blackboardWidget");
  // Has to follow the creation of the widgets and managers above, because it connects them through
  // their pointers.
  initConnections();
  initWriters();
}

MonitorMode::~MonitorMode()
{
  // With these connections cut, the disconnect below does not run onDisconnected here, so the
  // popup and the writer are closed by hand afterwards.
  QObject::disconnect(_zmq_manager, nullptr, this, nullptr);
  _zmq_manager->disconnect();
  if (_log_popup != nullptr)
  {
    // The popup has no parent, so it is deleted here by hand; with its connections cut first, its
    // end cannot call back into a mode being destroyed.
    QObject::disconnect(_log_popup, nullptr, this, nullptr);
    delete _log_popup;
  }
  if (_current_writer != nullptr)
  {
    (void)_current_writer->stopLogging();
  }
  // Its requests in flight use the client, which goes first among the children.
  delete _hooks_manager;
  for (const auto& [treeId, business] : _tree_business_logics)
  {
    delete business;
  }
  delete ui_left_panel;
  delete _welcome_ui;
}

QString MonitorMode::name() const
{
  return "Monitor";
}

QString MonitorMode::iconPath() const
{
  return ":/resources/icons_svg/monitor-mode.svg";
}

bool MonitorMode::canExit(bool ask_confirmation)
{
  // The question is asked only when a tree is loaded, the caller wants it asked and the connection
  // is up; if one of these is missing, leaving goes ahead at once.
  if (_data_controller->trees().empty() || !ask_confirmation || !_zmq_manager->isConnected())
  {
    return true;
  }
  return _dialogs->confirmExit(_left_panel);
}

void MonitorMode::clear()
{
  clearTrees();
  clearStatuses();
  setLogButtonsEnabled(false);
  closeLogPopup();
}

void MonitorMode::clearStatuses()
{
  _statuses.clear();
  _status_pacer->clear();
}

void MonitorMode::clearTrees()
{
  _shown_tree.reset();
  _monitor_trees->clear();
  emit blackboardVisibilityChanged(false);
  emit _view_controller->stateChanged(0);
  // The entries are kept by node uid, and the next tree can use the same uids: a status left here
  // would pass for the previous status of a different node.
  _last_statuses.clear();
  _data_controller->clear(false);
}

QWidget* MonitorMode::leftPanel()
{
  return _left_panel;
}

QWidget* MonitorMode::rightPanel()
{
  return _blackboards_widget;
}

QWidget* MonitorMode::welcomeWidget()
{
  return _welcome_widget;
}

void MonitorMode::prepareToShow()
{
  // The handles are kept so that prepareToHide can drop just these connections and leave those of
  // initConnections in place.
  _shown_connections = {
    connect(_view_controller, &ViewController::nodeConfigRequested, this, &MonitorMode::onConfigRequested),
    connect(_view_controller, &ViewController::treeIsShown, this, &MonitorMode::onTreeShown),
    connect(_view_controller, &ViewController::treeClosed, this, &MonitorMode::onTreeClosed),
    connect(_view_controller, &ViewController::nodeAdded, this, &MonitorMode::onNodeAdded),
    connect(_view_controller, &ViewController::settingsUpdated, this, &MonitorMode::onSettingsUpdated),
  };
  emit _view_controller->stateChanged(0);
}

void MonitorMode::prepareToHide()
{
  // A tree load waiting in the event loop, or held up by a dialog, is for a mode still shown.
  ++_tree_generation;
  closeLogPopup();
  _zmq_connection->stop();
  _hooks_manager->removeAllHooks();
  _hooks_manager->forgetTree();
  _hooks_widget->clear();
  clear();
  // Dropped last: if the clearing above closes a canvas, treeClosed still reaches onTreeClosed,
  // which deletes that tree's business object.
  for (const QMetaObject::Connection& connection : _shown_connections)
  {
    disconnect(connection);
  }
  _shown_connections.clear();
}

void MonitorMode::setDialogs(std::shared_ptr<MonitorDialogs> dialogs)
{
  // Must not be null, since the dialogs are used without a check.
  _dialogs = std::move(dialogs);
}

vantu::Expected<BT::NodeStatus> MonitorMode::currentState(std::uint16_t uid) const
{
  return _statuses.currentState(uid);
}

vantu::Expected<BT::NodeStatus> MonitorMode::lastActualState(std::uint16_t uid) const
{
  return _statuses.lastActualState(uid);
}

void MonitorMode::onTreeShown(TreeID treeId)
{
  // The old one goes first: its destructor unregisters the tree.
  onTreeClosed(treeId);
  // The map holds a plain pointer that this class owns: onTreeClosed or the destructor deletes it.
  _tree_business_logics[treeId] = new TreeMonitorBusiness(treeId, *this, *_view_controller);
}

void MonitorMode::onTreeClosed(TreeID treeId)
{
  const auto found = _tree_business_logics.find(treeId);
  if (found != _tree_business_logics.end())
  {
    delete found->second;
    _tree_business_logics.erase(found);
  }
}

// A new node shows no hook yet: only a node with one needs its mark. The nodes of another tree
// than the hooks' get theirs once it is known which hooks belong to that tree; marked before, a
// node could show another tree's hook while it is laid, and its canvas be arranged anew.
void MonitorMode::onNodeAdded(TreeID, BtGraphics::NodeId, vantu::NodeInstance::Ptr instance)
{
  // The position makes no difference to getHook, so PRE also finds a hook set at another one; mode
  // UNDEFINED means that none is stored for the node.
  if (instance == nullptr || _hooks_manager->getHook(instance->uid, Hook::PRE)->mode == Hook::UNDEFINED)
  {
    return;
  }
  if (const auto& hooksTree = _hooks_manager->tree(); !hooksTree || *hooksTree == executorTree())
  {
    updateHook(instance->uid);
  }
}

void MonitorMode::onSettingsUpdated()
{
  // The 500 applies only while no timeout has been saved in the settings.
  _zmq_manager->setTimeout(QSettings().value("Settings::monitor_timeout", 500).toInt());
}

void MonitorMode::onBlackboardTreesChanged()
{
  const QStringList trees = _monitor_trees->selectedTrees();
  _zmq_manager->setMonitoredBlackboards(trees);
  emit blackboardVisibilityChanged(!trees.isEmpty());
}

void MonitorMode::initConnections()
{
  connect(_monitor_trees, &TreesWidget::treeShowRequested, this, &MonitorMode::treeShowRequested);
  connect(_monitor_trees, &TreesWidget::selectedTreesChanged, this, &MonitorMode::onBlackboardTreesChanged);
  connect(_zmq_manager, &ZMQCommunicationManager::blackboardReady, _blackboards_widget,
          &BlackboardWidget::onBlackboardReady);
  connectHooks();
  connect(this, &MonitorMode::treeShowRequested, _view_controller, &ViewController::onTreeShowRequested);
  connect(_hooks_widget, &HooksWidget::focusOnNodeRequested, _view_controller,
          &ViewController::onFocusOnNodeRequested);
  connect(this, &MonitorMode::blackboardVisibilityChanged, _view_controller,
          &ViewController::rightPanelVisiblityChanged);
  connect(_zmq_manager, &ZMQCommunicationManager::connected, this, &MonitorMode::onConnected);
  connect(_zmq_manager, &ZMQCommunicationManager::disconnected, this, &MonitorMode::onDisconnected);
  connect(_zmq_manager, &ZMQCommunicationManager::statusReady, this, &MonitorMode::onStatusReady);
  connect(_status_pacer, &StatusPacer::due, this, &MonitorMode::showStatuses);
  connect(_zmq_manager, &ZMQCommunicationManager::recordingResumed, this, &MonitorMode::onRecordingResumed);
  connect(_zmq_manager, &ZMQCommunicationManager::recordingEnded, this, &MonitorMode::onRecordingEnded);
  connect(ui_left_panel->buttonRecord, &QPushButton::toggled, this, &MonitorMode::onRecordToggled);
  connect(ui_left_panel->buttonLog, &QPushButton::toggled, this, &MonitorMode::onLogToggled);
}

// A drop keeps the recording and the live log for the connection that follows; until then the
// user can only switch them off. A disconnect by the user ends them.
void MonitorMode::onDisconnected()
{
  const bool dropped = _zmq_manager->willReconnect();
  for (QPushButton* toggle : {ui_left_panel->buttonLog, ui_left_panel->buttonRecord})
  {
    // Unchecking would otherwise run onRecordToggled and onLogToggled; the recording and the live
    // log are ended together further down instead.
    const QSignalBlocker blocker(toggle);
    if (!dropped)
    {
      toggle->setChecked(false);
    }
    // After a drop with only the recording on, its button stays checked and usable while the log
    // button is greyed out. After a disconnect by the user both are unchecked and so both are
    // disabled.
    toggle->setEnabled(toggle->isChecked());
  }
  if (!dropped)
  {
    if (_current_writer != nullptr)
    {
      // Reported before the recording is ended, while the path and the last written time still
      // describe it.
      qInfo().noquote() << tr("The recording into %1 ended with the connection. %2").arg(_record_path, lastWritten());
    }
    endRecordingAndLiveLog();
  }
}

// The canvases and the project already hold every status that did not change.
void MonitorMode::onStatusReady(const BT::NodeStatusMap& statusMap)
{
  _status_pacer->add(_statuses.update(statusMap));
}

void MonitorMode::showStatuses(const BT::NodeStatusMap& changed)
{
  _data_controller->instance().onStatusChange(changed);
  _view_controller->showStatuses(changed);
}

// The toggles are unchecked with their signals live, so a recording under way is stopped.
void MonitorMode::setLogButtonsEnabled(bool enabled)
{
  for (QPushButton* toggle : {ui_left_panel->buttonRecord, ui_left_panel->buttonLog})
  {
    if (!enabled)
    {
      toggle->setChecked(false);
    }
    // Enabling leaves the checks as they are, so a recording kept through a dropped connection
    // still shows as on.
    toggle->setEnabled(enabled);
  }
}

void MonitorMode::warnLater(const QString& title, const QString& text)
{
  _pending_warnings.append({title, text});
  // Only the first warning in an empty queue starts a timer; a second one finds the size at 2 and
  // is shown by the timer already waiting. While a window is open the queue may be empty again, so
  // the flag is needed as well: the loop in showPendingWarnings picks up what comes then, and a
  // timer would open a second window over the first.
  if (_pending_warnings.size() == 1 && !_showing_warnings)
  {
    QTimer::singleShot(0, this, &MonitorMode::showPendingWarnings);
  }
}

void MonitorMode::showPendingWarnings()
{
  _showing_warnings = true;
  // The queue is looked at again after each window, because warnings can arrive while the user has
  // one open.
  while (!_pending_warnings.isEmpty())
  {
    // A copy, not a reference: the entry it comes from is removed in the loop below.
    const QString title = _pending_warnings.first().first;
    QStringList lines;
    int left = 0;
    // Collects the messages that share the first title and leaves the rest in their order. The
    // index moves on only past an entry that stays, since removeAt shifts the next one into its
    // place. With titles A, B, A the first round removes both A entries and shows them in one
    // window, and the second round shows B.
    for (qsizetype i = 0; i < _pending_warnings.size();)
    {
      if (_pending_warnings[i].first != title)
      {
        ++i;
        continue;
      }
      if (lines.size() < kMaxWarningLines)
      {
        lines.append(_pending_warnings[i].second);
      }
      else
      {
        ++left;
      }
      _pending_warnings.removeAt(i);
    }
    if (left > 0)
    {
      lines.append(tr("... and %n more.", nullptr, left));
    }
    // The entries shown have left the queue by now, so a warning of the same title that arrives
    // during this call gets a window of its own in a later round.
    _dialogs->showWarning(_left_panel, title, lines.join('\n'));
  }
  _showing_warnings = false;
}
