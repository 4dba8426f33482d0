// The log replay on long logs of a 1,000-node tree, each against its goal in the same run: what a
// 10,000,000-transition FileLogger2 log costs in memory; opening it against the parser plug-in's
// own parse, with the memory it holds once open; opening a 1,000,000-record flat-buffer log
// against its parse and the canvas's goal; the query "*" over every node of the long log until
// the timeline shows it, against one copy of its results; 10,000 random seeks of the player; one
// playback tick while three 1,000-node canvases are open. The logs are written into a temporary
// folder that goes when the benchmark ends. Memory figures hold for a benchmark run on its own
// (--benchmark_filter), as memory freed by an earlier one is reused.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <bt_graphics/bt_graphics_view.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <vantu2/log_snapshots.h>

#include "fbl_builder.h"
#include "file_logger2_writer.h"
#include "headless_mode.h"
#include "log_parser.h"
#include "mainwindow.h"
#include "paint_counter.h"
#include "plugins_registry.h"
#include "replay/log_player.h"
#include "replay/log_preparation.h"
#include "replay/log_replay_mode.h"
#include "replay/new_query.h"
#include "replay/queries_model.h"
#include "replay/widgets/query_builder_widget.h"
#include "replay/widgets/replay_controls_widget.h"
#include "replay/widgets/timeline_widget.h"
#include "utils/transitions_model.h"
#include "view_controller.h"
#include "widgets/graphics_widget.h"
#include "widgets/transitions_widget.h"

namespace
{
constexpr int kTransitions = 10'000'000;
constexpr int kTickTransitions = 1'000'000;
constexpr int kFlatBufferRecords = 1'000'000;
constexpr int kNodes = 1'000;
constexpr int kGroup = 50;
constexpr std::int64_t kFirst = 1'700'000'000'000'000;
// An executor whose nodes change every 50 µs on average: 240 transitions in a 12 ms tick.
constexpr std::int64_t kSpacing = 50;

QTemporaryDir& Folder()
{
  static QTemporaryDir folder;
  return folder;
}

// One tree of `kNodes` nodes: a sequence over sequences of actions; uids from `firstUid`.
QByteArray TreeXml(const QString& name, int firstUid)
{
  QByteArray xml = "<BehaviorTree ID=\"" + name.toUtf8() + "\"><Sequence _uid=\"" + QByteArray::number(firstUid) + "\">";
  int uid = firstUid + 1;
  while (uid < firstUid + kNodes)
  {
    xml += "<Sequence _uid=\"" + QByteArray::number(uid++) + "\">";
    for (int i = 1; i < kGroup && uid < firstUid + kNodes; ++i)
    {
      xml += "<AlwaysSuccess _uid=\"" + QByteArray::number(uid++) + "\"/>";
    }
    xml += "</Sequence>";
  }
  return xml + "</Sequence></BehaviorTree>";
}

// Nodes run and succeed in turn, each going back to idle later, as a ticking tree does. Empty
// when the log cannot be written.
QString WriteLog(const QString& name, const QStringList& trees, int transitions)
{
  QByteArray xml = R"(<root BRNCR_format="4">)";
  for (int i = 0; i < trees.size(); ++i)
  {
    xml += TreeXml(trees[i], 1 + i * kNodes);
  }
  xml += "</root>";
  const QString path = Folder().filePath(name);
  const int uids = int(trees.size()) * kNodes;
  vantu::FileLogger2Writer writer;
  if (!writer.start(path, QString::fromUtf8(xml), QString::number(kFirst)))
  {
    return {};
  }
  static const BT::NodeStatus cycle[] = {BT::NodeStatus::RUNNING, BT::NodeStatus::SUCCESS, BT::NodeStatus::IDLE};
  for (std::int64_t i = 0; i < transitions; ++i)
  {
    const auto uid = uint16_t(1 + (i * 7) % uids);
    writer.append(Microseconds{i * kSpacing}, cycle[(i / uids) % 3], uid);
  }
  return writer.stop() ? path : QString();
}

const QString& LongLog()
{
  static const QString path = WriteLog("long.btlog", {"MainTree"}, kTransitions);
  return path;
}

// The same tree and transitions as a flat-buffer log, whose tree comes as tables.
const QString& FlatBufferLog()
{
  static const QString path = [] {
    test_logs::FblTree tree{1, {{1, {}, 0, "root", "Sequence", {}}}, {{"Sequence", 3, {}}, {"AlwaysSuccess", 1, {}}}};
    uint16_t uid = 2;
    while (uid <= kNodes)
    {
      const std::size_t group = tree.nodes.size();
      tree.nodes[0].children_uid.push_back(uid);
      tree.nodes.push_back({uid++, {}, 0, "group", "Sequence", {}});
      for (int i = 1; i < kGroup && uid <= kNodes; ++i)
      {
        tree.nodes[group].children_uid.push_back(uid);
        tree.nodes.push_back({uid++, {}, 0, "leaf", "AlwaysSuccess", {}});
      }
    }
    QByteArray records;
    records.reserve(qsizetype{kFlatBufferRecords} * 12);
    static const uint8_t cycle[] = {1, 2, 0};
    for (std::int64_t i = 0; i < kFlatBufferRecords; ++i)
    {
      const std::int64_t time = kFirst + i * kSpacing;
      records += test_logs::FblRecord(uint32_t(time / 1'000'000), uint32_t(time % 1'000'000),
                                      uint16_t(1 + (i * 7) % kNodes), 0, cycle[(i / kNodes) % 3]);
    }
    const QString file = Folder().filePath("long.fbl");
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(test_logs::FblLog(tree, records)) > 0 ? file : QString();
  }();
  return path;
}

// The program's log plug-ins, loaded once from beside the benchmark.
void RegisterLogPlugins()
{
  static const bool registered = (RegisterPlugins(QDir(QCoreApplication::applicationDirPath())), true);
  (void)registered;
}

// The program's log plug-in of that name; null when it is not there.
std::shared_ptr<LogParser> Parser(const QString& name)
{
  RegisterLogPlugins();
  return PluginRegistry<LogParser>::instance().get(name);
}

// Parses the long log; false, with the benchmark skipped, when that cannot be done.
bool ParseLongLog(benchmark::State& state, LogParser* parser)
{
  if (LongLog().isEmpty() || parser == nullptr || !parser->parse(LongLog()))
  {
    state.SkipWithError("the long log could not be written or parsed");
    return false;
  }
  return true;
}

// The resident set of the process now, and its peak since the last reset, in bytes.
std::int64_t StatusBytes(const char* field)
{
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly))
  {
    return 0;
  }
  const QRegularExpression line(QString("^%1:\\s+(\\d+) kB$").arg(field), QRegularExpression::MultilineOption);
  return line.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong() * 1024;
}

