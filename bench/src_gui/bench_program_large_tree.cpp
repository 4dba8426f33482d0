// The real program with a large tree, driven over its automation port as a test tool drives it:
// the time to open the tree until the program is idle again and the peak memory of that run, how
// that time grows with the tree, opening it again, the edits of a session on it, and the whole-UI
// widget tree of the automation library (every window with its shown widgets and their
// properties). Each row carries its goal as a counter ("goal_ms", "goal_MB", ...); run it offscreen
// and under a real X server (see underX), whose drawing the goals of the opening tell apart.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <map>
#include <stdexcept>
#include <string>

#include "automation_client.h"
#include "running_program.h"

namespace
{
using test_support::AutomationClient;
using test_support::RunningProgram;

constexpr int kLongCommandMs = 120000;

// A sequence of sequences of 49 actions with three ports each, `count` nodes in all.
QString writeTree(const QString& path, int count)
{
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly))
  {
    throw std::runtime_error("cannot write the bench tree");
  }
  QTextStream out(&file);
  out << R"(<?xml version="1.0" encoding="UTF-8"?>)" << '\n'
      << R"(<root BRNCR_format="4" main_tree_to_execute="Large"><BehaviorTree ID="Large"><Sequence>)" << '\n';
  int written = 1;
  for (int group = 0; written < count; ++group)
  {
    out << QString(R"(<Sequence name="group_%1">)").arg(group) << '\n';
    ++written;
    for (int i = 0; i < 49 && written < count; ++i, ++written)
    {
      out << QString(R"(<MoveTo name="move_%1" goal="{goal_%2}" speed="%3.5" result="{out_%1}"/>)")
                 .arg(written)
                 .arg(written % 50)
                 .arg(written % 7)
          << '\n';
    }
    out << "</Sequence>\n";
  }
  out << R"(</Sequence></BehaviorTree><TreeNodesModel><Action ID="MoveTo">)"
      << R"(<input_port name="goal" type="std::string">where to go</input_port>)"
      << R"(<input_port name="speed" type="double" default="1.0">metres per second</input_port>)"
      << R"(<output_port name="result">the outcome</output_port></Action></TreeNodesModel></root>)" << '\n';
  return path;
}

