#include <QLineEdit>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <random>

#include "editor/widgets/node_models_widget.h"
#include "editor/widgets/nodes_tree_model.h"

// A palette of 2,000 models over the four leaf and inner categories, in shuffled order, as a
// large library arrives from the model sections of several files.
namespace
{
constexpr int kModels = 2000;
const QStringList kCategories{"Action", "Condition", "Control", "Decorator"};
const QStringList kWords{"Move", "Check", "Grasp", "Wait", "Scan", "Dock", "Charge", "Lift"};

QStringList modelNames()
{
  QStringList names;
  for (int i = 0; i < kModels; ++i)
  {
    names.append(kWords.at(i % kWords.size()) + (i % 3 == 0 ? "_" : "") + QString::number(i));
  }
  std::mt19937 random(7);
  std::shuffle(names.begin(), names.end(), random);
  return names;
}

void fill(NodesTreeModel& model, const QStringList& names)
{
  for (int i = 0; i < names.size(); ++i)
  {
    model.addModel(names.at(i), kCategories.at(i % kCategories.size()), i % 5 == 0, true);
  }
}

// The palette as the editor shows it, filled with 2,000 models.
void BM_PaletteFill(benchmark::State& state)
{
  const QStringList names = modelNames();
  for (auto _ : state)
  {
    NodesTreeModel model(nullptr);
    NodeModelsWidget palette(&model, nullptr);
    fill(model, names);
    benchmark::DoNotOptimize(model.rowCount());
  }
}
BENCHMARK(BM_PaletteFill)->Unit(benchmark::kMillisecond);

// One keystroke in the filter: the text grows by a letter (and shrinks again on the next turn).
void BM_PaletteFilterKeystroke(benchmark::State& state)
{
  NodesTreeModel model(nullptr);
  NodeModelsWidget palette(&model, nullptr);
  fill(model, modelNames());
  auto* filter = palette.findChild<QLineEdit*>("leFilter");
  filter->setText("Mov");
  bool longer = true;
  for (auto _ : state)
  {
    filter->setText(longer ? "Move" : "Mov");
    longer = !longer;
  }
}
BENCHMARK(BM_PaletteFilterKeystroke)->Unit(benchmark::kMillisecond);

// One model added to a palette of 2,000 (and taken away again, so that the size stays).
void BM_PaletteInsertAt2000(benchmark::State& state)
{
  NodesTreeModel model(nullptr);
  NodeModelsWidget palette(&model, nullptr);
  fill(model, modelNames());
  for (auto _ : state)
  {
    model.addModel("Move_new", "Action", false, true);
    model.removeModel("Move_new", "Action");
  }
}
BENCHMARK(BM_PaletteInsertAt2000)->Unit(benchmark::kMicrosecond);
}  // namespace
