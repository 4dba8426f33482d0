/*
 * Wires the log player to the widgets of the replay and to the views of the trees. Requests to
 * move come from the player bar and the transitions table and go to the player; each move comes
 * back through onSnapshotReady, which passes the new states on. Changes of the window go through
 * setTimeRange instead of straight to the player, so that the bar, the table and the player hold
 * the same clamped range. `_log_info` tells whether a log is open, and onClose empties everything
 * again.
 */
#include "replay/log_replay_mode.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QVBoxLayout>
#include <QWidget>

#include "log_parser.h"
#include "replay/log_player.h"
#include "replay/query_runner.h"
#include "replay/time_window.h"
#include "replay/widgets/load_progress_dialog.h"
#include "replay/widgets/query_builder_widget.h"
#include "replay/widgets/replay_controls_widget.h"
#include "replay/widgets/timeline_widget.h"
#include "ui_log_replay_welcome.h"
#include "ui_replay_panel_widget.h"
#include "utils/node_style.h"
#include "utils/recent_files_menu.h"
#include "view_controller.h"
#include "widgets/transitions_widget.h"
#include "widgets/trees_widget.h"

namespace
{
const char* const kSplitterSizeKeys[] = {"LogReplayMode::splitterSize::0", "LogReplayMode::splitterSize::1"};
constexpr int kSplitterSizeDefaults[] = {150, 800};
}  // namespace

LogReplayMode::LogReplayMode(DataController* dataController, ViewController* viewController, QObject* parent)
  : QObject(parent)
  , ModeAbstract(dataController, viewController)
  , ui_left_panel(new Ui::ReplayPanelWidget)
  , _left_panel(new QWidget)
  , _player(new LogPlayer(this))
  , _welcome_widget(new QWidget)
  , _welcome_ui(new Ui::LogReplayWelcome)
  , _load_progress(std::make_unique<LoadProgressDialog>(_left_panel))
{
  // The panels' children exist only after setupUi, and the widgets, the menu and the connections
  // below build on them, so this order must stay.
  ui_left_panel->setupUi(_left_panel);
  _welcome_ui->setupUi(_welcome_widget);
  _left_panel->setObjectName("replayPanel");
  _welcome_widget->setObjectName("replayWelcome");
  _flags |= AllLocked | AllNormalStyle | AllConfigable | ReorderOnStyle;

  _query_builder_widget = new QueryBuilderWidget;
  _log_trees_widget = new TreesWidget(false);
  _transitions_widget = new TransitionsWidget;
  _controls = new ReplayControlsWidget;
  ui_left_panel->fQueries->layout()->addWidget(_query_builder_widget);
  ui_left_panel->fTrees->layout()->addWidget(_log_trees_widget);

  const QSettings settings;
  ui_left_panel->splitter->setSizes({settings.value(kSplitterSizeKeys[0], kSplitterSizeDefaults[0]).toInt(),
                                     settings.value(kSplitterSizeKeys[1], kSplitterSizeDefaults[1]).toInt()});
  initActions();
  initConnections();
  initParsers();
}

LogReplayMode::~LogReplayMode()
{
  // While a log is loaded, the canvases of its trees (the whole store) still ask this mode.
  if (_log_info)
  {
    for (const auto& [id, tree] : _data_controller->trees())
    {
      _view_controller->setTreeBusinessLogics(id, nullptr);
    }
  }
  // The Ui structs are plain objects without a QObject parent, so nothing else deletes them.
  delete _welcome_ui;
  delete ui_left_panel;
}

QString LogReplayMode::name() const
{
  return "Log Replay";
}

QString LogReplayMode::iconPath() const
{
  return ":/resources/icons_svg/log-green.svg";
}

bool LogReplayMode::canExit(bool)
{
  return true;
}

void LogReplayMode::clear()
{
  // Also runs with no log open, since openFile and prepareToHide call onClose without asking. The
  // player sends no signal when cleared, so each view is emptied by its own call.
  _player->clear();
  _log_trees_widget->clear();
  _transitions_widget->clear();
  _query_builder_widget->clear();
  _data_controller->clear(false);
  _main_tree_name.clear();
  _log_info.reset();
  // loadParsedLog sends the opposite pair, true and 1, once a log is ready.
  emit _view_controller->rightPanelVisiblityChanged(false);
  emit _view_controller->stateChanged(0);
  ui_left_panel->labelCount->setText("-");
  ui_left_panel->labelFirstTime->setText("-");
  ui_left_panel->labelDuration->setText("-");
  ui_left_panel->buttonClose->setEnabled(false);
}

