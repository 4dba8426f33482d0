/*
 * Opens a log file from the load dialog or the recent menu and brings the replay to its start.
 * openFile picks the parser by suffix, checks the file, parses it and only then closes the log
 * that was open. loadParsedLog sorts the transitions, loads the trees and starts worker tasks for
 * the table, the node uids, the snapshots and the results index. The main tree is shown while
 * those run, and their results are awaited in the order the views and the player need them. A
 * failure after the close leaves no log open.
 */
#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>

#include <exception>
#include <memory>

#include <vantu2/log_snapshots.h>

#include "log_parser.h"
#include "plugins_registry.h"
#include "replay/load_progress.h"
#include "replay/log_player.h"
#include "replay/log_preparation.h"
#include "replay/log_replay_mode.h"
#include "replay/log_summary.h"
#include "ui_replay_panel_widget.h"
#include "utils/message_box.h"
#include "utils/recent_files_menu.h"
#include "utils/regular_file.h"
#include "utils/transitions_model.h"
#include "utils/worker_task.h"
#include "view_controller.h"
#include "widgets/transitions_widget.h"
#include "widgets/trees_widget.h"
#include "xml_trees_reader.h"

namespace
{
const char* const kLastExtensionKey = "LogReplayMode::lastExtension";
const char* const kLoadDirectoryKey = "Replay::LoadFile";
const char* const kRecentFilesKey = "Replay.recentlyLoadedDatafile";
const char* const kLoadErrorTitle = "Error loading File";

void logTiming(const char* stage, qint64 ms)
{
  // The stage text brings its own colon and space, as in "Display tree: 12ms".
  qInfo().noquote() << QString("%1%2ms").arg(stage).arg(ms);
}

// Ends the progress display however the load ends.
class ProgressScope
{
public:
  explicit ProgressScope(LoadProgress& progress)
    : _progress(progress)
  {
  }
  ~ProgressScope() { _progress.finish(); }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

private:
  LoadProgress& _progress;
};
}  // namespace

void LogReplayMode::initParsers()
{
  // The table takes in the parsers registered by now, so plug-ins must be in the registry before
  // the mode is constructed.
  _parsers = LogParserTable(PluginRegistry<LogParser>::instance().registered());
}

void LogReplayMode::init()
{
  updateRecentFileMenu(QSettings().value(kRecentFilesKey).toStringList());
}

void LogReplayMode::onLoadRequested()
{
  const QString filters = _parsers.dialogFilters(QSettings().value(kLastExtensionKey, "db3").toString());
  const QString path = _view_controller->browseFile(tr("Log File"), kLoadDirectoryKey, filters, nullptr);
  if (!path.isEmpty() && openFile(path))
  {
    // Remembered only after a successful load, so a failed one does not change which filters come
    // first next time.
    QSettings().setValue(kLastExtensionKey, QFileInfo(path).suffix());
  }
}

bool LogReplayMode::openFile(const QString& path)
{
  QElapsedTimer total;
  total.start();
  qInfo().noquote() << "Opening log... ";
  // Only the part after the last dot counts: "run.old.btlog" gives "btlog".
  const QString suffix = QFileInfo(path).suffix();
  const std::shared_ptr<LogParser> parser = _parsers.parserFor(suffix);
  if (!parser)
  {
    ShowWarning(nullptr, kLoadErrorTitle, QString("The file extension [%1] is not recognized as a valid one").arg(suffix));
    return false;
  }

  // A FIFO or a device would never end the parse, which runs on this thread.
  if (const vantu::Valid regular = CheckRegularFile(path); !regular)
  {
    ShowWarning(nullptr, kLoadErrorTitle, QString::fromStdString(regular.error()));
    return false;
  }
  const ProgressScope progressScope(*_load_progress);
  _load_progress->setStage("Opening log...");
  if (const vantu::Valid parsed = parser->parse(path); !parsed)
  {
    ShowWarning(nullptr, kLoadErrorTitle, QString::fromStdString(parsed.error()));
    return false;
  }
  // The parser holds the new log by now, so the old one can go; closing also empties the project
  // store that loadTree fills.
  onClose();
  try
  {
    if (!loadParsedLog(path, *parser))
    {
      return false;
    }
  }
  catch (const std::exception& error)
  {
    // Out of memory while preparing: nothing half-filled stays.
    onClose();
    ShowWarning(nullptr, kLoadErrorTitle, QString("The log could not be prepared for replay: %1").arg(error.what()));
    return false;
  }
  logTiming("Total loading time: ", total.elapsed());
  return true;
}

