// Loading a large tree into a graph model with its items, plain and styled as the program shows
// it (the node widgets wait until the nodes are seen), writing it back, removing nodes from it,
// making all its node widgets and describing them to an automation client.
#include "behaviortreegraphmodel.h"
#include "bench_tree.h"
#include "data_controller.h"
#include "view_controller.h"
#include "widgets/node_widget.h"

#include <bt_graphics/bt_graphics_scene.h>
#include <marionex/introspector.h>

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

const TreeID kTree{"/bench/large.xml", "Large"};

// A breadth-first tree of sequences with five children each (the second and fourth sequences
// while there is room), every sequence keeping at least one child, `count` nodes in all.
vantu::TreeInstance::Ptr makeLargeTree(const DataController& data, std::size_t count)
{
  BenchTree tree(data, kTree.treeName);
  const auto sequence = data.findModel(QString("Sequence")).value();
  const auto action = data.findModel(QString("AlwaysSuccess")).value();
  std::deque<vantu::NodeInstance::Ptr> open{tree.add(sequence, nullptr)};
  while (!open.empty())
  {
    const auto parent = open.front();
    open.pop_front();
    for (int i = 0; i < 5; ++i)
    {
      // One node stays reserved for the first child of every sequence still waiting.
      const std::size_t reserved = open.size();
      if (i > 0 && tree.size() + reserved >= count)
      {
        break;
      }
      const bool branch = (i == 1 || i == 3) && tree.size() + reserved + 2 <= count;
      const auto node = tree.add(branch ? sequence : action, parent);
      if (branch)
      {
        open.push_back(node);
      }
    }
  }
  return tree.finish();
}

// A sequence of sequences of 49 actions with three ports each, `count` nodes in all.
vantu::TreeInstance::Ptr makeThreePortTree(DataController& data, std::size_t count)
{
  auto move = std::make_shared<vantu::NodeModel>();
  move->name = "MoveTo";
  move->type = BT::NodeType::ACTION;
  move->ports = {{"goal", BT::PortDirection::INPUT, "", "std::string", "where to go"},
                 {"speed", BT::PortDirection::INPUT, "1.0", "double", "metres per second"},
                 {"result", BT::PortDirection::OUTPUT, "", "", "the outcome"}};
  data.addModel(move);
  BenchTree tree(data, kTree.treeName);
  const auto sequence = data.findModel(QString("Sequence")).value();
  const auto top = tree.add(sequence, nullptr);
  while (tree.size() < count)
  {
    const auto group = tree.add(sequence, top);
    for (std::size_t i = 0; i < 49 && tree.size() < count; ++i)
    {
      const auto action = tree.add(move, group);
      const std::size_t n = tree.size();
      action->port_values = {"{goal_" + std::to_string(n % 50) + "}", std::to_string(n % 7) + ".5",
                             "{out_" + std::to_string(n) + "}"};
    }
  }
  return tree.finish();
}

enum class Shape
{
  Sequences,
  ThreePortActions
};

struct Fixture
{
  // `styled`: with the node theme, as the program shows a tree.
  explicit Fixture(std::size_t count, bool styled = false, Shape shape = Shape::Sequences)
  {
    data.init();
    views.setModeFlags(UndoRedo | CopyPaste | DropNode | ContextMenuNode | ModifyTreeId);
    data.insertTree(kTree, shape == Shape::Sequences ? makeLargeTree(data, count) : makeThreePortTree(data, count));
    if (styled)
    {
      views.updateStyle(true);
    }
  }