QWidget* LogReplayMode::leftPanel()
{
  return _left_panel;
}

QWidget* LogReplayMode::rightPanel()
{
  return _transitions_widget;
}

QWidget* LogReplayMode::footerWidget()
{
  return _controls;
}

QWidget* LogReplayMode::welcomeWidget()
{
  return _welcome_widget;
}

void LogReplayMode::prepareToHide()
{
  // The connections go only after the log is closed, so a treeClosed sent meanwhile still detaches
  // this mode from that tree.
  onClose();
  const QList<int> sizes = ui_left_panel->splitter->sizes();
  QSettings settings;
  for (int i = 0; i < 2 && i < sizes.size(); ++i)
  {
    settings.setValue(kSplitterSizeKeys[i], sizes[i]);
  }
  for (const QMetaObject::Connection& connection : _shown_connections)
  {
    disconnect(connection);
  }
  _shown_connections.clear();
}

void LogReplayMode::prepareToShow()
{
  // Kept in a list to be cut in prepareToHide. A second call without it would forget the live
  // connections, and the slots would then run twice.
  _shown_connections = {
    connect(_view_controller, &ViewController::nodeConfigRequested, this, &LogReplayMode::onConfigRequested),
    connect(_view_controller, &ViewController::treeIsShown, this, &LogReplayMode::onTreeShown),
    connect(_view_controller, &ViewController::treeClosed, this, &LogReplayMode::onTreeClosed),
  };
}

QList<ButtonAction> LogReplayMode::buttonActions()
{
  return {};
}

QList<QAction*> LogReplayMode::shortcutActions()
{
  return {_recent_files->menuAction()};
}

void LogReplayMode::updateNodeStyle(BtGraphics::NodeId, vantu::UID uid, BtGraphics::BtNodeStyle& style)
{
  const BT::NodeStatusMap& states = _player->currentStates();
  // A node absent from the player's map keeps the style it came with, as does one whose status is
  // neither of the two below.
  const auto state = states.find(uint16_t(uid));
  if (state == states.end())
  {
    return;
  }
  if (state->second == BT::NodeStatus::IDLE_FROM_SUCCESS)
  {
    style.DashedBoundaryColor = TreeNodeStyle::Global().param(BT::SuccessColor);
  }
  else if (state->second == BT::NodeStatus::IDLE_FROM_FAILURE)
  {
    style.DashedBoundaryColor = TreeNodeStyle::Global().param(BT::FailureColor);
  }
}

void LogReplayMode::onConfigRequested(TreeID, BtGraphics::NodeId, vantu::NodeInstance::Ptr instance,
                                      BtGraphics::ClickedArea, int)
{
  if (!instance)
  {
    return;
  }
  const auto holder = _data_controller->getNodeWithUID(instance->uid);
  if (!holder)
  {
    return;
  }
  // For a node OpenDoor with uid 7 in the tree Main, format 3 gives "OpenDoor::7" and other
  // formats "Main/OpenDoor".
  const QString name = QString::fromStdString(holder->second);
  // The shape that the instance-name query of the current format reads.
  const QString filter = _data_controller->format() == BT::BRNCR_3
                             ? QString("%1::%2").arg(name).arg(instance->uid)
                             : QString("%1/%2").arg(holder->first.treeName, name);
  _query_builder_widget->setNodeFilter(filter, QString::fromStdString(instance->model->name));
}

void LogReplayMode::setLoadProgress(std::unique_ptr<LoadProgress> progress)
{
  // The previous display is destroyed here, so it must not be replaced during a load: openFile
  // holds a reference to it until it returns.
  _load_progress = std::move(progress);
}

void LogReplayMode::onSnapshotReady()
{
  // A copy of the states, so that a move of the player started by one of these calls could not
  // change them for the next.
  const BT::NodeStatusMap states = _player->currentStates();
  const Microseconds time = _player->currentTimestamp();
  const int index = _player->transitionIndex();
  _controls->onPositionUpdated(time);
  _data_controller->instance().onStatusChange(states);
  _view_controller->showStatuses(states);
  _transitions_widget->onPositionUpdated(time, index);
}

void LogReplayMode::onStopped()
{
  _controls->stop();
}

