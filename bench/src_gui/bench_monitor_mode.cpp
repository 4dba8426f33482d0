// The monitor mode on a large executor tree: the GUI thread's share of one status map with the
// tree on two canvases, and the event loop's longest stall while a reconnect sends 200 hooks to
// an executor that takes 5 ms per reply.
#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <bt_graphics/bt_graphics_view.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "data_controller.h"
#include "fake_executor.h"
#include "monitor/hooks_manager.h"
#include "monitor/monitor_mode.h"
#include "monitor/zmq_communication_manager.h"
#include "paint_counter.h"
#include "view_controller.h"
#include "widgets/graphics_widget.h"
#include "widgets/split_tab_widget.h"
#include "widgets/split_widget.h"

namespace
{
constexpr int kGroup = 50;
const QString kMain = QStringLiteral("Main");

// One sequence over sequences of actions, `count` nodes in all, uids 1 to `count`.
std::string executorTree(int count)
{
  std::string xml = R"(<root BRNCR_format="4" main_tree_to_execute="Main"><BehaviorTree ID="Main">)";
  xml += R"(<Sequence name="top" _uid="1">)";
  int uid = 2;
  while (uid <= count)
  {
    xml += "<Sequence name=\"group_" + std::to_string(uid) + "\" _uid=\"" + std::to_string(uid) + "\">";
    ++uid;
    for (int i = 1; i < kGroup && uid <= count; ++i, ++uid)
    {
      xml += "<AlwaysSuccess name=\"action_" + std::to_string(uid) + "\" _uid=\"" + std::to_string(uid) + "\"/>";
    }
    xml += "</Sequence>";
  }
  return xml + "</Sequence></BehaviorTree></root>";
}

void waitFor(const std::function<bool()>& done, const char* what)
{
  if (!QTest::qWaitFor(done, 60000))
  {
    throw std::runtime_error(what);
  }
}

// The mode in a window as the program shows it, connected to a fake executor.
struct ConnectedMonitor
{
  explicit ConnectedMonitor(int nodes)
  {
    QSettings settings;
    settings.clear();
    settings.setValue("ZMQConnectionWidget::host", "127.0.0.1");
    settings.setValue("ZMQConnectionWidget::port", QString::number(fake.port()));
    fake.setTreeXml(executorTree(nodes));
    fake.setStatusFrame(std::string());
    window.resize(1600, 800);
    data = new DataController(&window);
    data->init();
    views = new ViewController(data, &window);
    views->init();
    views->updateStyle(true);
    mode = new MonitorMode(data, views, &window);
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(mode->leftPanel());
    layout->addWidget(views->graphicViews(), 1);
    layout->addWidget(mode->rightPanel());
    views->setModeFlags(mode->flags());
    mode->prepareToShow();
    window.show();
    window.findChild<QPushButton*>("buttonConnect")->click();
    waitFor([&] { return canvas() != nullptr; }, "the executor's tree was not shown");
  }

  ~ConnectedMonitor() { delete mode; }

  GraphicsWidget* canvas() const
  {
    const auto canvases = views->splitWidget()->widgetsWithTreeId(mainTree());
    return canvases.isEmpty() ? nullptr : canvases.last();
  }

  TreeID mainTree() const { return {mode->communicationManager()->getConnectionAddress() + "/" + kMain, kMain}; }

  FakeExecutor fake;
  QWidget window;
  DataController* data = nullptr;
  ViewController* views = nullptr;
  MonitorMode* mode = nullptr;
};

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
  // until both canvases show the new frame.
  ZMQCommunicationManager& client = *monitor.mode->communicationManager();
  int round = 0;
  double handling = 0;
  double repaint = 0;
  for (auto _ : state)
  {
    const BT::NodeStatusMap map = statusMap(nodes, ++round);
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
    state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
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

    std::atomic<bool> dropNext{true};
    FakeExecutor& fake = monitor.fake;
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

    // The event loop's gaps, measured with a 1 ms timer, once the reconnected tree is shown.
    const QPointer<GraphicsWidget> before = monitor.canvas();
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    qint64 shownAt = -1;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const qint64 now = clock.elapsed();
      if (shownAt < 0 && before.isNull() && monitor.canvas() != nullptr)
      {
        shownAt = now;
      }
      else if (shownAt >= 0)
      {
        longest = std::max(longest, now - last);
      }
      last = now;
    });
    ticker.start();
    waitFor([&] { return fake.count('I') >= inserted + kHooks; }, "the hooks were not sent again");
    hooks.waitForRequests();
    QCoreApplication::processEvents();
    ticker.stop();
    state.SetIterationTime(static_cast<double>(clock.elapsed() - shownAt) / 1000.0);
    state.counters["longest_gap_ms"] = static_cast<double>(longest);
    state.counters["hooks"] = kHooks;
  }
}
BENCHMARK(BM_ReconnectWith200Hooks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
