// Loading a large tree into a graph model with its widgets and items, plain and styled as the
// program shows it, and writing it back.
#include "behaviortreegraphmodel.h"
#include "bench_tree.h"
#include "data_controller.h"
#include "view_controller.h"

#include <bt_graphics/bt_graphics_scene.h>

#include <QApplication>

#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>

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

struct Fixture
{
  // `styled`: with the application style sheet and the node theme, as the program shows a tree.
  explicit Fixture(std::size_t count, bool styled = false) : styled(styled)
  {
    data.init();
    views.setModeFlags(UndoRedo | CopyPaste | DropNode | ContextMenuNode | ModifyTreeId);
    data.insertTree(kTree, makeLargeTree(data, count));
    if (styled)
    {
      views.updateStyle(true);
    }
  }

  ~Fixture()
  {
    if (styled)
    {
      qApp->setStyleSheet(QString());
    }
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

  bool styled = false;
  DataController data{nullptr};
  ViewController views{&data, nullptr};
  BtGraphics::BtGraphicsScene scene;
};

// Second argument 1: styled as the program shows the tree.
void BM_LoadTree(benchmark::State& state)
{
  Fixture fixture(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  for (auto _ : state)
  {
    auto model = fixture.load();
    // The load is done once the event loop has run the widgets' deferred layout and sizing.
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(model.get());
    state.PauseTiming();
    model.reset();
    fixture.scene.clearScene();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}

void BM_WriteBack(benchmark::State& state)
{
  Fixture fixture(static_cast<std::size_t>(state.range(0)));
  auto model = fixture.load();
  model->setTreeSyncEnabled(true);
  const auto tree = fixture.data.findTree(kTree, true);
  for (auto _ : state)
  {
    model->updateTree();
    benchmark::DoNotOptimize(tree->nodes.data());
  }
  if (tree->nodes.size() != static_cast<std::size_t>(state.range(0)) || !model->isTreeStateValid())
  {
    state.SkipWithError("write-back lost nodes");
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_LoadTree)
    ->ArgsProduct({{1000, 3000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_WriteBack)->Arg(1000)->Arg(3000)->Arg(9000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
