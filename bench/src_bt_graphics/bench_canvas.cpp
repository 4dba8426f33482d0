// Canvas of a large tree: building and clearing it, repainting the view at two zoom levels and
// whole, zooming it to fit with the repaint that follows, and selecting many nodes through the
// scene's helpers. Nodes hold a stand-in widget, or wait for theirs with the room it will take,
// as the nodes of a large tree that nobody has looked at yet (10,000 and 30,000 of them).
#include "bt_graphics/bt_connection_item.h"
#include "bt_graphics/bt_graphics_scene.h"
#include "bt_graphics/bt_graphics_view.h"
#include "bt_graphics/bt_node_item.h"
#include "bt_graphics/bt_node_style.h"
#include "bt_graphics/bt_scene_batch_guard.h"
#include "gui_bench_main.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace BtGraphics;

namespace
{

constexpr int Columns = 60;
constexpr double ColumnStep = 140;
constexpr double RowStep = 100;

// The lightest stand-in: one framed label.
QWidget* labelWidget(NodeId id)
{
  auto* label = new QLabel(QStringLiteral("Action %1").arg(id));
  label->setFrameShape(QFrame::Box);
  return label;
}

// Closer to a real node widget: a title and two port rows with editors.
QWidget* formWidget(NodeId id)
{
  auto* frame = new QFrame;
  frame->setFrameShape(QFrame::Box);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(2, 2, 2, 2);
  column->addWidget(new QLabel(QStringLiteral("Action %1").arg(id)));
  auto* ports = new QFormLayout;
  ports->addRow("goal", new QLineEdit("{target}"));
  ports->addRow("timeout", new QLineEdit("500"));
  column->addLayout(ports);
  return frame;
}

enum class Placeholder
{
  Label = 0,
  Form = 1,
  // No widget yet: the room of a form.
  Waiting = 2
};

BtNodeItem* makeNode(BtGraphicsScene& scene, NodeId id, QPointF pos, bool input, Placeholder kind)
{
  auto* node = new BtNodeItem(id);
  node->setStyle(defaultNodeStyle());
  node->setHasInputPort(input);
  node->setHasOutputPort(true);
  if (kind == Placeholder::Waiting)
  {
    node->setContentSize({120, 90});
    node->recomputeGeometry();
  }
  else
  {
    node->setEmbeddedWidget(kind == Placeholder::Label ? labelWidget(id) : formWidget(id));
  }
  node->setPos(pos);
  scene.addItem(node);
  return node;
}

void connect(BtGraphicsScene& scene, BtNodeItem* parent, BtNodeItem* child)
{
  auto* edge = new BtConnectionItem({parent->nodeId(), child->nodeId()}, parent, child);
  edge->setStyle(defaultConnectionStyle());
  scene.addItem(edge);
  parent->addConnection(edge);
  child->addConnection(edge);
}

// A root above a row of Columns children, each the top of a vertical chain: a dense tree
// that fills the view at any zoom. Node i sits in column (i - 1) % Columns.
void buildTree(BtGraphicsScene& scene, int nodeCount, Placeholder kind = Placeholder::Label)
{
  const double rowStep = kind == Placeholder::Label ? RowStep : 2 * RowStep;
  BtSceneBatchGuard guard(&scene);
  std::vector<BtNodeItem*> nodes;
  nodes.reserve(static_cast<std::size_t>(nodeCount));
  nodes.push_back(makeNode(scene, 0, {Columns * ColumnStep / 2, 0}, false, kind));
  for (int i = 1; i < nodeCount; ++i)
  {
    const int column = (i - 1) % Columns;
    const int row = 1 + (i - 1) / Columns;
    BtNodeItem* node = makeNode(scene, static_cast<NodeId>(i), {column * ColumnStep, row * rowStep}, true, kind);
    BtNodeItem* parent = row == 1 ? nodes.front() : nodes[static_cast<std::size_t>(i - Columns)];
    connect(scene, parent, node);
    nodes.push_back(node);
  }
}

void BM_BuildScene(benchmark::State& state)
{
  const auto nodeCount = static_cast<int>(state.range(0));
  const auto kind = static_cast<Placeholder>(state.range(1));
  for (auto _ : state)
  {
    auto scene = std::make_unique<BtGraphicsScene>();
    buildTree(*scene, nodeCount, kind);
    benchmark::DoNotOptimize(scene->items().size());
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
  state.counters["nodes"] = nodeCount;
  state.counters["edges"] = nodeCount - 1;
}
// Arguments: nodes, placeholder kind (0 label, 1 form, 2 waiting for its widget).
BENCHMARK(BM_BuildScene)
  ->Args({3000, 0})
  ->Args({3000, 1})
  ->Args({10000, 2})
  ->Args({30000, 2})
  ->Unit(benchmark::kMillisecond)
  ->Iterations(3);

// Clearing a canvas, as reloading a tree or undoing an edit does before the rebuild.
void BM_ClearScene(benchmark::State& state)
{
  const auto nodeCount = static_cast<int>(state.range(0));
  const auto kind = static_cast<Placeholder>(state.range(1));
  for (auto _ : state)
  {
    state.PauseTiming();
    auto scene = std::make_unique<BtGraphicsScene>();
    buildTree(*scene, nodeCount, kind);
    // A canvas the user has seen: its widgets have no events waiting any more.
    QCoreApplication::processEvents();
    state.ResumeTiming();
    scene->clearScene();
    benchmark::DoNotOptimize(scene->items().size());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ClearScene)
  ->Args({1000, 0})
  ->Args({3000, 0})
  ->Args({10000, 2})
  ->Args({30000, 2})
  ->Unit(benchmark::kMillisecond)
  ->Iterations(3);

struct ShownCanvas
{
  ShownCanvas(Placeholder kind, int nodeCount)
    : kind(kind)
    , nodeCount(nodeCount)
  {
    buildTree(scene, nodeCount, kind);
    view.resize(1280, 800);
    view.show();
    QApplication::processEvents();
  }

  Placeholder kind;
  int nodeCount;
  BtGraphicsScene scene;
  BtGraphicsView view{&scene};
};

ShownCanvas& shownCanvas(Placeholder kind, int nodeCount = 3000)
{
  // One shown canvas at a time keeps the memory of the run small. It goes before the application
  // does: a widget destroyed after it crashes the exit.
  static std::unique_ptr<ShownCanvas> canvas;
  if (!canvas)
  {
    ReleaseAfterBenchmarks([] { canvas.reset(); });
  }
  if (!canvas || canvas->kind != kind || canvas->nodeCount != nodeCount)
  {
    canvas.reset();
    canvas = std::make_unique<ShownCanvas>(kind, nodeCount);
  }
  return *canvas;
}

void BM_Repaint(benchmark::State& state)
{
  ShownCanvas& canvas = shownCanvas(static_cast<Placeholder>(state.range(1)));
  const double scale = static_cast<double>(state.range(0)) / 100.0;
  canvas.view.setupScale(scale);
  canvas.view.centerOn(canvas.scene.itemsBoundingRect().center());
  // The first paint at a new scale fills the item caches; a repaint is what the user waits for
  // while scrolling and hovering.
  canvas.view.viewport()->repaint();
  for (auto _ : state)
  {
    canvas.view.resetCachedContent();
    canvas.view.viewport()->repaint();
  }
  const QRectF visible = canvas.view.mapToScene(canvas.view.viewport()->rect()).boundingRect();
  state.counters["scale"] = canvas.view.getScale();
  state.counters["visible_items"] = static_cast<double>(canvas.scene.items(visible).size());
}
// Arguments: scale in percent, placeholder kind (0 label, 1 form).
BENCHMARK(BM_Repaint)->Args({100, 0})->Args({30, 0})->Args({100, 1})->Args({30, 1})->Unit(benchmark::kMillisecond);

// The whole tree in the view, as zoom to fit shows it: every node and edge in its overview form.
void BM_RepaintWhole(benchmark::State& state)
{
  ShownCanvas& canvas = shownCanvas(Placeholder::Waiting, static_cast<int>(state.range(0)));
  const QRectF whole = canvas.scene.itemsBoundingRect();
  canvas.view.setSceneRect(whole);
  canvas.view.fitInView(whole, Qt::KeepAspectRatio);
  canvas.view.viewport()->repaint();
  for (auto _ : state)
  {
    canvas.view.resetCachedContent();
    canvas.view.viewport()->repaint();
  }
  state.counters["scale"] = canvas.view.getScale();
  state.counters["goal_ms"] = 50;
}
BENCHMARK(BM_RepaintWhole)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

// Zoom to fit as the user waits for it: measuring the tree, fitting it into the view from a
// readable scale, and the repaint that follows.
void BM_ZoomToFitWithRepaint(benchmark::State& state)
{
  ShownCanvas& canvas = shownCanvas(Placeholder::Waiting, static_cast<int>(state.range(0)));
  for (auto _ : state)
  {
    state.PauseTiming();
    canvas.view.setupScale(1.0);
    canvas.view.viewport()->repaint();
    state.ResumeTiming();
    const QRectF whole = canvas.scene.treeBoundingRect();
    canvas.view.setSceneRect(whole);
    canvas.view.fitInView(whole, Qt::KeepAspectRatio);
    canvas.view.viewport()->repaint();
  }
  state.counters["scale"] = canvas.view.getScale();
  state.counters["goal_ms"] = 50;
}
BENCHMARK(BM_ZoomToFitWithRepaint)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

void BM_SelectNodes(benchmark::State& state)
{
  const auto nodeCount = static_cast<int>(state.range(0));
  const auto selectCount = static_cast<int>(state.range(1));
  BtGraphicsScene scene;
  buildTree(scene, nodeCount);
  const int stride = nodeCount / selectCount;
  for (auto _ : state)
  {
    scene.clearSelection();
    for (int i = 0; i < selectCount; ++i)
    {
      scene.selectNode(static_cast<NodeId>(1 + i * stride), true);
    }
    benchmark::DoNotOptimize(scene.selectedNodeIds().size());
  }
  state.counters["selected"] = static_cast<double>(scene.selectedNodeIds().size());
}
BENCHMARK(BM_SelectNodes)
  ->Args({3000, 250})
  ->Args({3000, 1000})
  ->Args({12000, 1000})
  ->Args({12000, 4000})
  ->Unit(benchmark::kMillisecond);

} // namespace
