/*
 * Constructing a ConnectedMonitor generates the XML tree, hands it to the fake executor, stores
 * that executor's port in the settings and builds the controllers and the mode in one window. It
 * then clicks the connect button and returns once the tree has a canvas and a subscriber has
 * arrived; a wait that runs out throws instead. EventLoopGaps is separate: it is started before
 * the work to be measured and read afterwards, and it needs a running event loop in its thread.
 */
#pragma once

// The monitor mode in a window as the program shows it, connected to a fake executor that serves
// a large tree, and a meter of the event loop's stalls.
#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

#include "data_controller.h"
#include "fake_executor.h"
#include "monitor/monitor_mode.h"
#include "monitor/zmq_communication_manager.h"
#include "resident_memory.h"
#include "view_controller.h"
#include "widgets/graphics_widget.h"
#include "widgets/split_widget.h"

namespace monitor_bench
{
inline const QString kMain = QStringLiteral("Main");

// One sequence over sequences of 50 actions, `count` nodes in all, uids 1 to `count`.
inline std::string ExecutorTree(int count)
{
  constexpr int kGroup = 50;
  std::string xml = R"(<root BRNCR_format="4" main_tree_to_execute="Main"><BehaviorTree ID="Main">)";
  xml += R"(<Sequence name="top" _uid="1">)";
  int uid = 2;
  while (uid <= count)
  {
    xml += "<Sequence name=\"group_" + std::to_string(uid) + "\" _uid=\"" + std::to_string(uid) + "\">";
    ++uid;
    // The group's own sequence takes one of the 50 uids, leaving 49 actions. For a count of 101,
    // group_2 holds actions 3 to 51 and group_52 holds 53 to 101.
    for (int i = 1; i < kGroup && uid <= count; ++i, ++uid)
    {
      xml += "<AlwaysSuccess name=\"action_" + std::to_string(uid) + "\" _uid=\"" + std::to_string(uid) + "\"/>";
    }
    xml += "</Sequence>";
  }
  return xml + "</Sequence></BehaviorTree></root>";
}

inline void WaitFor(const std::function<bool()>& done, const char* what)
{
  // Turns the event loop while it waits, for up to 60 seconds.
  if (!QTest::qWaitFor(done, 60000))
  {
    throw std::runtime_error(what);
  }
}

struct ConnectedMonitor
{
  // `prepare` runs on the mode before it connects.
  explicit ConnectedMonitor(int nodes, const std::function<void(MonitorMode&)>& prepare = {})
  {
    QSettings settings;
    settings.clear();
    settings.setValue("ZMQConnectionWidget::host", "127.0.0.1");
    settings.setValue("ZMQConnectionWidget::port", QString::number(fake.port()));
    // Set before the click below, so that the executor has its tree when the monitor connects.
    fake.setTreeXml(ExecutorTree(nodes));
    fake.setStatusFrame(std::string());
    window.resize(1600, 800);
    data = new DataController(&window);
    data->init();
    views = new ViewController(data, &window);
    views->init();
    views->updateStyle(true);
    mode = new MonitorMode(data, views, &window);
    if (prepare)
    {
      prepare(*mode);
    }
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(mode->leftPanel());
    layout->addWidget(views->graphicViews(), 1);
    layout->addWidget(mode->rightPanel());
    views->setModeFlags(mode->flags());
    mode->prepareToShow();
    window.show();
    window.findChild<QPushButton*>("buttonConnect")->click();
    WaitFor([&] { return canvas() != nullptr; }, "the executor's tree was not shown");
    // The short timeout returns control to the event loop between tries.
    WaitFor([&] { return fake.waitForSubscribers(1, std::chrono::milliseconds(10)); }, "no subscription came");
  }

  // The mode goes first, while the controllers, owned by the window, still exist. The executor,
  // declared first, is destroyed last.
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

// The longest time the event loop went without turning, measured with a 1 ms timer from
// `start` on.
class EventLoopGaps
{
public:
  EventLoopGaps()
  {
    _ticker.setInterval(1);
    QObject::connect(&_ticker, &QTimer::timeout, [this] {
      // A blocked loop delays the tick: ticks at 1, 2 and 45 ms give a longest gap of 43.
      const qint64 now = _clock.elapsed();
      _longest = std::max(_longest, now - _last);
      _last = now;
    });
  }

  void start()
  {
    _clock.start();
    _last = 0;
    _longest = 0;
    _ticker.start();
  }
  // A stall counts only once a tick follows it, so the loop must turn before this call.
  void stop() { _ticker.stop(); }
  qint64 longestMs() const { return _longest; }

private:
  QTimer _ticker;
  QElapsedTimer _clock;
  qint64 _last = 0;
  qint64 _longest = 0;
};
}  // namespace monitor_bench