  // Takes a loaded canvas away, as closing its tab does.
  void unload(std::unique_ptr<BehaviorTreeInstanceGraphModel>& model)
  {
    model.reset();
    scene.clearScene();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::unique_ptr<BehaviorTreeInstanceGraphModel> load()
  {
    scene.clearScene();
    auto model = std::make_unique<BehaviorTreeInstanceGraphModel>(&data.instance(), &views);
    model->setScene(&scene);
    const auto loaded = model->initializeTree(kTree);
    if (!loaded || !model->isTreeStateValid())
    {
      throw std::runtime_error("bench tree did not load");
    }
    return model;
  }

  DataController data{nullptr};
  ViewController views{&data, nullptr};
  BtGraphics::BtGraphicsScene scene;
};

void timeLoads(benchmark::State& state, Fixture& fixture)
{
  for (auto _ : state)
  {
    auto model = fixture.load();
    // The load is done once the event loop has run the widgets' deferred layout and sizing.
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(model.get());
    state.PauseTiming();
    fixture.unload(model);
    state.ResumeTiming();
  }
}

// Second argument 1: styled as the program shows the tree.
void BM_LoadTree(benchmark::State& state)
{
  Fixture fixture(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  timeLoads(state, fixture);
}

// Second argument 1: with the caches cold, as the program writes back 100 ms after a burst of
// edits; without that, a small tree stays in the cache between runs and a large one does not.
void BM_WriteBack(benchmark::State& state)
{
  Fixture fixture(static_cast<std::size_t>(state.range(0)));
  auto model = fixture.load();
  model->setTreeSyncEnabled(true);
  const auto tree = fixture.data.findTree(kTree, true);
  std::vector<char> other_work(state.range(1) != 0 ? std::size_t{64} << 20 : 0);
  for (auto _ : state)
  {
    if (!other_work.empty())
    {
      state.PauseTiming();
      for (std::size_t i = 0; i < other_work.size(); i += 64)
      {
        ++other_work[i];
      }
      benchmark::DoNotOptimize(other_work.data());
      state.ResumeTiming();
    }
    model->updateTree();
    benchmark::DoNotOptimize(tree->nodes.data());
  }
  if (tree->nodes.size() != static_cast<std::size_t>(state.range(0)) || !model->isTreeStateValid())
  {
    state.SkipWithError("write-back lost nodes");
  }
}

// A tree of actions with three ports, styled as the program shows it.
void BM_LoadThreePortTree(benchmark::State& state)
{
  Fixture fixture(static_cast<std::size_t>(state.range(0)), true, Shape::ThreePortActions);
  timeLoads(state, fixture);
  state.SetComplexityN(state.range(0));
}

// 100 actions from across a tree, removed at once as a selection is.
void BM_Delete100Nodes(benchmark::State& state)
{
  Fixture fixture(static_cast<std::size_t>(state.range(0)), true, Shape::ThreePortActions);
  for (auto _ : state)
  {
    state.PauseTiming();
    auto model = fixture.load();
    model->setTreeSyncEnabled(true);
    QCoreApplication::processEvents();
    std::vector<BtGraphics::NodeId> actions;
    for (const auto id : model->thisTreeNodeIds())
    {
      if (model->getNodeInfo(id)->model()->name == "MoveTo")
      {
        actions.push_back(id);
      }
    }
    std::vector<BtGraphics::NodeId> doomed;
    for (std::size_t i = 0; i < 100; ++i)
    {
      doomed.push_back(actions[i * actions.size() / 100]);
    }
    state.ResumeTiming();
    model->deleteNodes(doomed);
    model->saveUndoState(REMOVE_SELECTION, QVariant());
    QCoreApplication::processEvents();
    state.PauseTiming();
    fixture.unload(model);
    state.ResumeTiming();
  }
  state.counters["goal_ms"] = 50;
}

// A canvas's node widgets made at once, as a picture of the whole tree needs them, and the time
// per 1,000 of them: a view makes them a few at a time as the nodes come into sight.
void BM_MakeAllNodeWidgets(benchmark::State& state)
{
  Fixture fixture(static_cast<std::size_t>(state.range(0)), true, Shape::ThreePortActions);
  double seconds = 0;
  for (auto _ : state)
  {
    state.PauseTiming();
    auto model = fixture.load();
    // As a shown canvas's scene, which keeps the rectangle its view measured.
    fixture.scene.setSceneRect(fixture.scene.itemsBoundingRect());
    QCoreApplication::processEvents();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    model->makeAllNodeWidgets();
    QCoreApplication::processEvents();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    fixture.unload(model);
    state.ResumeTiming();
  }
  state.counters["s_per_1000"] = seconds / static_cast<double>(state.iterations()) * 1000.0 / static_cast<double>(state.range(0));
  state.counters["goal_s_per_1000"] = 0.5;
}

// What an automation client gets for the node widgets of a canvas: each one's widget tree with
// the properties of every widget, as the text that goes out. (A whole-UI tree shows a canvas's
// view without the widgets of its scene; the finder still reaches them there.)
void BM_NodeWidgetsUiTree(benchmark::State& state)
{
  Fixture fixture(2000, true, Shape::ThreePortActions);
  auto model = fixture.load();
  model->makeAllNodeWidgets();
  QCoreApplication::processEvents();
  std::vector<NodeWidget*> widgets;
  for (const auto id : model->allNodeIds())
  {
    widgets.push_back(model->getNodeInfo(id)->widget);
  }
  marionex::UIIntrospector introspector;
  marionex::UIIntrospector::TreeOptions options;
  options.includeInvisible = true;
  options.includeProperties = true;
  QString text;
  for (auto _ : state)
  {
    marionex::JsonWriter trees;
    trees.beginArray();
    for (NodeWidget* widget : widgets)
    {
      introspector.writeTree(trees, widget, options);
    }
    trees.endArray();
    text = trees.take();
  }
  const auto bytes = static_cast<std::size_t>(text.toUtf8().size());
  state.counters["widgets"] = static_cast<double>(widgets.size());
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

BENCHMARK(BM_LoadTree)
    ->ArgsProduct({{1000, 3000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_LoadThreePortTree)
    ->Arg(2000)
    ->Arg(10000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_Delete100Nodes)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MakeAllNodeWidgets)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_NodeWidgetsUiTree)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_WriteBack)->ArgsProduct({{1000, 3000, 9000}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