void LogReplayMode::setTimeRange(Microseconds start, Microseconds duration)
{
  if (!_log_info)
  {
    return;
  }
  // An open log holds at least one transition, as loadParsedLog turns empty ones away before it
  // sets `_log_info`, so front and back are valid.
  const auto& transitions = _log_info->transitions;
  const vantu::TimeWindow window = vantu::ClampTimeWindow(transitions.front().timestamp, transitions.back().timestamp,
                                                          start, duration);
  _controls->setTimeRange(window.start, window.duration, transitions.front().timestamp);
  _transitions_widget->setTimeRange(window.start, window.duration);
  // The player comes last: the new window may move it, and the snapshotIsReady it then sends finds
  // the bar and the table already on that window.
  _player->setTimeRange(window.start, window.duration);
}

void LogReplayMode::onClose()
{
  _controls->reset();
  clear();
}

void LogReplayMode::onQueryRequested(vantu::LogQuery::Ptr query)
{
  // The results index covers the whole log, whatever the time window. The builder and the timeline
  // get the same query object, and queryRemoved later takes it off the timeline.
  if (RunQuery(*query, *_data_controller, _player->resultsIndex(), _left_panel))
  {
    _query_builder_widget->onQueryAdded(query);
    _controls->timeline()->addQueryResult(query);
  }
}

void LogReplayMode::onQueryStatisticsExportRequested(const QString& path)
{
  _controls->timeline()->exportImage(path);
}

void LogReplayMode::initActions()
{
  _action_clear_recent_files = new QAction(tr("Clear"), this);
  connect(_action_clear_recent_files, &QAction::triggered, this, &LogReplayMode::onClearRecentFiles);
  _recent_files = CreateRecentFilesMenu(tr("Recent Files ..."), _action_clear_recent_files, _left_panel);
  ui_left_panel->buttonRecent->setMenu(_recent_files);
}

void LogReplayMode::initConnections()
{
  connect(ui_left_panel->buttonClose, &QPushButton::clicked, this, &LogReplayMode::onClose);
  connect(ui_left_panel->buttonLoad, &QPushButton::clicked, this, &LogReplayMode::onLoadRequested);
  connect(_log_trees_widget, &TreesWidget::treeShowRequested, this, &LogReplayMode::treeShowRequested);
  // The tree list and loadParsedLog both raise treeShowRequested, so one connection shows a tree
  // for either.
  connect(this, &LogReplayMode::treeShowRequested, _view_controller, &ViewController::onTreeShowRequested);

  // skipIdle is read at each step, so switching it in the table takes effect on the next one.
  connect(_controls, &ReplayControlsWidget::nextTransition, this,
          [this] { _player->nextTransition(_transitions_widget->skipIdle()); });
  connect(_controls, &ReplayControlsWidget::previousTransition, this,
          [this] { _player->previousTransition(_transitions_widget->skipIdle()); });
  connect(_controls, &ReplayControlsWidget::moveForward, _player, &LogPlayer::moveForward);
  connect(_controls, &ReplayControlsWidget::seekTime, _player, &LogPlayer::seek);
  connect(_transitions_widget, &TransitionsWidget::seekRequested, this,
          [this](Microseconds time, std::optional<uint16_t> uid) {
            // The focus below is set even when the seek does nothing because the player already
            // stands at that time.
            _player->seek(time);
            if (uid)
            {
              _view_controller->onFocusOnNodeRequested(*uid);
            }
          });
  connect(_transitions_widget, &TransitionsWidget::timeRangeChangeRequested, this, &LogReplayMode::setTimeRange);
  connect(_controls->timeline(), &TimelineWidget::timeRangeChangeRequested, this, &LogReplayMode::setTimeRange);

  connect(_player, &LogPlayer::snapshotIsReady, this, &LogReplayMode::onSnapshotReady);
  connect(_player, &LogPlayer::stopped, this, &LogReplayMode::onStopped);

  TimelineWidget* timeline = _controls->timeline();
  connect(_query_builder_widget, &QueryBuilderWidget::queryRequested, this, &LogReplayMode::onQueryRequested);
  connect(_query_builder_widget, &QueryBuilderWidget::queryRemoved, timeline, &TimelineWidget::removeQueryResults);
  connect(_query_builder_widget, &QueryBuilderWidget::changed, timeline, &TimelineWidget::onQueriesChaned);
  connect(_query_builder_widget, &QueryBuilderWidget::queryStatisticsExportRequested, this,
          &LogReplayMode::onQueryStatisticsExportRequested);
}

void LogReplayMode::onTreeShown(const TreeID& treeId)
{
  // From now on the tree's canvas asks this object for its node styles, until onTreeClosed or the
  // destructor puts null there.
  _view_controller->setTreeBusinessLogics(treeId, this);
}

void LogReplayMode::onTreeClosed(const TreeID& treeId)
{
  _view_controller->setTreeBusinessLogics(treeId, nullptr);
}