bool LogReplayMode::loadParsedLog(const QString& path, const LogParser& parser)
{
  std::shared_ptr<vantu::LogInfo> info = parser.getLogInfo();
  if (!info || info->transitions.empty())
  {
    ShowInformation(_left_panel, "Empty log", "The file was parsed correctly, but it doesn't contain any transitions.");
    return false;
  }
  // A log in order needs no task, nor the turn of the event loop that awaiting one takes.
  if (info->unsorted)
  {
    auto sorting = StartWorkerTask([&info] { vantu::SortTransitions(*info); });
    AwaitWorkerTask(sorting);
  }
  const std::size_t count = info->transitions.size();
  // Read after the sort, when front and back are the earliest and the latest time.
  const Microseconds first = info->transitions.front().timestamp;
  const Microseconds last = info->transitions.back().timestamp;
  if (!loadTree(path, parser.getTreeXML()))
  {
    qDebug() << "treeNotReady";
    return false;
  }
  _log_info = info;

  // The futures wait for their tasks when destroyed, so nothing they use goes before them.
  auto model = std::make_unique<TransitionsModel>(_data_controller);
  // The pointer handed over shares ownership of the whole LogInfo but points at its transitions,
  // so the rows need no copy and stay alive while the model holds it.
  auto table = StartWorkerTask([&model, &info] {
    QElapsedTimer timer;
    timer.start();
    // The table shows the log's own rows, which stay as they are from here on.
    model->setLogRows(std::shared_ptr<const std::vector<vantu::LogTransition>>(info, &info->transitions));
    return timer.elapsed();
  });
  auto used = StartWorkerTask([&info] { return vantu::UsedNodeUids(info->transitions); });
  // The four tasks run side by side without locks: this one alone writes info->snapshots, which
  // must not be read until it is awaited, and none of them changes the transitions.
  auto snapshots = StartWorkerTask([&info] {
    QElapsedTimer timer;
    timer.start();
    if (info->snapshots.empty())
    {
      // Without a uid list the spacing falls back to its least, 200 transitions.
      info->snapshots = vantu::CreateLogSnapshots(
        info->node_uids, info->transitions, vantu::SnapshotSpacing(info->node_uids ? info->node_uids->size() : 0));
    }
    return timer.elapsed();
  });
  auto index = StartWorkerTask([&info] { return NodeTransitionsIndex(info->transitions); });

  _load_progress->setStage("Display tree...");
  QElapsedTimer display;
  display.start();
  if (!_main_tree_name.isEmpty())
  {
    // The id must be built as in loadTree: for "/logs/run.btlog" and "Main", both give
    // "/logs/run.btlog/Main".
    emit treeShowRequested(TreeID{path + "/" + _main_tree_name, _main_tree_name});
  }
  logTiming("Display tree: ", display.elapsed());

  _load_progress->setStage("Generate table...");
  logTiming("Generate table: ", AwaitWorkerTask(table));
  // Names come from the project store, which only this thread may read.
  vantu::NameTransitionNodes(*model, AwaitWorkerTask(used),
                             [this](uint16_t uid) { return _data_controller->getNodeNameWithUID(uid); });
  // release gives the model away; if anything throws before this, the unique_ptr still deletes it.
  _transitions_widget->setModel(model.release(), first, last - first);
  _load_progress->setStage("Generate snapshots...");
  logTiming("Generate snapshots: ", AwaitWorkerTask(snapshots));
  // setLogInfo restores the start from the snapshots, so they are awaited first, and its signal
  // updates the table, which has its model by now.
  _player->setLogInfo(_log_info, AwaitWorkerTask(index));

  // The player already spans the whole log; this gives the bar and the table the same window.
  setTimeRange(first, last - first);
  updateRecentFileMenu({path});
  showSummary(count, first, last);
  ui_left_panel->buttonClose->setEnabled(true);
  emit _view_controller->rightPanelVisiblityChanged(true);
  emit _view_controller->stateChanged(1);
  _view_controller->zoomHomeCurrentView();
  return true;
}

bool LogReplayMode::loadTree(const QString& path, const QByteArray& xml)
{
  DataController::TreeMap trees;
  if (!ReadModelsAndTrees(*_data_controller, xml, trees))
  {
    return false;
  }
  for (auto tree = trees.cbegin(); tree != trees.cend(); ++tree)
  {
    // Trees go into the store before the list names them, so that a tree picked there can be
    // found.
    _data_controller->insertTree(TreeID{path + "/" + tree.key(), tree.key()}, tree.value());
  }
  addTreeItems(path, trees);
  return true;
}

void LogReplayMode::addTreeItems(const QString& rootPath, const DataController::TreeMap& trees)
{
  _log_trees_widget->addRoot(rootPath);
  const TreeHierarchyResult hierarchy = DataController::buildTreeHierarchy(trees);
  for (const TreeWidgetInfo& tree : hierarchy.trees)
  {
    _log_trees_widget->addTree(tree.displayName, tree.treeKey, tree.parentKey);
  }
  // loadParsedLog shows this tree first, or none if the key is empty.
  _main_tree_name = hierarchy.mainTreeKey;
}

void LogReplayMode::showSummary(std::size_t count, Microseconds first, Microseconds last)
{
  ui_left_panel->labelCount->setText(QString::number(count));
  ui_left_panel->labelDuration->setText(vantu::LogDurationText(last - first));
  ui_left_panel->labelFirstTime->setText(vantu::LogFirstTimeText(first));
}

void LogReplayMode::updateRecentFileMenu(const QStringList& addedFiles)
{
  UpdateRecentFilesMenu(_recent_files, ui_left_panel->buttonRecent, kRecentFilesKey, addedFiles, this,
                        [this](const QString& file) { openFile(file); });
}

void LogReplayMode::onClearRecentFiles()
{
  ClearRecentFilesMenu(_recent_files);
  // An empty list adds no path; the call lets the menu and its button follow the cleared list.
  updateRecentFileMenu({});
}
