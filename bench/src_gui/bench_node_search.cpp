// One keystroke of the node search over ten open canvases: the query of every loaded tree,
// the shared results handed to each canvas and the marks restyled and painted on the one shown.
#include "bench_tree.h"
#include "data_controller.h"
#include "view_controller.h"
#include "widgets/split_widget.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{

constexpr int kCanvases = 10;

// A sequence of sequences of nine actions each, `count` nodes in all.
vantu::TreeInstance::Ptr makeTree(const DataController& data, const QString& name, std::size_t count)
{
  BenchTree tree(data, name);
  const auto sequence = data.findModel(QString("Sequence")).value();
  const auto action = data.findModel(QString("AlwaysSuccess")).value();
  const auto root = tree.add(sequence, nullptr);
  vantu::NodeInstance::Ptr branch;
  while (tree.size() < count)
  {
    if (branch == nullptr || branch->children.size() == 9)
    {
      branch = tree.add(sequence, root);
      continue;
    }
    tree.add(action, branch);
  }
  return tree.finish();
}

struct Fixture
{
  explicit Fixture(std::size_t nodesPerCanvas)
  {
    window.resize(1200, 800);
    data.init();
    views.setModeFlags(UndoRedo | CopyPaste | DropNode | ContextMenuNode | ModifyTreeId);
    views.splitWidget()->resize(window.size());
    window.show();
    for (int i = 0; i < kCanvases; ++i)
    {
      const TreeID id{"/bench/search.xml", QString("Tree%1").arg(i)};
      data.insertTree(id, makeTree(data, id.treeName, nodesPerCanvas));
      views.onTreeShowRequested(id);
    }
    QCoreApplication::processEvents();
  }

  QWidget window;
  DataController data{nullptr};
  ViewController views{&data, &window};
};

// Alternating texts that split the nodes between them, so that every keystroke flips the mark of
// every node: the worst case.
void BM_SearchKeystroke(benchmark::State& state)
{
  const auto perCanvas = static_cast<std::size_t>(state.range(0));
  Fixture fixture(perCanvas);
  const std::string texts[] = {"Success", "Sequence"};
  std::size_t hits = 0;
  int keystroke = 0;
  for (auto _ : state)
  {
    const auto results = fixture.views.searchNodes(SearchData{SearchData::InstanceName, texts[keystroke++ % 2]});
    QCoreApplication::processEvents();
    hits += results->nodes.size();
  }
  if (hits == 0)
  {
    state.SkipWithError("the search found nothing");
  }
  state.counters["hits"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
  state.SetComplexityN(static_cast<std::int64_t>(perCanvas) * kCanvases);
}

BENCHMARK(BM_SearchKeystroke)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