// The peak resident memory of a process in MB.
double peakMegabytes(qint64 pid)
{
  QFile status(QString("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly))
  {
    return 0;
  }
  for (const QByteArray& line : status.readAll().split('\n'))
  {
    if (line.startsWith("VmHWM:"))
    {
      return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
  }
  return 0;
}

// Drawn by a real X server, a window costs more than offscreen: run with QT_QPA_PLATFORM=xcb
// under xvfb-run, and the program draws there too.
bool underX()
{
  return QGuiApplication::platformName() != QLatin1String("offscreen");
}

// A fresh program serving on a free port, with a client connected.
struct Session
{
  Session()
  {
    if (underX())
    {
      program.setEnvironmentVariable("QT_QPA_PLATFORM", QGuiApplication::platformName());
    }
    port = program.startServing();
    if (port == 0 || !client.open(port))
    {
      throw std::runtime_error("the program did not start serving");
    }
  }

  QJsonObject call(const QString& command, const QJsonObject& params = {})
  {
    const QJsonObject answer = client.request(command, params, kLongCommandMs);
    if (!answer.value("success").toBool())
    {
      throw std::runtime_error(("command failed: " + command + ": " + QJsonDocument(answer).toJson()).toStdString());
    }
    last_command_ms = answer.value("duration_ms").toDouble();
    return answer.value("result").toObject();
  }

  // How long the program took to run the last command, without the way to and from it.
  double last_command_ms = 0;

  // Opens the file and waits until the program has run what the opening left for later.
  void open(const QString& path)
  {
    call("open_file", {{"path", path}});
    call("get_current_mode");
  }

  // Runs a command and then a cheap one, which the program answers once it has run what the
  // first left for its next turns; the wall time of both, in ms.
  double settled(const QString& command, const QJsonObject& params = {})
  {
    QElapsedTimer timer;
    timer.start();
    call(command, params);
    const double ms = last_command_ms;
    call("get_current_mode");
    last_command_ms = ms;
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
  }

  QJsonObject edit(const QString& action, QJsonObject params = {})
  {
    params.insert("action", action);
    return call("perform_edit", params);
  }

  RunningProgram program;
  quint16 port = 0;
  AutomationClient client;
};

QString benchTree(int count)
{
  static QTemporaryDir folder;
  return writeTree(folder.filePath(QString("large_%1.xml").arg(count)), count);
}

double openGoalMs(int count)
{
  if (count <= 2000)
  {
    return 1000;
  }
  if (count <= 10000)
  {
    return underX() ? 2000 : 1500;
  }
  return 5000;
}

double openGoalMegabytes(int count)
{
  return count <= 10000 ? 400 : 1000;
}

// The wall time of opening the file in a fresh program, in ms.
double timedOpen(Session& session, const QString& tree)
{
  QElapsedTimer timer;
  timer.start();
  session.open(tree);
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void BM_ProgramOpensLargeTree(benchmark::State& state)
{
  const int count = static_cast<int>(state.range(0));
  const QString tree = benchTree(count);
  double peak = 0;
  for (auto _ : state)
  {
    Session session;
    state.SetIterationTime(timedOpen(session, tree) / 1e3);
    peak = peakMegabytes(session.program.processId());
  }
  state.counters["peak_MB"] = peak;
  state.counters["goal_ms"] = openGoalMs(count);
  state.counters["goal_MB"] = openGoalMegabytes(count);
}

// Twice the nodes should take twice the time, not more.
void BM_ProgramOpenGrowsLinearly(benchmark::State& state)
{
  const int count = static_cast<int>(state.range(0));
  const QString small = benchTree(count);
  const QString large = benchTree(2 * count);
  double growth = 0;
  for (auto _ : state)
  {
    double small_ms = 0;
    {
      Session session;
      small_ms = timedOpen(session, small);
    }
    Session session;
    const double large_ms = timedOpen(session, large);
    state.SetIterationTime(large_ms / 1e3);
    growth = large_ms / small_ms;
  }
  state.counters["growth"] = growth;
  state.counters["goal_growth"] = 2.05;
}

struct Reopening
{
  double ms = 0;
  // How long the question waited for its answer, which is no part of the opening.
  double answer_ms = 0;
};

// The wall time of opening the file that the program holds already. Under X the program first
// asks whether to read it again; a second connection answers Yes as a user would. Polled back to
// back, the question is seen within one poll of its showing.
Reopening timedReopen(Session& session, const QString& tree)
{
  if (!underX())
  {
    return {timedOpen(session, tree), 0};
  }
  AutomationClient user;
  if (!user.open(session.port))
  {
    throw std::runtime_error("a second connection was refused");
  }
  QElapsedTimer timer;
  timer.start();
  const QString opening = session.client.send("open_file", {{"path", tree}});
  qint64 asked = 0;
  for (;;)
  {
    asked = timer.nsecsElapsed();
    const QJsonObject dialog = user.request("is_dialog_open").value("result").toObject();
    if (dialog.value("window_title").toString() == "Overwrite file?")
    {
      break;
    }
    if (timer.elapsed() > kLongCommandMs)
    {
      throw std::runtime_error("the program did not ask before reading the file again");
    }
  }
  const qint64 answered = timer.nsecsElapsed();
  const QString click = user.send("click", {{"target", "@yes"}});
  if (!session.client.answer(opening, kLongCommandMs).value("success").toBool())
  {
    throw std::runtime_error("reopening the file failed");
  }
  const double click_ms = user.answer(click, kLongCommandMs).value("duration_ms").toDouble();
  session.call("get_current_mode");
  const double answer_ms = static_cast<double>(answered - asked) / 1e6 + click_ms;
  return {static_cast<double>(timer.nsecsElapsed()) / 1e6 - answer_ms, answer_ms};
}

// Opening the open file again costs no more than opening it the first time.
void BM_ProgramReopensLargeTree(benchmark::State& state)
{
  const QString tree = benchTree(static_cast<int>(state.range(0)));
  double first_ms = 0;
  double answer_ms = 0;
  double peak = 0;
  for (auto _ : state)
  {
    Session session;
    first_ms = timedOpen(session, tree);
    const Reopening reopening = timedReopen(session, tree);
    state.SetIterationTime(reopening.ms / 1e3);
    answer_ms = reopening.answer_ms;
    peak = peakMegabytes(session.program.processId());
  }
  state.counters["first_open_ms"] = first_ms;
  state.counters["answer_ms"] = answer_ms;
  state.counters["goal_ms"] = first_ms;
  state.counters["peak_MB"] = peak;
}

// A session's edits on a large tree, each timed in the program ("_ms", the command itself) and
// until the program has run what the command left for later ("_settled_ms"); the manual time is
// the whole session after the opening.
void BM_ProgramEditsLargeTree(benchmark::State& state)
{
  const QString tree = benchTree(static_cast<int>(state.range(0)));
  std::map<std::string, double> goals{{"select", 5},  {"add", 16},          {"delete_100", 50},
                                      {"undo", 50},   {"redo", 50},         {"zoom_to_fit", 50},
                                      {"arrange", 200}, {"select_after_arrange", 5}};
  for (auto _ : state)
  {
    Session session;
    session.open(tree);
    QJsonArray actions;
    for (const QJsonValue& node : session.call("get_graph_structure").value("nodes").toArray())
    {
      if (node["model"].toString() == "MoveTo")
      {
        actions.append(node);
      }
    }
    QElapsedTimer timer;
    timer.start();
    const auto record = [&](const std::string& row, double settled_ms) {
      state.counters[row + "_ms"] = session.last_command_ms;
      state.counters[row + "_settled_ms"] = settled_ms;
    };
    const auto select = [&](const QJsonValue& node, bool keep) {
      QJsonObject params{{"action", "select_node"}, {"id", node["id"]}, {"keep_selection", keep}};
      return session.settled("perform_edit", params);
    };
    record("select", select(actions.at(actions.size() / 2), false));
    record("add", session.settled("perform_edit", {{"action", "add_node"}, {"model_name", "MoveTo"},
                                                   {"x", 0.0}, {"y", 0.0}}));
    // Actions from across the tree.
    for (int i = 0; i < 100; ++i)
    {
      select(actions.at(i * actions.size() / 100), i > 0);
    }
    record("delete_100", session.settled("perform_edit", {{"action", "delete_selection"}}));
    record("undo", session.settled("perform_edit", {{"action", "undo"}}));
    record("redo", session.settled("perform_edit", {{"action", "redo"}}));
    // A user's window is in front when they zoom: bringing it there (which waits on the window
    // system under X) is no part of the zoom.
    session.call("focus", {{"target", "@name:graphicsView"}});
    record("zoom_to_fit", session.settled("key_sequence", {{"target", "@name:graphicsView"}, {"sequence", "Ctrl+0"}}));
    record("arrange", session.settled("auto_arrange"));
    record("select_after_arrange", select(actions.at(actions.size() / 3), false));
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
  }
  for (const auto& [row, goal] : goals)
  {
    state.counters[row + "_goal_ms"] = goal;
  }
}

// The widget nodes of a tree, the given one included.
int elementCount(const QJsonObject& node)
{
  int count = 1;
  for (const QJsonValue& child : node.value("children").toArray())
  {
    count += elementCount(child.toObject());
  }
  return count;
}

void BM_ProgramWholeUiTree(benchmark::State& state)
{
  const QString tree = benchTree(static_cast<int>(state.range(0)));
  Session session;
  session.open(tree);
  double answered_ms = 0;
  double parse_ms = 0;
  double command_ms = 0;
  for (auto _ : state)
  {
    const qint64 sent = session.client.nowNs();
    const QJsonObject windows =
        session.call("get_tree", {{"all_windows", true}, {"include_properties", true}});
    const qint64 done = session.client.nowNs();
    const qint64 arrived = session.client.lastArrivalNs();
    state.SetIterationTime(static_cast<double>(done - sent) / 1e9);
    // Until the reply is at the client, and what the client's own JSON parse adds to it.
    answered_ms += static_cast<double>(arrived - sent) / 1e6;
    command_ms += session.last_command_ms;
    parse_ms += static_cast<double>(done - arrived) / 1e6;
    state.counters["windows"] = windows.value("count").toDouble();
    int elements = 0;
    for (const QJsonValue& window : windows.value("windows").toArray())
    {
      elements += elementCount(window["tree"].toObject());
    }
    state.counters["elements"] = elements;
  }
  state.counters["answered_ms"] = answered_ms / static_cast<double>(state.iterations());
  state.counters["client_parse_ms"] = parse_ms / static_cast<double>(state.iterations());
  state.counters["command_ms"] = command_ms / static_cast<double>(state.iterations());
  state.counters["peak_MB"] = peakMegabytes(session.program.processId());
  state.counters["goal_ms"] = 1000;
}

// Medians of three fresh programs each.
void medianOfThree(benchmark::internal::Benchmark* run)
{
  run->UseManualTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ProgramOpensLargeTree)->Arg(2000)->Arg(10000)->Arg(30000)->Apply(medianOfThree);
BENCHMARK(BM_ProgramOpenGrowsLinearly)->Arg(5000)->Apply(medianOfThree);
BENCHMARK(BM_ProgramReopensLargeTree)->Arg(10000)->Apply(medianOfThree);
BENCHMARK(BM_ProgramEditsLargeTree)->Arg(10000)->Apply(medianOfThree);
BENCHMARK(BM_ProgramWholeUiTree)->Arg(10000)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
