// The transitions table of a long log: 1,000,000 rows filled in bulk and shown, one change of
// the name filter, one switch between short and full names, and one search of a time window.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_tree.h"
#include "data_controller.h"
#include "utils/transitions_model.h"
#include "widgets/transitions_widget.h"

namespace
{

constexpr int kRows = 1'000'000;
constexpr int kNodes = 200;
constexpr Microseconds kFirst{1'700'000'000'000'000};
constexpr Microseconds kStep{1'537};

// The executor's tree: a sequence over `kNodes` - 1 actions, so that full names exist.
struct Project
{
  Project()
  {
    data.init();
    BenchTree tree(data, "MainTree");
    const auto root = tree.add(data.findModel(QString("Sequence")).value(), nullptr);
    uids.push_back(root->uid);
    while (tree.size() < kNodes)
    {
      uids.push_back(tree.add(data.findModel(QString("AlwaysSuccess")).value(), root)->uid);
    }
    data.insertTree(TreeID{"tcp://bench:5555/MainTree", "MainTree"}, tree.finish());
  }
  DataController data{nullptr};
  std::vector<vantu::UID> uids;
};

// What the replay's table task does: reserve, then add every row without notices. Rows
// alternate between the first and the second half of the nodes, as a log interleaves them.
TransitionsModel* fill(Project& project)
{
  auto* model = new TransitionsModel(&project.data);
  model->reserveMemory(kRows);
  for (int row = 0; row < kRows; ++row)
  {
    const int uid = int(project.uids[(row % 2) * (kNodes / 2) + (row / 2) % (kNodes / 2)]);
    model->addTransition(kFirst + row * kStep, uid, project.data.getNodeNameWithUID(uid), BT::NodeStatus(row % 4),
                         BT::NodeStatus((row + 3) % 4), false);
  }
  return model;
}

struct Panel
{
  Panel()
  {
    widget.resize(420, 800);
    widget.show();
    widget.setModel(fill(project), kFirst, (kRows - 1) * kStep);
    QCoreApplication::processEvents();
  }
  Project project;
  TransitionsWidget widget;
};

void BM_FillAndShow(benchmark::State& state)
{
  Project project;
  TransitionsWidget widget;
  widget.resize(420, 800);
  widget.show();
  for (auto _ : state)
  {
    widget.setModel(fill(project), kFirst, (kRows - 1) * kStep);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(BM_FillAndShow)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FilterChange(benchmark::State& state)
{
  Panel panel;
  auto* filter = panel.widget.findChild<QLineEdit*>("lineEditFilter");
  const QString texts[] = {"success_1 -success_10", "success_2"};
  int turn = 0;
  for (auto _ : state)
  {
    filter->setText(texts[turn++ % 2]);
    emit filter->editingFinished();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond)->Iterations(6);

// The filter matches some full names and no short name, so each switch hides or shows rows
// scattered over the whole table.
void BM_FullNameSwitch(benchmark::State& state)
{
  Panel panel;
  auto* filter = panel.widget.findChild<QLineEdit*>("lineEditFilter");
  filter->setText("Tree/AlwaysSuccess_1");
  emit filter->editingFinished();
  auto* fullName = panel.widget.findChild<QCheckBox*>("checkBoxFullname");
  for (auto _ : state)
  {
    fullName->toggle();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_FullNameSwitch)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CutRange(benchmark::State& state)
{
  Project project;
  const std::unique_ptr<TransitionsModel> model(fill(project));
  const Microseconds starts[] = {kFirst + 1'000 * kStep, kFirst + 400'000 * kStep};
  int turn = 0;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(model->setTimeRange(starts[turn++ % 2], 300'000 * kStep));
    benchmark::DoNotOptimize(model->cutRange());
  }
}
BENCHMARK(BM_CutRange)->Unit(benchmark::kMicrosecond);

}  // namespace
