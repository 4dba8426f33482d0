// The real program with a large tree, driven over its automation port as a test tool drives it:
// the time to open the tree until the program is idle again and the peak memory of that run,
// the removal of 100 nodes, and the whole-UI widget tree of the automation library (every window
// with its shown widgets and their properties).
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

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

// A fresh program serving on a free port, with a client connected.
struct Session
{
  Session()
  {
    const quint16 port = program.startServing();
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

  RunningProgram program;
  AutomationClient client;
};

QString benchTree(int count)
{
  static QTemporaryDir folder;
  return writeTree(folder.filePath(QString("large_%1.xml").arg(count)), count);
}

void BM_ProgramOpensLargeTree(benchmark::State& state)
{
  const QString tree = benchTree(static_cast<int>(state.range(0)));
  double peak = 0;
  for (auto _ : state)
  {
    Session session;
    QElapsedTimer timer;
    timer.start();
    session.open(tree);
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    peak = peakMegabytes(session.program.processId());
  }
  state.counters["peak_MB"] = peak;
}

void BM_ProgramDeletes100Nodes(benchmark::State& state)
{
  const QString tree = benchTree(2000);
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
    // Actions from across the tree.
    for (int i = 0; i < 100; ++i)
    {
      const QJsonValue node = actions.at(i * actions.size() / 100);
      session.call("perform_edit", {{"action", "select_node"}, {"id", node["id"]}, {"keep_selection", true}});
    }
    QElapsedTimer timer;
    timer.start();
    const QJsonObject deleted = session.call("perform_edit", {{"action", "delete_selection"}});
    state.counters["command_ms"] = session.last_command_ms;
    session.call("get_current_mode");
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    if (deleted.value("deleted_nodes").toInt() != 100)
    {
      state.SkipWithError("not 100 nodes deleted");
    }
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
  const QString tree = benchTree(2000);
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
}

BENCHMARK(BM_ProgramOpensLargeTree)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(4000)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramDeletes100Nodes)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramWholeUiTree)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
