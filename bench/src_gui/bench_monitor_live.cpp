// The live monitor on a 10,000-node tree through what a robot's executor does to it: restarts
// with the same tree or another one, a flood of breakpoint notices for a node that waits, and
// 10% of the statuses changing every poll while the transitions are recorded. Figures: the event
// loop's longest stall, resident memory across reconnects, the GUI thread's share of a core with
// the status handling and the canvas's paints per poll, and how long a call posted to the GUI
// thread waits, as an automation command does.
// VANTU_BENCH_LIVE_SECONDS sets how long the load runs (default 10).
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <bt_graphics/bt_graphics_view.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "connected_monitor.h"
#include "monitor/hooks_manager.h"
#include "monitor/monitor_dialogs.h"
#include "monitor/status_pacer.h"
#include "plugins_registry.h"

namespace
{
using monitor_bench::ConnectedMonitor;
using monitor_bench::EventLoopGaps;
using monitor_bench::WaitFor;
using Hook = vantu::Monitor::Hook;

constexpr int kNodes = 10000;

void addBreakpoint(ConnectedMonitor& monitor, std::uint16_t uid)
{
  auto hook = std::make_shared<Hook>(uid);
  hook->mode = Hook::BREAKPOINT;
  monitor.mode->hooksManager()->addHook(hook);
  monitor.mode->hooksManager()->waitForRequests();
  QCoreApplication::processEvents();
}

// The executor restarts three times, with the same tree (another_tree:0) or with another one
// each time (another_tree:1); each time the client reconnects and the mode takes the tree back,
// or reads and lays the new one.
void BM_ReconnectToALargeTree(benchmark::State& state)
{
  const bool another = state.range(0) != 0;
  for (auto _ : state)
  {
    ConnectedMonitor monitor(kNodes);
    FakeExecutor& fake = monitor.fake;
    // A hook, so that each reconnect to the same tree ends with a request to wait for.
    addBreakpoint(monitor, 2);
    std::atomic<bool> dropNext{false};
    fake.setHandler('S', [&](const FakeExecutor::Request& request) {
      return dropNext.exchange(false) ? FakeExecutor::Reply{{"error"}} : fake.defaultReply(request);
    });
    // What the first show left for the event loop.
    QTest::qWait(1000);
    const double before = ResidentMegabytes();
    qint64 longest = 0;
    QElapsedTimer clock;
    clock.start();
    for (int reconnect = 0; reconnect < 3; ++reconnect)
    {
      const std::size_t inserted = fake.count('I');
      const QPointer<GraphicsWidget> shown = monitor.canvas();
      if (another)
      {
        std::string xml = monitor_bench::ExecutorTree(kNodes);
        xml.replace(xml.find("action_3\""), 9, "other_" + std::to_string(reconnect) + "\"");
        fake.setTreeXml(xml);
      }
      EventLoopGaps gaps;
      gaps.start();
      dropNext = true;
      WaitFor(
        [&] {
          return another ? shown.isNull() && monitor.canvas() != nullptr && monitor.mode->communicationManager()->isConnected()
                         : fake.count('I') > inserted;
        },
        "the tree was not shown again");
      monitor.mode->hooksManager()->waitForRequests();
      QTest::qWait(200);
      gaps.stop();
      longest = std::max(longest, gaps.longestMs());
    }
    const double after = ResidentMegabytes();
    state.SetIterationTime(static_cast<double>(clock.elapsed()) / 1000.0 / 3.0);
    state.counters["nodes"] = kNodes;
    state.counters["longest_gap_ms"] = static_cast<double>(longest);
    state.counters["rss_before_MB"] = before;
    state.counters["rss_after_MB"] = after;
    state.counters["rss_ratio"] = after / before;
  }
}
BENCHMARK(BM_ReconnectToALargeTree)->ArgName("another_tree")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// 10,000 notices for the node the executor already waits at, with auto zoom on.
void BM_NoticeFloodForAWaitingNode(benchmark::State& state)
{
  constexpr int kNotices = 10000;
  for (auto _ : state)
  {
    ConnectedMonitor monitor(kNodes);
    FakeExecutor& fake = monitor.fake;
    HooksManager& hooks = *monitor.mode->hooksManager();
    addBreakpoint(monitor, 2);
    addBreakpoint(monitor, 3);
    fake.publish(BreakpointNoticeFrames("2"));
    WaitFor([&] { return hooks.getHook(2, Hook::PRE)->isWaiting; }, "the executor did not stop");
    QTest::qWait(200);

    EventLoopGaps gaps;
    QElapsedTimer clock;
    gaps.start();
    clock.start();
    // The publisher socket goes to this thread for the flood and comes back when it is joined.
    std::atomic<bool> flooded{false};
    std::thread flood([&] {
      for (int i = 0; i < kNotices; ++i)
      {
        fake.publish(BreakpointNoticeFrames("2"));
      }
      flooded = true;
    });
    WaitFor([&] { return flooded.load(); }, "the notices were not sent");
    flood.join();
    // Notices past the sockets' queues are dropped: the next stop is sent until it arrives.
    WaitFor(
      [&] {
        fake.publish(BreakpointNoticeFrames("3"));
        return QTest::qWaitFor([&] { return hooks.getHook(3, Hook::PRE)->isWaiting; }, 50);
      },
      "the executor's next stop did not come");
    QCoreApplication::processEvents();
    gaps.stop();
    state.SetIterationTime(static_cast<double>(clock.elapsed()) / 1000.0);
    state.counters["notices"] = kNotices;
    state.counters["longest_gap_ms"] = static_cast<double>(gaps.longestMs());
  }
}
BENCHMARK(BM_NoticeFloodForAWaitingNode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Answers the save dialog with the benchmark's file.
class BenchDialogs : public MonitorDialogs
{
public:
  explicit BenchDialogs(QString path) : _path(std::move(path)) {}
  bool confirmExit(QWidget*) override { return true; }
  bool editHook(vantu::Monitor::Hook::Ptr, QWidget*) override { return false; }
  void showWarning(QWidget*, const QString&, const QString&) override {}
  QString saveLogFile(QWidget*, const QString&, const QString&) override { return _path; }

private:
  QString _path;
};

// A busy executor: every poll reports all nodes, a tenth of them changed (a different tenth each
// time), and records one transition per change. Its handlers share their state, so that they may
// outlive the object on the fake's thread.
class BusyExecutor
{
public:
  explicit BusyExecutor(FakeExecutor& fake)
  {
    auto run = std::make_shared<Run>();
    fake.setHandler('S', [&fake, run](const FakeExecutor::Request& request) {
      FakeExecutor::Reply reply = fake.defaultReply(request);
      reply.frames.back() = StatusFrame(run->poll());
      return reply;
    });
    fake.setHandler('t', [&fake, run](const FakeExecutor::Request& request) {
      FakeExecutor::Reply reply = fake.defaultReply(request);
      reply.frames.back() = TransitionFrame(std::exchange(run->recorded, {}));
      return reply;
    });
  }

private:
  // Both handlers run on the fake's one thread.
  struct Run
  {
    std::vector<std::pair<std::uint16_t, std::uint8_t>> poll()
    {
      static constexpr std::uint8_t kCycle[] = {1, 2, 12, 1, 3, 13};
      ++polls;
      std::vector<std::pair<std::uint16_t, std::uint8_t>> records;
      records.reserve(kNodes);
      for (int uid = 1; uid <= kNodes; ++uid)
      {
        if (static_cast<std::uint64_t>(uid % 10) == polls % 10)
        {
          statuses[uid] = (statuses[uid] + 1) % std::size(kCycle);
          recorded.emplace_back(polls * 100000 + uid, static_cast<std::uint16_t>(uid), kCycle[statuses[uid]]);
        }
        records.emplace_back(static_cast<std::uint16_t>(uid), kCycle[statuses[uid]]);
      }
      return records;
    }

    std::vector<std::size_t> statuses = std::vector<std::size_t>(kNodes + 1, 0);
    std::vector<std::tuple<std::uint64_t, std::uint16_t, std::uint8_t>> recorded;
    std::uint64_t polls = 0;
  };
};

std::chrono::nanoseconds threadCpuTime()
{
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// How long a call posted to the GUI thread waits for it, as an automation command does: one
// every 20 ms from a thread of its own.
class LoopProbe
{
public:
  LoopProbe()
    : _thread([this] {
      while (!_stop)
      {
        const auto posted = std::chrono::steady_clock::now();
        QMetaObject::invokeMethod(
          qApp,
          [this, posted] {
            const std::lock_guard lock(_mutex);
            _waits.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - posted).count());
          },
          Qt::QueuedConnection);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    })
  {
  }
  ~LoopProbe()
  {
    _stop = true;
    _thread.join();
  }

  std::vector<double> sortedWaits()
  {
    const std::lock_guard lock(_mutex);
    std::vector<double> waits = _waits;
    std::ranges::sort(waits);
    return waits;
  }

private:
  std::atomic<bool> _stop{false};
  std::mutex _mutex;
  std::vector<double> _waits;
  std::thread _thread;
};

// Times the client's hand-overs of status maps (from the queued call to the end of its
// receivers) and the paints of a widget.
class GuiWork : public QObject
{
public:
  GuiWork(ZMQCommunicationManager& client, QWidget& viewport)
  {
    client.installEventFilter(this);
    viewport.installEventFilter(this);
    _client = &client;
    QObject::connect(&client, &ZMQCommunicationManager::statusReady, this, [this] {
      handling += std::chrono::steady_clock::now() - _call_started;
      ++maps;
    });
  }

  std::chrono::nanoseconds handling{0};
  std::chrono::nanoseconds painting{0};
  int maps = 0;
  int paints = 0;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (watched == _client && event->type() == QEvent::MetaCall)
    {
      _call_started = std::chrono::steady_clock::now();
    }
    else if (watched != _client && event->type() == QEvent::Paint && !_painting)
    {
      // Sent again through every filter, the view's own included, to time the whole paint.
      _painting = true;
      const auto started = std::chrono::steady_clock::now();
      QCoreApplication::sendEvent(watched, event);
      painting += std::chrono::steady_clock::now() - started;
      ++paints;
      _painting = false;
      return true;
    }
    return false;
  }

private:
  QObject* _client = nullptr;
  std::chrono::steady_clock::time_point _call_started;
  bool _painting = false;
};

void BM_TenPercentChangingWhileRecording(benchmark::State& state)
{
  static const bool registered = (RegisterPlugins(QDir(PROGRAM_DIR)), true);
  (void)registered;
  const int seconds = qEnvironmentVariableIntValue("VANTU_BENCH_LIVE_SECONDS");
  const int run = seconds > 0 ? seconds : 10;
  for (auto _ : state)
  {
    QTemporaryDir dir;
    ConnectedMonitor monitor(kNodes, [&](MonitorMode& mode) {
      QSettings().setValue("Settings::monitor_current_logger", "FileLogger2");
      mode.setDialogs(std::make_shared<BenchDialogs>(dir.filePath("run.btlog")));
    });
    // As the program shows it while no blackboard is watched.
    monitor.mode->rightPanel()->hide();
    BusyExecutor executor(monitor.fake);
    monitor.window.findChild<QPushButton*>("buttonRecord")->click();
    // What the first show of the tree left for the event loop.
    QTest::qWait(3000);

    ZMQCommunicationManager& client = *monitor.mode->communicationManager();
    GuiWork work(client, *monitor.canvas()->view()->viewport());
    const std::size_t polls = monitor.fake.count('S');
    LoopProbe probe;
    int shown = 0;
    QObject::connect(monitor.mode->findChild<StatusPacer*>(), &StatusPacer::due, [&] { ++shown; });
    QElapsedTimer clock;
    clock.start();
    const auto cpuBefore = threadCpuTime();
    QTest::qWait(run * 1000);
    const double cpu = std::chrono::duration<double>(threadCpuTime() - cpuBefore).count();
    const double wall = static_cast<double>(clock.elapsed()) / 1000.0;
    const double polled = static_cast<double>(monitor.fake.count('S') - polls);
    const std::vector<double> waits = probe.sortedWaits();
    monitor.window.findChild<QPushButton*>("buttonRecord")->click();

    state.SetIterationTime(wall);
    state.counters["gui_core_share"] = cpu / wall;
    state.counters["polls_per_s"] = polled / wall;
    state.counters["gui_cpu_per_poll_ms"] = cpu * 1000.0 / polled;
    state.counters["status_handling_per_map_ms"] =
      work.maps > 0 ? std::chrono::duration<double, std::milli>(work.handling).count() / work.maps : -1;
    state.counters["paint_ms"] =
      work.paints > 0 ? std::chrono::duration<double, std::milli>(work.painting).count() / work.paints : -1;
    state.counters["paints_per_poll"] = work.paints / polled;
    state.counters["shown_per_poll"] = shown / polled;
    state.counters["call_wait_median_ms"] = waits.empty() ? -1 : waits[waits.size() / 2];
    state.counters["call_wait_p95_ms"] = waits.empty() ? -1 : waits[waits.size() * 95 / 100];
  }
}
BENCHMARK(BM_TenPercentChangingWhileRecording)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
}  // namespace
