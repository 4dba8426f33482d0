// The monitor mode on a large executor tree: the GUI thread's share of one status map with the
// tree on two canvases, and the event loop's longest stall while a reconnect sends 200 hooks to
// an executor that takes 5 ms per reply.
#include <QElapsedTimer>
#include <QTest>

#include <benchmark/benchmark.h>
#include <bt_graphics/bt_graphics_view.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "connected_monitor.h"
#include "monitor/hooks_manager.h"
#include "paint_counter.h"
#include "widgets/split_tab_widget.h"

namespace
{
using monitor_bench::ConnectedMonitor;

// Every node changes its status with each map, through running, success, idle after success and
// failure, as a busy executor's would.
BT::NodeStatusMap statusMap(int nodes, int round)
{
  static constexpr BT::NodeStatus kCycle[] = {BT::NodeStatus::RUNNING, BT::NodeStatus::SUCCESS,
                                              BT::NodeStatus::IDLE_FROM_SUCCESS, BT::NodeStatus::FAILURE};
  BT::NodeStatusMap map;
  for (int uid = 1; uid <= nodes; ++uid)
  {
    map[static_cast<std::uint16_t>(uid)] = kCycle[(uid + round) % 4];
  }
  return map;
}

void BM_StatusMapOnTwoCanvases(benchmark::State& state)
{
  const int nodes = static_cast<int>(state.range(0));
  ConnectedMonitor monitor(nodes);
  // The same tree in the second half of a split area.
  SplitWidget& split = *monitor.views->splitWidget();
  emit split.mainTabWidget()->splitRequested(0, 0);
  split.setDuplicatesAllowed(true);
  split.setMainTabWidget(split.tabWidgets().last());
  monitor.views->onTreeShowRequested(monitor.mainTree());
  if (split.widgetsWithTreeId(monitor.mainTree()).size() != 2)
  {
    state.SkipWithError("the second canvas did not open");
    return;
  }
  // The maps come from the benchmark; the executor's own polls would only add empty ones.
  monitor.mode->communicationManager()->disconnect();
  QCoreApplication::processEvents();

  PaintCounter painted;
  for (GraphicsWidget* canvas : split.widgetsWithTreeId(monitor.mainTree()))
  {
    painted.watch(canvas->view()->viewport());
  }

  // The map's own handling (statuses, project, restyle of both canvases), then the event loop
  // until both canvases show the new frame. Before each map the benchmark rests as long as the
  // mode waits after showing one, so that the map is shown as it comes.
  ZMQCommunicationManager& client = *monitor.mode->communicationManager();
  int round = 0;
  double handling = 0;
  double repaint = 0;
  qint64 last = 0;
  for (auto _ : state)
  {
    const BT::NodeStatusMap map = statusMap(nodes, ++round);
    state.PauseTiming();
    QTest::qWait(static_cast<int>(5 * last / 1000000 + 10));
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    emit client.statusReady(map);
    const qint64 handled = clock.nsecsElapsed();
    if (!painted.processUntilPainted(100))
    {
      state.SkipWithError("a canvas was not repainted");
      return;
    }
    handling += static_cast<double>(handled);
    repaint += static_cast<double>(clock.nsecsElapsed() - handled);
    last = clock.nsecsElapsed();
    state.SetIterationTime(static_cast<double>(last) / 1e9);
  }
  state.counters["nodes"] = nodes;
  state.counters["handling_ms"] = handling / 1e6 / static_cast<double>(state.iterations());
  state.counters["repaint_ms"] = repaint / 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StatusMapOnTwoCanvases)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ReconnectWith200Hooks(benchmark::State& state)
{
  constexpr int kHooks = 200;
  constexpr auto kDelay = std::chrono::milliseconds(5);
  for (auto _ : state)
  {
    ConnectedMonitor monitor(kHooks + 20);
    HooksManager& hooks = *monitor.mode->hooksManager();
    for (int uid = 2; uid < 2 + kHooks; ++uid)
    {
      auto hook = std::make_shared<vantu::Monitor::Hook>(static_cast<std::uint16_t>(uid));
      hook->mode = vantu::Monitor::Hook::BREAKPOINT;
      hooks.addHook(hook);
    }
    hooks.waitForRequests();
    QCoreApplication::processEvents();

    FakeExecutor& fake = monitor.fake;
    const std::size_t fetched = fake.count('T');
    std::atomic<bool> dropNext{true};
    fake.setHandler('S', [&](const FakeExecutor::Request& request) {
      return dropNext.exchange(false) ? FakeExecutor::Reply{{"error"}} : fake.defaultReply(request);
    });
    for (const char type : {'A', 'I'})
    {
      fake.setHandler(type, [&fake, kDelay](const FakeExecutor::Request& request) {
        FakeExecutor::Reply reply = fake.defaultReply(request);
        reply.delay = kDelay;
        return reply;
      });
    }
    const std::size_t inserted = fake.count('I');

    // The event loop's gaps, from the moment the reconnected tree is shown.
    monitor_bench::WaitFor([&] { return fake.count('T') > fetched && fake.count('A') > 0; }, "no reconnect came");
    monitor_bench::EventLoopGaps gaps;
    QElapsedTimer clock;
    clock.start();
    gaps.start();
    monitor_bench::WaitFor([&] { return fake.count('I') >= inserted + kHooks; }, "the hooks were not sent again");
    hooks.waitForRequests();
    QCoreApplication::processEvents();
    gaps.stop();
    state.SetIterationTime(static_cast<double>(clock.elapsed()) / 1000.0);
    state.counters["longest_gap_ms"] = static_cast<double>(gaps.longestMs());
    state.counters["hooks"] = kHooks;
  }
}
BENCHMARK(BM_ReconnectWith200Hooks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
