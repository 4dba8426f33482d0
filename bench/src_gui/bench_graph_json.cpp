// Undo snapshots of a large canvas: writing one, restoring an equal one and one with a few
// edited nodes, undoing and redoing the removal of 100 nodes, and the memory that a history of
// steps holds. Each should follow the tree linearly, the restorations no more than the change.
#include "behaviortreegraphmodel.h"
#include "bench_tree.h"
#include "data_controller.h"
#include "view_controller.h"
#include "widgets/node_internal_data.h"

#include <bt_graphics/bt_graphics_scene.h>

#include <QCoreApplication>
#include <QEvent>
#include <QUndoStack>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

const TreeID kTree{"/bench/graph_json.xml", "Large"};

// Sequences of up to nine children, some of them sequences again, breadth first, `count`
// nodes in all; every sequence gets an action at once so the tree stays valid.
vantu::TreeInstance::Ptr makeTree(const DataController& data, std::size_t count)
{
  BenchTree tree(data, kTree.treeName);
  const auto sequence = data.findModel(QString("Sequence")).value();
  const auto action = data.findModel(QString("SetBlackboard")).value();
  std::vector<vantu::NodeInstance::Ptr> open{tree.add(sequence, nullptr)};
  for (std::size_t next = 0; next < open.size(); ++next)
  {
    for (int i = 0; i < 8 && tree.size() < count; ++i)
    {
      const bool branch = i % 2 == 1 && tree.size() + 2 <= count;
      const auto node = tree.add(branch ? sequence : action, open[next]);
      if (branch)
      {
        tree.add(action, node);
        open.push_back(node);
      }
    }
  }
  return tree.finish();
}

std::size_t allocatedBytes()
{
  return mallinfo2().uordblks;
}

struct Fixture
{
  explicit Fixture(std::size_t count)
  {
    data.init();
    views.setModeFlags(UndoRedo | CopyPaste | DropNode | ContextMenuNode | ModifyTreeId);
    data.insertTree(kTree, makeTree(data, count));
    model = std::make_unique<BehaviorTreeInstanceGraphModel>(&data.instance(), &views);
    model->setScene(&scene);
    if (!model->initializeTree(kTree) || !model->isTreeStateValid())
    {
      throw std::runtime_error("bench tree did not load");
    }
    model->setTreeSyncEnabled(true);
    model->setUndoStackEnabled(true);
    settle();
  }

  static void settle()
  {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::vector<BtGraphics::NodeId> someNodes(std::size_t howMany) const
  {
    const auto ids = model->thisTreeNodeIds();
    std::vector<BtGraphics::NodeId> picked;
    for (std::size_t i = 0; i < howMany; ++i)
    {
      picked.push_back(ids[(i * ids.size()) / howMany]);
    }
    return picked;
  }

  DataController data{nullptr};
  ViewController views{&data, nullptr};
  BtGraphics::BtGraphicsScene scene;
  std::unique_ptr<BehaviorTreeInstanceGraphModel> model;
};

void BM_SaveCurrentState(benchmark::State& state)
{
  Fixture fixture(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(fixture.model->saveCurrentState());
  }
  state.SetComplexityN(state.range(0));
}

void BM_LoadEqualState(benchmark::State& state)
{
  Fixture fixture(static_cast<std::size_t>(state.range(0)));
  const auto snapshot = fixture.model->currentState();
  for (auto _ : state)
  {
    fixture.model->loadState(snapshot);
    state.PauseTiming();
    Fixture::settle();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}

// Alternates between two snapshots that differ in the names of ten nodes.
void BM_LoadStateTenChanged(benchmark::State& state)
{
  Fixture fixture(static_cast<std::size_t>(state.range(0)));
  const auto original = fixture.model->currentState();
  for (const BtGraphics::NodeId id : fixture.someNodes(10))
  {
    QJsonObject edited = NodeInternalData(*fixture.model->getNodeInfo(id)->instance);
    edited.insert("_name", "edited");
    fixture.model->setNodeState(id, edited);
  }
  const auto edited = std::make_shared<QJsonDocument>(fixture.model->saveCurrentState());
  bool toOriginal = true;
  for (auto _ : state)
  {
    fixture.model->loadState(toOriginal ? original : edited);
    toOriginal = !toOriginal;
    state.PauseTiming();
    Fixture::settle();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}

// Removes 100 nodes from across the tree as one step, then undoes and redoes it in turn.
void BM_UndoRedoRemovalOf100(benchmark::State& state)
{
  Fixture fixture(static_cast<std::size_t>(state.range(0)));
  fixture.model->deleteNodes(fixture.someNodes(100));
  fixture.model->saveUndoState(REMOVE_SELECTION, QVariant());
  Fixture::settle();
  QUndoStack* stack = fixture.model->undoStack();
  for (auto _ : state)
  {
    stack->canUndo() ? stack->undo() : stack->redo();
    state.PauseTiming();
    Fixture::settle();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
  state.counters["goal_ms"] = 50;
}

// A move recorded as an undo step: its snapshot looks again only at the node moved.
void BM_RecordMoveStep(benchmark::State& state)
{
  Fixture fixture(static_cast<std::size_t>(state.range(0)));
  const BtGraphics::NodeId moved = fixture.someNodes(1).front();
  for (auto _ : state)
  {
    fixture.model->setNodePosition(moved, fixture.model->nodePosition(moved) + QPointF(1, 1));
    fixture.model->saveUndoState(MOVE_NODE, moved);
  }
  state.SetComplexityN(state.range(0));
}

// One hundred moves of different nodes, each its own step; reports what the history holds
// beside the size of one snapshot as indented JSON text.
void BM_UndoHistoryMemory(benchmark::State& state)
{
  Fixture fixture(static_cast<std::size_t>(state.range(0)));
  const auto moved = fixture.someNodes(100);
  const std::size_t snapshotText = fixture.model->currentState()->toJson(QJsonDocument::Indented).size();
  std::size_t held = 0;
  for (auto _ : state)
  {
    fixture.model->undoStack()->clear();
    fixture.model->setCurrentState(std::make_shared<QJsonDocument>(fixture.model->saveCurrentState()));
    const std::size_t before = allocatedBytes();
    for (const BtGraphics::NodeId id : moved)
    {
      fixture.model->setNodePosition(id, fixture.model->nodePosition(id) + QPointF(1, 1));
      fixture.model->saveUndoState(MOVE_NODE, id);
    }
    held = allocatedBytes() - before;
  }
  state.counters["history_bytes"] = static_cast<double>(held);
  state.counters["bytes_per_step"] = static_cast<double>(held) / 100.0;
  state.counters["snapshot_text_bytes"] = static_cast<double>(snapshotText);
}

BENCHMARK(BM_SaveCurrentState)->Arg(3000)->Arg(6000)->Arg(12000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_RecordMoveStep)->Arg(3000)->Arg(6000)->Arg(12000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_LoadEqualState)->Arg(3000)->Arg(6000)->Arg(12000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_LoadStateTenChanged)->Arg(3000)->Arg(6000)->Arg(12000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_UndoRedoRemovalOf100)->Arg(3000)->Arg(6000)->Arg(12000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_UndoHistoryMemory)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
