#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsScene>
#include <QSettings>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <vantu2/node_instance.h>

#include "data_controller.h"
#include "stylesheet.h"
#include "utils/node_style.h"
#include "view_controller.h"
#include "widgets/node_widget.h"

// Node widgets as a large canvas holds them: four ports each, embedded in a scene. Reports the
// time per 1,000 widgets to build and to restyle after a theme switch (the node widgets' part
// alone, and the whole switch as the view controller runs it), the heap per widget, and the heap
// growth over repeated theme switches (which should stay flat).
namespace
{
using Clock = std::chrono::steady_clock;

std::size_t heapInUse()
{
  return mallinfo2().uordblks;
}

vantu::NodeModel::Ptr sampleModel(int variant)
{
  auto model = std::make_shared<vantu::NodeModel>();
  model->name = "Action" + std::to_string(variant % 20);
  model->type = variant % 3 == 0 ? BT::NodeType::CONDITION : BT::NodeType::ACTION;
  model->ports = {{"goal", BT::PortDirection::INPUT, "{goal}", "std::string", "where to go"},
                  {"speed", BT::PortDirection::INPUT, "1.0", "double", "metres per second"},
                  {"retries", BT::PortDirection::INPUT, "3", "int", ""},
                  {"result", BT::PortDirection::OUTPUT, "{result}", "", ""}};
  return model;
}

vantu::NodeInstance::Ptr sampleNode(int index)
{
  auto node = std::make_shared<vantu::NodeInstance>(sampleModel(index));
  node->instance_name = "node_" + std::to_string(index);
  node->port_values = {"{goal_" + std::to_string(index % 50) + "}", "0.5", index % 7 == 0 ? "many" : "3", "{out}"};
  return node;
}

// The view controller's part of a theme switch: rebuild the sheet, then tell every widget.
void applyTheme(const QString& theme, const std::vector<NodeWidget*>& widgets)
{
  const QString json = ThemeJsonText(theme, QStringLiteral(":/resources"));
  QSettings().setValue(QStringLiteral("Settings::node_editor_theme"), theme);
  TreeNodeStyle::Global().loadJSON(json);
  NodeWidget::SetThemeStylesheet(theme, json);
  for (NodeWidget* widget : widgets)
  {
    widget->onStyleUpdated();
  }
}

struct Canvas
{
  QGraphicsScene scene;
  std::vector<NodeWidget*> widgets;
  bool embedded = false;

  ~Canvas()
  {
    if (!embedded)
    {
      qDeleteAll(widgets);
    }
  }

  // As a canvas makes the widgets of the nodes that come into sight: a few per event-loop turn,
  // the turn's events run between them.
  void build(int count)
  {
    constexpr int kWidgetsPerTurn = 20;
    for (int first = 0; first < count; first += kWidgetsPerTurn)
    {
      // One read of the display settings for the turn's widgets, as a canvas makes them.
      const NodeWidget::SettingsBatch settings;
      for (int i = first; i < std::min(count, first + kWidgetsPerTurn); ++i)
      {
        widgets.push_back(new NodeWidget(sampleNode(i)));
      }
      QCoreApplication::processEvents();
    }
  }
  void embed()
  {
    embedded = true;
    for (NodeWidget* widget : widgets)
    {
      scene.addWidget(widget);
    }
  }
};

void BM_BuildNodeWidgets(benchmark::State& state)
{
  const int count = static_cast<int>(state.range(0));
  applyTheme(QStringLiteral("dark"), {});
  double seconds = 0;
  double bytes = 0;
  for (auto _ : state)
  {
    auto canvas = std::make_unique<Canvas>();
    const std::size_t heap_before = heapInUse();
    const auto start = Clock::now();
    canvas->build(count);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    bytes += static_cast<double>(heapInUse() - heap_before);
    state.PauseTiming();
    canvas.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["s_per_1000"] = seconds / runs * 1000.0 / count;
  state.counters["bytes_per_widget"] = bytes / runs / count;
}

// Switches between the light and the dark theme once per iteration, events processed, and
// reports the time per 1,000 of `count` widgets.
template <typename SwitchTheme>
void timeThemeSwitches(benchmark::State& state, int count, SwitchTheme switchTheme)
{
  bool light = false;
  double seconds = 0;
  for (auto _ : state)
  {
    light = !light;
    const auto start = Clock::now();
    switchTheme(light ? QStringLiteral("light") : QStringLiteral("dark"));
    QCoreApplication::processEvents();
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["s_per_1000"] = seconds / static_cast<double>(state.iterations()) * 1000.0 / count;
}

void BM_RestyleNodeWidgets(benchmark::State& state)
{
  const int count = static_cast<int>(state.range(0));
  applyTheme(QStringLiteral("dark"), {});
  Canvas canvas;
  canvas.build(count);
  canvas.embed();
  QCoreApplication::processEvents();

  timeThemeSwitches(state, count, [&](const QString& theme) { applyTheme(theme, canvas.widgets); });
}

// The whole switch as the program runs it: the view controller applies the theme, and every node
// widget hears of it.
void BM_ThemeSwitchThroughViewController(benchmark::State& state)
{
  const int count = static_cast<int>(state.range(0));
  DataController data(nullptr);
  ViewController views(&data, nullptr);
  QSettings().setValue(QStringLiteral("Settings::node_editor_theme"), QStringLiteral("dark"));
  views.updateStyle(true);
  Canvas canvas;
  canvas.build(count);
  canvas.embed();
  for (NodeWidget* widget : canvas.widgets)
  {
    QObject::connect(&views, &ViewController::styleUpdated, widget, &NodeWidget::onStyleUpdated);
  }
  QCoreApplication::processEvents();

  timeThemeSwitches(state, count, [&](const QString& theme) {
    QSettings().setValue(QStringLiteral("Settings::node_editor_theme"), theme);
    views.updateStyle(true);
  });
}

// Heap growth per widget from the end of the first round of themes to the twentieth switch:
// the first use of each theme fills Qt's caches once.
void BM_ThemeSwitchMemory(benchmark::State& state)
{
  const int count = static_cast<int>(state.range(0));
  const QString themes[] = {QStringLiteral("light"), QStringLiteral("darker"), QStringLiteral("dark")};
  for (auto _ : state)
  {
    applyTheme(themes[2], {});
    Canvas canvas;
    canvas.build(count);
    canvas.embed();
    std::size_t heap_after_round = 0;
    for (int i = 0; i < 20; ++i)
    {
      applyTheme(themes[i % 3], canvas.widgets);
      QCoreApplication::processEvents();
      if (i == 2)
      {
        heap_after_round = heapInUse();
      }
    }
    state.counters["growth_bytes_per_widget"] =
        (static_cast<double>(heapInUse()) - static_cast<double>(heap_after_round)) / count;
  }
}

BENCHMARK(BM_BuildNodeWidgets)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RestyleNodeWidgets)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_ThemeSwitchThroughViewController)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_ThemeSwitchMemory)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace
