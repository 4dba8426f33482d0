// Status maps arriving at a large canvas at the monitor's and the replay's rate: one
// setNodeStatus round with the restyle of every node whose status changed.
#include "behaviortreegraphmodel.h"
#include "bench_tree.h"
#include "data_controller.h"
#include "tree_model_business.h"
#include "view_controller.h"

#include <bt_graphics/bt_graphics_scene.h>

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

const TreeID kTree{"/bench/status.xml", "Status"};

// One sequence over sequences of actions: `count` nodes in all.
vantu::TreeInstance::Ptr makeTree(const DataController& data, std::size_t count)
{
  BenchTree tree(data, kTree.treeName);
  const auto sequence = data.findModel(QString("Sequence")).value();
  const auto action = data.findModel(QString("AlwaysSuccess")).value();
  const auto top = tree.add(sequence, nullptr);
  constexpr std::size_t kGroup = 50;
  while (tree.size() < count)
  {
    const auto group = tree.add(sequence, top);
    for (std::size_t i = 1; i < kGroup && tree.size() < count; ++i)
    {
      tree.add(action, group);
    }
  }
  return tree.finish();
}

// The monitor's colouring hook does a little work per restyled node.
class Hook : public TreeModelBusiness
{
public:
  void updateNodeStyle(BtGraphics::NodeId, vantu::UID uid, BtGraphics::BtNodeStyle& style) override
  {
    if (uid % 2 == 0)
    {
      style.ShadowColor = Qt::black;
    }
  }
};

struct Fixture
{
  explicit Fixture(std::size_t count)
  {
    data.init();
    views.setModeFlags(AllLocked | AllNormalStyle | AllConfigable | ReorderOnStyle);
    data.insertTree(kTree, makeTree(data, count));
    model = std::make_unique<BehaviorTreeInstanceGraphModel>(&data.instance(), &views);
    model->setScene(&scene);
    if (!model->initializeTree(kTree) || !model->isTreeStateValid())
    {
      throw std::runtime_error("bench tree did not load");
    }
    const BehaviorTreeInstanceGraphModel* canvas = model.get();
    views.setCanvasLookup([canvas](const TreeID&) { return std::vector<const BehaviorTreeInstanceGraphModel*>{canvas}; });
    views.setTreeBusinessLogics(kTree, &hook);
    QCoreApplication::processEvents();
    for (const auto id : model->allNodeIds())
    {
      uids.push_back(static_cast<std::uint16_t>(model->getNodeInfo(id)->uid() & 0xFFFFu));
    }
  }

  // Every node of the canvas in the map; one node in every `period` gets `odd`, the rest `even`.
  BT::NodeStatusMap map(BT::NodeStatus even, BT::NodeStatus odd, std::size_t period) const
  {
    BT::NodeStatusMap statuses;
    for (std::size_t i = 0; i < uids.size(); ++i)
    {
      statuses[uids[i]] = i % period == 0 ? odd : even;
    }
    return statuses;
  }

  DataController data{nullptr};
  ViewController views{&data, nullptr};
  BtGraphics::BtGraphicsScene scene;
  Hook hook;
  std::unique_ptr<BehaviorTreeInstanceGraphModel> model;
  std::vector<std::uint16_t> uids;
};

// Made in main, between the application and its end, since the canvas needs both.
Fixture* gFixture = nullptr;

Fixture& fixture()
{
  return *gFixture;
}

// state.range(0): every how many nodes one changes status from one map to the next (1: all).
void BM_StatusRound(benchmark::State& state)
{
  Fixture& f = fixture();
  const auto period = static_cast<std::size_t>(state.range(0));
  const BT::NodeStatusMap maps[] = {f.map(BT::NodeStatus::SUCCESS, BT::NodeStatus::RUNNING, period),
                                    f.map(BT::NodeStatus::SUCCESS, BT::NodeStatus::FAILURE, period)};
  std::size_t round = 0;
  for (auto _ : state)
  {
    f.model->setNodeStatus(maps[round++ % 2]);
    // The scene's own share of the round: it gathers the dirty items on the next turn.
    QCoreApplication::processEvents();
  }
  state.counters["nodes"] = static_cast<double>(f.uids.size());
  state.counters["restyled_per_round"] = static_cast<double>((f.uids.size() + period - 1) / period);
}

// The same map again: nothing changed, nothing is restyled.
void BM_StatusRoundUnchanged(benchmark::State& state)
{
  Fixture& f = fixture();
  const BT::NodeStatusMap map = f.map(BT::NodeStatus::SUCCESS, BT::NodeStatus::SUCCESS, 1);
  f.model->setNodeStatus(map);
  QCoreApplication::processEvents();
  for (auto _ : state)
  {
    f.model->setNodeStatus(map);
    QCoreApplication::processEvents();
  }
  state.counters["nodes"] = static_cast<double>(f.uids.size());
}

BENCHMARK(BM_StatusRound)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusRoundUnchanged)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  auto canvas = std::make_unique<Fixture>(3000);
  gFixture = canvas.get();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  canvas.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}
