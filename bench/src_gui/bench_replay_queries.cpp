// The replay's queries over a long log: the per-node index built once at load, a query that
// selects every node of a 500-node tree and gathers its results, on the GUI thread, and one
// paint of the timeline lane that shows them.
#include "bench_tree.h"
#include "data_controller.h"
#include "gui_bench_main.h"
#include "replay/new_query.h"
#include "replay/node_transitions_index.h"
#include "replay/query_evaluation.h"
#include "replay/widgets/timeline_widget.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

constexpr std::size_t kNodes = 500;
constexpr std::size_t kTransitions = 1'000'000;

// Every node runs and succeeds in turn, so that every transition is a result.
std::vector<vantu::LogTransition> makeLog(const std::vector<vantu::UID>& uids)
{
  // Uses the size of `uids` as a divisor below, so the list must not be empty.
  std::vector<vantu::LogTransition> transitions;
  transitions.reserve(kTransitions);
  for (std::size_t i = 0; i < kTransitions; ++i)
  {
    // The quotient is the number of the pass over the nodes. With 500 uids, entries 0 to 499 are
    // RUNNING, 500 to 999 SUCCESS, 1000 to 1499 RUNNING again, which gives each node 2000 entries.
    const bool running = (i / uids.size()) % 2 == 0;
    // Entries lie 10 µs apart in ascending order, the last at 9,999,990 µs. The uid is narrowed to
    // 16 bits, so one above 65535 would wrap and name another node.
    transitions.push_back({Microseconds{int64_t(i) * 10}, uint16_t(uids[i % uids.size()]),
                           running ? BT::NodeStatus::RUNNING : BT::NodeStatus::SUCCESS});
  }
  return transitions;
}

struct Fixture
{
  Fixture()
  {
    data.init();
    BenchTree tree(data, "Main");
    const auto sequence = data.findModel(QString("Sequence")).value();
    const auto action = data.findModel(QString("AlwaysSuccess")).value();
    const auto root = tree.add(sequence, nullptr);
    uids.push_back(root->uid);
    // The root already counts, so this adds 499 actions.
    while (tree.size() < kNodes)
    {
      uids.push_back(tree.add(action, root)->uid);
    }
    data.insertTree({"/bench/run.btlog/Main", "Main"}, tree.finish());
    transitions = makeLog(uids);
  }

  DataController data{nullptr};
  std::vector<vantu::UID> uids;
  std::vector<vantu::LogTransition> transitions;
};

Fixture& fixture()
{
  // The project store goes before the application does.
  static std::unique_ptr<Fixture> shared;
  // The first benchmark to call this builds the log, before its timed loop starts; later ones get
  // the same object.
  if (!shared)
  {
    shared = std::make_unique<Fixture>();
    ReleaseAfterBenchmarks([] { shared.reset(); });
  }
  return *shared;
}

void BM_BuildIndex(benchmark::State& state)
{
  const Fixture& f = fixture();
  for (auto _ : state)
  {
    // The index also dies inside the loop, so its destruction is part of the measured time.
    NodeTransitionsIndex index(f.transitions);
    benchmark::DoNotOptimize(index);
  }
}
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond);

void BM_QueryEveryNode(benchmark::State& state)
{
  const Fixture& f = fixture();
  const NodeTransitionsIndex index(f.transitions);
  for (auto _ : state)
  {
    auto query = vantu::NewQuery(vantu::QueryInfo::InstanceName, "*");
    const vantu::QueryOutcome outcome = vantu::EvaluateQuery(*query, f.data, index);
    // Every entry of the log carries a uid of this tree, so "*" has to yield exactly kTransitions
    // results.
    if (outcome != vantu::QueryOutcome::Found || query->results.transitions.size() != kTransitions)
    {
      state.SkipWithError("the query missed transitions");
    }
    benchmark::DoNotOptimize(query);
  }
}
BENCHMARK(BM_QueryEveryNode)->Unit(benchmark::kMillisecond);

void BM_PaintTimeline(benchmark::State& state)
{
  const Fixture& f = fixture();
  const NodeTransitionsIndex index(f.transitions);
  auto query = vantu::NewQuery(vantu::QueryInfo::InstanceName, "*");
  // Evaluated once ahead of the loop, so that only painting is timed.
  vantu::EvaluateQuery(*query, f.data, index);
  query->color = "#ef2929";
  TimelineWidget timeline;
  timeline.resize(1400, 40);
  // The second argument is a length, not an end: last minus first timestamp, here 9,999,990 µs.
  timeline.setTimeRange(f.transitions.front().timestamp,
                        f.transitions.back().timestamp - f.transitions.front().timestamp);
  timeline.addQueryResult(query);
  QImage image(timeline.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state)
  {
    // Draws straight into the image, so the widget needs neither showing nor a turn of the event
    // loop.
    timeline.render(&image);
  }
  state.counters["results"] = double(query->results.transitions.size());
}
BENCHMARK(BM_PaintTimeline)->Unit(benchmark::kMillisecond);

}  // namespace
