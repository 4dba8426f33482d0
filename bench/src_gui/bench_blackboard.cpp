// The blackboard panel at every poll: 2,000 keys and an array of 5,000 elements. A reply
// identical to the last must cost no view work, one that changes a value rewrites one cell,
// and a filter keystroke re-filters every row.
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <string>

#include "monitor/widgets/blackboard_widget.h"

namespace
{

// Keys divisible by 3 hold a small object, 667 of the 2,000, and the others a plain number.
nlohmann::json reply()
{
  nlohmann::json board = nlohmann::json::object();
  for (int key = 0; key < 2'000; ++key)
  {
    board["key" + std::to_string(key)] = key % 3 == 0 ? nlohmann::json{{"__type", "Pose"}, {"x", key}, {"y", 0.5}}
                                                      : nlohmann::json(key);
  }
  nlohmann::json samples = nlohmann::json::array();
  for (int element = 0; element < 5'000; ++element)
  {
    samples.push_back(element * 0.25);
  }
  board["samples"] = samples;
  return nlohmann::json{{"MainTree", board}};
}

// The panel is filled before timing, so the loop measures only repeats of a reply it already
// shows.
void BM_UnchangedReply(benchmark::State& state)
{
  BlackboardWidget panel;
  panel.resize(300, 800);
  panel.show();
  const nlohmann::json blackboards = reply();
  panel.onBlackboardReady(blackboards);
  QCoreApplication::processEvents();
  auto* model = panel.findChild<QTreeView*>("treeView")->model();
  // The spies are attached after the first fill, whose row insertions would otherwise be counted.
  QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
  QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy layout(model, &QAbstractItemModel::layoutChanged);
  for (auto _ : state)
  {
    panel.onBlackboardReady(blackboards);
    // Running the events inside the loop includes work that the reply left queued.
    QCoreApplication::processEvents();
  }
  // A sum over all iterations, not an average: one signal per reply would show as the iteration
  // count.
  state.counters["notices"] = double(changed.count() + inserted.count() + removed.count() + layout.count());
}
BENCHMARK(BM_UnchangedReply)->Unit(benchmark::kMillisecond);

void BM_OneValueChanged(benchmark::State& state)
{
  BlackboardWidget panel;
  panel.resize(300, 800);
  panel.show();
  nlohmann::json replies[] = {reply(), reply()};
  // key1 holds a plain number, as 1 is not divisible by 3, so this changes one value and leaves
  // the structure alone.
  replies[1]["MainTree"]["key1"] = -1;
  panel.onBlackboardReady(replies[0]);
  QCoreApplication::processEvents();
  int turn = 0;
  for (auto _ : state)
  {
    // The increment comes first so that the loop starts with replies[1]. Starting with replies[0],
    // already shown, would make the first iteration an unchanged reply.
    panel.onBlackboardReady(replies[++turn % 2]);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_OneValueChanged)->Unit(benchmark::kMillisecond);

void BM_FilterKeystroke(benchmark::State& state)
{
  BlackboardWidget panel;
  panel.resize(300, 800);
  panel.show();
  panel.onBlackboardReady(reply());
  QCoreApplication::processEvents();
  auto* filter = panel.findChild<QLineEdit*>("leFilter");
  const QString texts[] = {"key1", "key12"};
  int turn = 0;
  for (auto _ : state)
  {
    // Alternating the texts matters because QLineEdit does not signal a change when it is given
    // the text it already has. The two differ by one character, like typing and deleting the 2.
    filter->setText(texts[turn++ % 2]);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace
