// An executor that reports 10,000 transitions per poll, recorded into a FileLogger2 log with the
// live log open, in the program's main window: how many transitions reach the file, what the
// client holds back meanwhile, and how long an automation request waits for its answer.
// VANTU_BENCH_RECORDING_SECONDS shortens the run (default 60).
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <benchmark/benchmark.h>

#include <marionex/server.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "fake_executor.h"
#include "log_parser.h"
#include "mainwindow.h"
#include "marionex_commands/register_marionex_commands.h"
#include "monitor/log_popup.h"
#include "monitor/monitor_dialogs.h"
#include "monitor/monitor_mode.h"
#include "monitor/zmq_communication_manager.h"
#include "plugins_registry.h"
#include "resident_memory.h"
#include "utils/transitions_model.h"

namespace
{
// Each busy poll hands out this many records and moves `served` on by the same amount, so
// transition numbers run without a gap from poll to poll: 0 to 9999, then 10000 to 19999. That
// lets the run be judged at the end by comparing plain counts.
constexpr std::uint64_t kPerPoll = 10000;
// The uids 1 to 3 are the ones serveTransitions reports on; change both together.
const std::string kTree = R"(<root BRNCR_format="4" main_tree_to_execute="Main"><BehaviorTree ID="Main">)"
                          R"(<Sequence name="top" _uid="1"><AlwaysSuccess name="a" _uid="2"/>)"
                          R"(<AlwaysFailure name="b" _uid="3"/></Sequence></BehaviorTree></root>)";

int runSeconds()
{
  // Gives 0 when the variable is unset or not a number, so these cases and negative values fall
  // back to 60.
  const int seconds = qEnvironmentVariableIntValue("VANTU_BENCH_RECORDING_SECONDS");
  return seconds > 0 ? seconds : 60;
}

// Answers the save dialog with the benchmark's file; keeps quiet otherwise.
class BenchDialogs : public MonitorDialogs
{
public:
  explicit BenchDialogs(QString path) : _path(std::move(path)) {}
  bool confirmExit(QWidget*) override { return true; }
  bool editHook(vantu::Monitor::Hook::Ptr, QWidget*) override { return false; }
  void showWarning(QWidget*, const QString& title, const QString& text) override
  {
    // Collected instead of shown, so that nothing blocks the run; a non-empty list fails the
    // benchmark at its end.
    warnings << title + ": " + text;
  }
  QString saveLogFile(QWidget*, const QString&, const QString&) override { return _path; }

  QStringList warnings;

private:
  QString _path;
};

// A test tool on a thread of its own: asks "get_current_mode" again 20 ms after each answer and
// keeps how long each answer took.
class ModeProbe
{
public:
  explicit ModeProbe(quint16 port)
  {
    _thread.start();
    // Calls invoked through this object run on the probe's thread. The socket is created in such a
    // call, so it belongs to that thread and its signals are handled there, apart from the GUI
    // thread being measured.
    _context.moveToThread(&_thread);
    QMetaObject::invokeMethod(&_context, [this, port] {
      _socket = new QWebSocket;
      QObject::connect(_socket, &QWebSocket::connected, [this] { ask(); });
      QObject::connect(_socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
        const QJsonObject answer = QJsonDocument::fromJson(text.toUtf8()).object();
        if (answer.value("id").toString() != "probe")
        {
          return;
        }
        {
          // Guards only what take() reads from the benchmark's thread; the socket and the clock
          // stay on the probe's own thread.
          const std::lock_guard lock(_mutex);
          _latencies.push_back(static_cast<double>(_clock.nsecsElapsed()) / 1e6);
          _right &= answer.value("result").toObject().value("mode").toString() == "Monitor";
        }
        // The next request leaves only after an answer, so at most one is under way and a single
        // clock is enough. With the socket as context, deleting it also cancels a pending timer.
        QTimer::singleShot(20, _socket, [this] { ask(); });
      });
      _socket->open(QUrl(QString("ws://127.0.0.1:%1/").arg(port)));
    });
  }