void ResetPeak()
{
  QFile refs("/proc/self/clear_refs");
  if (refs.open(QIODevice::WriteOnly))
  {
    refs.write("5");
  }
}

// The milliseconds of each stage, read from the replay's timing lines.
QMap<QString, double>& Stages()
{
  static QMap<QString, double> stages;
  return stages;
}

void RecordStage(QtMsgType, const QMessageLogContext&, const QString& message)
{
  static const QRegularExpression timing("^(.+): (\\d+)ms$");
  if (const auto match = timing.match(message); match.hasMatch())
  {
    Stages()[match.captured(1)] = match.captured(2).toDouble();
  }
}

constexpr double kMB = 1024.0 * 1024.0;

// What the log itself costs, without the canvas: the parse, the table as the panel shows it and
// the snapshots, each as the growth of the resident set it adds.
void BM_LogMemory(benchmark::State& state)
{
  const std::shared_ptr<LogParser> parser = Parser("Tessaly");
  for (auto _ : state)
  {
    const std::int64_t start = StatusBytes("VmRSS");
    ResetPeak();
    if (!ParseLongLog(state, parser.get()))
    {
      return;
    }
    const std::shared_ptr<vantu::LogInfo> info = parser->getLogInfo();
    parser->clear();
    const std::int64_t parsed = StatusBytes("VmRSS");
    DataController data(nullptr);
    auto* model = new TransitionsModel(&data);
    vantu::NameTransitionNodes(*model, vantu::UsedNodeUids(info->transitions),
                               [](uint16_t uid) { return QString::number(uid); });
    model->setLogRows(std::shared_ptr<const std::vector<vantu::LogTransition>>(info, &info->transitions));
    const std::int64_t filled = StatusBytes("VmRSS");
    TransitionsWidget table;
    table.setModel(model, info->firstTime(), info->totalDuration());
    table.show();
    QCoreApplication::processEvents();
    const std::int64_t shown = StatusBytes("VmRSS");
    info->snapshots = vantu::CreateLogSnapshots(info->node_uids, info->transitions, vantu::SnapshotSpacing(kNodes));
    const std::int64_t snapshots = StatusBytes("VmRSS");
    state.counters["parse_peak_MB"] = double(StatusBytes("VmHWM") - start) / kMB;
    state.counters["transitions_MB"] = double(parsed - start) / kMB;
    state.counters["table_MB"] = double(shown - parsed) / kMB;
    state.counters["rows_MB"] = double(filled - parsed) / kMB;
    state.counters["snapshots_MB"] = double(snapshots - shown) / kMB;
    state.counters["total_MB"] = double(snapshots - start) / kMB;
    // The goal: twice the transitions' own size, plus the snapshots'.
    const double stateBytes = double(info->node_uids->size() * sizeof(BT::NodeStatus) + sizeof(vantu::LogSnapshot));
    state.counters["budget_MB"] =
        (2.0 * double(info->transitions.size() * sizeof(vantu::LogTransition)) + double(info->snapshots.size()) * stateBytes) / kMB;
  }
}
BENCHMARK(BM_LogMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The parser's own time on `path`: the better of two parses, the file being in the page cache for
// both. 0, with the benchmark skipped, when the log cannot be parsed.
double BestParseMs(benchmark::State& state, LogParser* parser, const QString& path)
{
  double best = 0;
  for (int i = 0; i < 2; ++i)
  {
    const auto started = std::chrono::steady_clock::now();
    if (path.isEmpty() || parser == nullptr || !parser->parse(path))
    {
      state.SkipWithError("the log could not be written or parsed");
      return 0;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    best = i == 0 ? ms : std::min(best, ms);
    parser->clear();
  }
  return best;
}

// The replay of a whole main window, shown at the program's size; nobody is asked anything.
struct ReplayWindow
{
  ReplayWindow()
  {
    window.resize(1600, 800);
    window.show();
    window.switchMode("Log Replay");
    mode = window.findChild<LogReplayMode*>();
  }

  // Opens `path` as the user does, with the timing lines in Stages(); the memory the open log
  // holds afterwards and its peak on the way go into the counters.
  bool open(benchmark::State& state, const QString& path)
  {
    QCoreApplication::processEvents();
    const std::int64_t before = StatusBytes("VmRSS");
    ResetPeak();
    const QtMessageHandler previous = qInstallMessageHandler(RecordStage);
    const bool opened = mode->openFile(path);
    qInstallMessageHandler(previous);
    QCoreApplication::processEvents();
    state.counters["peak_MB"] = double(StatusBytes("VmHWM") - before) / kMB;
    state.counters["held_MB"] = double(StatusBytes("VmRSS") - before) / kMB;
    state.counters["resident_MB"] = double(StatusBytes("VmRSS")) / kMB;
    if (!opened)
    {
      state.SkipWithError("the log did not open");
    }
    return opened;
  }

  // The replay finds its parsers when the window makes it.
  bool ready = (MakeUnattended(), RegisterLogPlugins(), true);
  MainWindow window;
  LogReplayMode* mode = nullptr;
};

constexpr double kCanvasGoalMs = 150;

void CountStages(benchmark::State& state)
{
  state.counters["open_ms"] = Stages().value("Total loading time");
  state.counters["display_ms"] = Stages().value("Display tree");
  state.counters["display_goal_ms"] = kCanvasGoalMs;
  state.counters["table_ms"] = Stages().value("Generate table");
  state.counters["snapshots_ms"] = Stages().value("Generate snapshots");
}

// Opens `path` in a new window after timing its parser alone; the parser's milliseconds, or 0
// with the benchmark skipped.
double OpenAfterParse(benchmark::State& state, const QString& parser, const QString& path)
{
  const double parseMs = BestParseMs(state, Parser(parser).get(), path);
  if (parseMs == 0)
  {
    return 0;
  }
  ReplayWindow replay;
  for (auto _ : state)
  {
    if (!replay.open(state, path))
    {
      return 0;
    }
  }
  CountStages(state);
  state.counters["parse_ms"] = parseMs;
  return parseMs;
}

// Goals: the open within twice the plug-in's parse; at most 450 MB held.
void BM_OpenLog(benchmark::State& state)
{
  const double parseMs = OpenAfterParse(state, "Tessaly", LongLog());
  state.counters["open_goal_ms"] = 2 * parseMs;
  state.counters["held_goal_MB"] = 450;
}
BENCHMARK(BM_OpenLog)->Unit(benchmark::kMillisecond)->Iterations(1);

// Goal: the open within three times the plug-in's parse and the canvas's goal together.
void BM_OpenFlatBufferLog(benchmark::State& state)
{
  const double parseMs = OpenAfterParse(state, "Ombrell", FlatBufferLog());
  state.counters["open_goal_ms"] = 3 * (parseMs + kCanvasGoalMs);
}
BENCHMARK(BM_OpenFlatBufferLog)->Unit(benchmark::kMillisecond)->Iterations(1);

// The query "*" as the query builder sends it, until the builder lists it and the timeline has
// painted it; goal 100 ms. The floor beside it: one walk over its results, the least that drawing
// them can cost.
void BM_QueryEveryNode(benchmark::State& state)
{
  ReplayWindow replay;
  if (!replay.open(state, LongLog()))
  {
    return;
  }
  auto* builder = replay.window.findChild<QueryBuilderWidget*>();
  TimelineWidget* timeline = replay.window.findChild<ReplayControlsWidget*>()->timeline();
  PaintCounter painted;
  painted.watch(timeline);
  vantu::LogQuery::Ptr query;
  for (auto _ : state)
  {
    query = vantu::NewQuery(vantu::QueryInfo::InstanceName, "*");
    emit builder->queryRequested(query);
    if (!painted.processUntilPainted(4) || builder->model()->rowCount() != 1)
    {
      state.SkipWithError("the query was not listed and drawn");
      return;
    }
    state.PauseTiming();
    builder->clear();
    timeline->removeQueryResults(query->info.uid);
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  const auto started = std::chrono::steady_clock::now();
  Microseconds sum{0};
  for (const vantu::QueryTransitions::Run& run : query->results.transitions.runs())
  {
    for (const vantu::QueryTransitions::Entry& result : run.entries)
    {
      sum += result.timestamp() + result.duration();
    }
  }
  benchmark::DoNotOptimize(sum);
  state.counters["walk_floor_ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  state.counters["results"] = double(query->results.transitions.size());
  state.counters["goal_ms"] = 100;
}
BENCHMARK(BM_QueryEveryNode)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RandomSeeks(benchmark::State& state)
{
  const std::shared_ptr<LogParser> parser = Parser("Tessaly");
  if (!ParseLongLog(state, parser.get()))
  {
    return;
  }
  const std::shared_ptr<vantu::LogInfo> info = parser->getLogInfo();
  parser->clear();
  vantu::SortTransitions(*info);
  info->snapshots = vantu::CreateLogSnapshots(info->node_uids, info->transitions, vantu::SnapshotSpacing(kNodes));
  LogPlayer player;
  player.setLogInfo(info, NodeTransitionsIndex(info->transitions));

  std::mt19937_64 random(7);
  std::uniform_int_distribution<std::int64_t> time(kFirst, kFirst + kTransitions * kSpacing);
  std::vector<double> seeks;
  for (auto _ : state)
  {
    seeks.clear();
    for (int i = 0; i < 10'000; ++i)
    {
      const Microseconds at{time(random)};
      const auto started = std::chrono::steady_clock::now();
      player.seek(at);
      seeks.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
  }
  std::ranges::sort(seeks);
  state.counters["p50_ms"] = seeks[seeks.size() / 2];
  state.counters["p99_ms"] = seeks[seeks.size() * 99 / 100];
  state.counters["max_ms"] = seeks.back();
}
BENCHMARK(BM_RandomSeeks)->Unit(benchmark::kMillisecond)->Iterations(1);

// A tick as the play timer makes it at speed 1: 12 ms further, then the repaint.
void BM_PlaybackTick(benchmark::State& state)
{
  const QStringList trees{"MainTree", "Second", "Third"};
  const QString path = WriteLog("ticks.btlog", trees, kTickTransitions);
  RegisterLogPlugins();
  MainWindow window;
  window.resize(1600, 800);
  window.show();
  window.switchMode("Log Replay");
  auto* mode = window.findChild<LogReplayMode*>();
  if (path.isEmpty() || !mode->openFile(path))
  {
    state.SkipWithError("the log did not open");
    return;
  }
  for (const QString& tree : trees)
  {
    emit mode->treeShowRequested(TreeID{path + "/" + tree, tree});
  }
  QCoreApplication::processEvents();
  auto* controls = window.findChild<ReplayControlsWidget*>();
  auto* player = mode->findChild<LogPlayer*>();
  int canvases = 0;
  PaintCounter painted;
  window.viewController().forEachGraphicsWidget([&](GraphicsWidget* canvas) {
    ++canvases;
    if (canvas->view()->isVisible())
    {
      painted.watch(canvas->view()->viewport());
    }
  });
  QCoreApplication::processEvents();
  const int paintedBefore = painted.total();
  // Each tick until the canvas in front shows it; a tick that changes nothing there paints nothing.
  for (auto _ : state)
  {
    const Microseconds next = player->currentTimestamp() + Microseconds{12'000};
    emit controls->moveForward(next >= player->firstTimestamp() + player->duration() ? player->firstTimestamp() : next);
    painted.processUntilPainted(4);
  }
  state.counters["canvases"] = canvases;
  state.counters["frames_per_tick"] = double(painted.total() - paintedBefore) / double(state.iterations());
}
BENCHMARK(BM_PlaybackTick)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
