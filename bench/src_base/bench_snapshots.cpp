#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "vantu2/log_snapshots.h"

// A log of one million transitions over a thousand nodes, as the replay builds its snapshots for:
// the builder should cost no more than a few copies of the transition list.
namespace
{
constexpr size_t TransitionCount = 1'000'000;
constexpr uint16_t NodeCount = 1'000;
constexpr unsigned Spacing = 200;

struct Log
{
  std::shared_ptr<std::vector<uint16_t>> uids = std::make_shared<std::vector<uint16_t>>();
  std::vector<vantu::LogTransition> transitions;
};

const Log& SampleLog()
{
  static const Log log = [] {
    Log made;
    // Spread-out uids, as a parser reads them from a tree.
    for (uint16_t i = 0; i < NodeCount; ++i)
    {
      made.uids->push_back(static_cast<uint16_t>(i * 37 + 5));
    }
    std::mt19937 random(42);
    std::uniform_int_distribution<int> node(0, NodeCount - 1);
    std::uniform_int_distribution<int> status(0, 3);
    made.transitions.reserve(TransitionCount);
    for (size_t i = 0; i < TransitionCount; ++i)
    {
      made.transitions.push_back({Microseconds{static_cast<int64_t>(i) * 50},
                                  (*made.uids)[static_cast<size_t>(node(random))],
                                  static_cast<BT::NodeStatus>(status(random))});
    }
    return made;
  }();
  return log;
}

void BM_CopyTransitions(benchmark::State& state)
{
  const Log& log = SampleLog();
  for (auto _ : state)
  {
    std::vector<vantu::LogTransition> copy = log.transitions;
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * TransitionCount));
}

void BM_CreateLogSnapshots(benchmark::State& state)
{
  const Log& log = SampleLog();
  for (auto _ : state)
  {
    std::vector<vantu::LogSnapshot> snapshots = vantu::CreateLogSnapshots(log.uids, log.transitions, Spacing);
    benchmark::DoNotOptimize(snapshots.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * TransitionCount));
}
}  // namespace

BENCHMARK(BM_CopyTransitions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateLogSnapshots)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