  ~ModeProbe()
  {
    // The socket has to be deleted on the thread it lives on, while that thread's event loop still
    // runs; the blocking call makes sure this is done before quit().
    QMetaObject::invokeMethod(&_context, [this] { delete _socket; }, Qt::BlockingQueuedConnection);
    _thread.quit();
    _thread.wait();
  }

  // The answer times since the last call, and whether each named the monitor.
  std::vector<double> take(bool& right)
  {
    const std::lock_guard lock(_mutex);
    // Covers the probe's whole life, since it is not reset along with the list, and is also true
    // when no answer came. Callers must check for an empty list themselves.
    right = _right;
    return std::exchange(_latencies, {});
  }

private:
  void ask()
  {
    _clock.start();
    const QJsonObject message{{"type", "command"}, {"id", "probe"}, {"command", "get_current_mode"}, {"params", QJsonObject()}};
    _socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
  }

  QThread _thread;
  QObject _context;
  QWebSocket* _socket = nullptr;
  QElapsedTimer _clock;
  std::mutex _mutex;
  std::vector<double> _latencies;
  bool _right = true;
};

// Each poll hands out the next `kPerPoll` transitions of nodes 1 to 3, one microsecond apart,
// until `running` is cleared.
void serveTransitions(FakeExecutor& fake, std::atomic<bool>& running, std::atomic<std::uint64_t>& served)
{
  fake.setHandler('t', [&fake, &running, &served](const FakeExecutor::Request& request) {
    FakeExecutor::Reply reply = fake.defaultReply(request);
    if (!running)
    {
      return reply;
    }
    std::vector<std::tuple<std::uint64_t, std::uint16_t, std::uint8_t>> records;
    records.reserve(kPerPoll);
    // fetch_add returns the count before the addition, so the first poll starts at 0 and the
    // second at 10000.
    const std::uint64_t first = served.fetch_add(kPerPoll);
    for (std::uint64_t i = first; i < first + kPerPoll; ++i)
    {
      // The number serves as the timestamp, while uid and status cycle together through 1, 2, 3:
      // record 10000 has 10000 % 3 = 1, so uid 2 and status 2.
      records.emplace_back(i, static_cast<std::uint16_t>(1 + i % 3), static_cast<std::uint8_t>(1 + i % 3));
    }
    // Only the last frame is replaced; the others stay as the default reply built them.
    reply.frames.back() = TransitionFrame(records);
    return reply;
  });
}

void BM_RecordTenThousandPerPoll(benchmark::State& state)
{
  // A static initializer, so the plugins are registered once per process even if the benchmark
  // function is entered again.
  static const bool registered = (RegisterPlugins(QDir(PROGRAM_DIR)), true);
  (void)registered;
  const int seconds = runSeconds();
  for (auto _ : state)
  {
    QTemporaryDir dir;
    const QString path = dir.filePath("run.btlog");
    FakeExecutor fake;
    fake.setTreeXml(kTree);
    fake.setStatusFrame(std::string());
    fake.setReferenceTime("1000000");
    std::atomic<bool> running{true};
    std::atomic<std::uint64_t> served{0};
    serveTransitions(fake, running, served);
    QSettings settings;
    // Empties the application's stored settings, so that values left by an earlier run cannot
    // influence this one.
    settings.clear();
    settings.setValue("ZMQConnectionWidget::host", "127.0.0.1");
    settings.setValue("ZMQConnectionWidget::port", QString::number(fake.port()));
    settings.setValue("Settings::monitor_current_logger", "FileLogger2");

    auto window = std::make_unique<MainWindow>();
    window->resize(1600, 800);
    window->show();
    window->switchMode("Monitor");
    auto* mode = window->findChild<MonitorMode*>();
    auto dialogs = std::make_shared<BenchDialogs>(path);
    mode->setDialogs(dialogs);
    // Declared after the window its commands refer to, and before the probe, so that on leaving
    // the scope the probe goes first, then the server, then the window.
    marionex::Server server;
    const quint16 port = static_cast<quint16>(FakeExecutor::unusedPort());
    if (!server.start(port))
    {
      state.SkipWithError("the automation server did not start");
      return;
    }
    vantu2::registerMarionexCommands(server, *window);

    window->findChild<QPushButton*>("buttonConnect")->click();
    auto* show = window->findChild<QPushButton*>("buttonLog");
    auto* record = window->findChild<QPushButton*>("buttonRecord");
    if (!QTest::qWaitFor([&] { return record->isEnabled(); }, 20000))
    {
      state.SkipWithError("the executor's tree was not shown");
      return;
    }
    // Taken with the tree shown but before the probe, the live log and the recording start, so the
    // reported growth includes all three.
    const double residentBefore = ResidentMegabytes();
    ModeProbe probe(port);
    show->click();
    record->click();

    // The run, sampled once a second.
    ZMQCommunicationManager& client = *mode->communicationManager();
    std::size_t mostQueued = 0;
    double mostResident = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000)
    {
      // Runs the GUI event loop, in which the window works and the automation requests are
      // answered. The last wait may overrun the limit, hence the measured time is reported, not
      // the requested one.
      QTest::qWait(1000);
      mostQueued = std::max(mostQueued, client.queuedTransitions());
      mostResident = std::max(mostResident, ResidentMegabytes());
    }
    const double elapsed = static_cast<double>(clock.elapsed()) / 1000.0;

    // The executor goes quiet; once the client has handed over all it holds, the log closes.
    running = false;
    const std::size_t polls = fake.count('t');
    // A poll being answered while `running` was cleared may still carry a full batch, and the
    // queue can read empty before it arrives. Waiting for two further polls as well covers that.
    if (!QTest::qWaitFor([&] { return fake.count('t') >= polls + 2 && client.queuedTransitions() == 0; }, 60000))
    {
      state.SkipWithError("the client did not hand out every transition");
      return;
    }
    QCoreApplication::processEvents();
    // Read before the second click on the log button closes the popup. Without a popup the -1
    // turns into a huge unsigned value in the comparison below, so the run fails.
    const int listed = mode->logPopup() != nullptr ? mode->logPopup()->model()->rowCount() : -1;
    // The second click ends the recording, which must happen before the file is parsed.
    record->click();
    show->click();
    bool rightMode = true;
    std::vector<double> latencies = probe.take(rightMode);

    LogParser* parser = PluginRegistry<LogParser>::instance().get("Tessaly").get();
    if (parser == nullptr || !parser->parse(path))
    {
      state.SkipWithError("the log did not read back");
      return;
    }
    const std::size_t inFile = parser->getLogInfo()->transitions.size();
    parser->clear();
    std::ranges::sort(latencies);
    const double slowest = latencies.empty() ? -1 : latencies.back();
    // Only the sampled run counts as time; setup, draining and reading back stay outside.
    state.SetIterationTime(elapsed);
    state.counters["seconds"] = elapsed;
    state.counters["served"] = static_cast<double>(served);
    state.counters["in_file"] = static_cast<double>(inFile);
    state.counters["in_live_log"] = listed;
    state.counters["most_queued"] = static_cast<double>(mostQueued);
    state.counters["rss_growth_MB"] = mostResident - residentBefore;
    state.counters["requests"] = static_cast<double>(latencies.size());
    // On the sorted list, 200 answers give index 198; with 100 or fewer this is the last element,
    // the same as the maximum.
    state.counters["answer_p99_ms"] = latencies.empty() ? -1 : latencies[latencies.size() * 99 / 100];
    state.counters["answer_max_ms"] = slowest;
    // Also when the run fails, which hides the counters.
    for (const auto& [name, counter] : state.counters)
    {
      std::fprintf(stderr, "%s=%.1f ", name.c_str(), counter.value);
    }
    std::fprintf(stderr, "\n");
    // Both the file and the live log must match exactly, so a missing transition fails the run as
    // much as a duplicate does.
    if (inFile != served || static_cast<std::size_t>(listed) != served)
    {
      state.SkipWithError("transitions were lost or written twice");
    }
    else if (!rightMode || slowest > 200 || latencies.empty())
    {
      // Also reached when an answer named another mode or when no answer came at all.
      state.SkipWithError("an automation request waited longer than 200 ms");
    }
    else if (!dialogs->warnings.isEmpty())
    {
      state.SkipWithError(dialogs->warnings.join('\n').toStdString().c_str());
    }
  }
}
BENCHMARK(BM_RecordTenThousandPerPoll)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
