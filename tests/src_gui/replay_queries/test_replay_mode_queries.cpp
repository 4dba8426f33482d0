/*
 * Runs queries against a replayed log of two rounds and checks that the query list, the timeline
 * and the written files agree. The fixture opens the log first, then finds the builder in the left
 * panel and the timeline in the footer. Queries enter through the builder's input fields or a
 * query file, and their results are read back from the builder's model and the timeline. File
 * dialogs are answered in advance, so an answer has to be preset before the call that needs it.
 */
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "replay/queries_model.h"
#include "replay/widgets/query_builder_widget.h"
#include "replay/widgets/replay_controls_widget.h"
#include "replay/widgets/timeline_widget.h"
#include "replay_fixture.h"
#include "test_support.h"
#include "utils/headless_file_answers.h"

using namespace replay_test;
using test_support::LogCapture;

namespace
{
class ReplayQueriesTest : public ReplayModeTest
{
protected:
  void SetUp() override
  {
    ReplayModeTest::SetUp();
    ASSERT_TRUE(mode->openFile(writeLog("run.btlog", Rounds(2))));
    builder = mode->leftPanel()->findChild<QueryBuilderWidget*>();
    ASSERT_NE(builder, nullptr);
    timeline = mode->footerWidget()->findChild<TimelineWidget*>();
    ASSERT_NE(timeline, nullptr);
  }

  void TearDown() override
  {
    ClearFileDialogAnswers();
    // The format is a global that the click test switches to BRNCR_3; left that way, it would
    // carry over into later tests of the same process.
    vantu::BTFormat = BT::BRNCR_4;
  }

  template <typename T>
  T* part(const char* name) const
  {
    // A missing part is reported with EXPECT because gtest's ASSERT macros work only in functions
    // that return void.
    T* found = builder->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  // Types a query into the builder and adds it.
  void ask(const QString& filter, bool byName)
  {
    (byName ? part<QRadioButton>("rbName") : part<QRadioButton>("rbType"))->setChecked(true);
    part<QLineEdit>("lineEditFilter")->setText(filter);
    part<QPushButton>("buttonAddFilter")->click();
  }

  const std::vector<vantu::LogQuery::Ptr>& listed() const { return builder->model()->queries(); }

  vantu::NodeInstance::Ptr node(std::size_t index) const
  {
    // The tree's id takes the log's path with the tree name appended. In its node list, index 1 is
    // "ok" and index 2 is "ko".
    const QString path = dir.filePath("run.btlog/MainTree");
    return window->dataController().findTree(TreeID{path, "MainTree"}, true)->nodes.at(index);
  }

  QueryBuilderWidget* builder = nullptr;
  TimelineWidget* timeline = nullptr;
};

TEST_F(ReplayQueriesTest, FoundQueriesAreListedAndDrawn)
{
  ask("AlwaysSuccess", false);
  ASSERT_EQ(listed().size(), 1u);
  const vantu::LogQuery& ok = *listed()[0];
  // "ok" runs 1 ms and succeeds in both rounds.
  EXPECT_EQ(ok.results.transitions.size(), 4u);
  EXPECT_EQ(ok.results.running_duration, Microseconds{2000});
  EXPECT_EQ(ok.results.success_count, 2);
  EXPECT_TRUE(part<QLineEdit>("lineEditFilter")->text().isEmpty());

  // Matching ignores case and "?" stands for one character, so "K?" within MainTree finds "ko",
  // which fails once in each round.
  ask("maintree/K?", true);
  ASSERT_EQ(listed().size(), 2u);
  EXPECT_EQ(listed()[1]->results.failure_count, 2);
  EXPECT_EQ(timeline->visibleQueriesOrdered(), listed());
  // The expected heights fit 8 pixels per visible lane plus 2: 18 for two lanes, 10 once one is
  // hidden, and 0 when none is left.
  EXPECT_EQ(timeline->minimumSizeHint().height(), 18);

  LogCapture log;
  // Both queries are refused, "nobody" for matching no node and "act" for having no transitions. A
  // refused query leaves its text in the field, where an accepted one empties it.
  ask("nobody", true);
  ask("act", true);  // in the tree, never in the log
  EXPECT_EQ(listed().size(), 2u);
  EXPECT_EQ(part<QLineEdit>("lineEditFilter")->text(), "act");
  EXPECT_TRUE(log.contains(R"([headless] "Nothing Found" : "Could not find any node matching the specified filter.")"));
  EXPECT_TRUE(log.contains(R"([headless] "Empty Query")"));

  // Hiding, reordering and removing reach the timeline.
  builder->model()->setData(builder->model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
  EXPECT_EQ(timeline->minimumSizeHint().height(), 10);
  // Row 1 is the query still visible. Removing it leaves the unchecked row 0, so the timeline is
  // empty while the list still holds one query.
  part<QTableView>("tableView")->selectRow(1);
  part<QPushButton>("buttonRemoveFilter")->click();
  EXPECT_TRUE(timeline->visibleQueriesOrdered().empty());
  EXPECT_EQ(listed().size(), 1u);

  // Closing the log empties both.
  find<QPushButton>("buttonClose")->click();
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(timeline->minimumSizeHint().height(), 0);
}

TEST_F(ReplayQueriesTest, ClickOnANodeFillsTheFilter)
{
  auto* field = part<QLineEdit>("lineEditFilter");
  const auto click = [&](const vantu::NodeInstance::Ptr& instance) {
    // The tree id and node id are left empty, so what reaches the field has to come from the
    // instance.
    mode->onConfigRequested(TreeID{}, 0, instance, BtGraphics::ClickedArea::kNone, 0);
  };
  click(node(1));
  EXPECT_EQ(field->text(), "AlwaysSuccess");
  part<QRadioButton>("rbName")->setChecked(true);
  click(node(1));
  EXPECT_EQ(field->text(), "MainTree/ok");
  // The format is read at click time: the same builder now writes the name, "::" and a number
  // instead of the tree path.
  vantu::BTFormat = BT::BRNCR_3;
  click(node(2));
  EXPECT_EQ(field->text(), "ko::3");
  // Each shape is what the instance-name query of its format reads back.
  part<QPushButton>("buttonAddFilter")->click();
  ASSERT_EQ(listed().size(), 1u);
  EXPECT_EQ(listed()[0]->results.failure_count, 2);

  // A node that no tree of the log holds changes nothing.
  field->setText("kept");
  // The new instance shares its model with "ko", so a matching model alone is not enough to change
  // the filter.
  click(std::make_shared<vantu::NodeInstance>(node(2)->model));
  EXPECT_EQ(field->text(), "kept");
}

TEST_F(ReplayQueriesTest, ExportWritesTheStatisticsAndThePictureBesideThem)
{
  ask("AlwaysFailure", false);
  // The answer has no suffix; the export adds ".btstats", and the picture's name adds ".svg" to
  // that.
  PresetFileDialogAnswer(dir.filePath("stats"));
  builder->onExportStatisticsRequested();
  QFile statistics(dir.filePath("stats.btstats"));
  ASSERT_TRUE(statistics.open(QIODevice::ReadOnly));
  EXPECT_TRUE(statistics.readAll().contains(R"("transitions_count": 4)"));
  QFile picture(dir.filePath("stats.btstats.svg"));
  ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
  EXPECT_TRUE(picture.readAll().contains("<svg"));
}

TEST_F(ReplayQueriesTest, AQueryFileIsRunAgainQueryByQuery)
{
  QFile file(dir.filePath("saved.btquery"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"Queries": [
      {"type": 0, "filter": "AlwaysSuccess", "color": "#123456"},
      {"type": 1, "filter": "nobody"},
      {"type": 1, "filter": "MainTree/ko", "visible": false}]})");
  file.close();
  LogCapture log;
  PresetFileDialogAnswer(file.fileName());
  builder->onLoadRequested();
  // The middle query finds nothing and is dropped without stopping the one after it, so index 1 is
  // the third entry of the file. That entry names no color and is given one.
  ASSERT_EQ(listed().size(), 2u);
  EXPECT_EQ(listed()[0]->color, "#123456");
  EXPECT_FALSE(listed()[1]->color.empty());
  EXPECT_FALSE(listed()[1]->visible);
  EXPECT_EQ(timeline->visibleQueriesOrdered(), (std::vector{listed()[0]}));
  EXPECT_TRUE(log.contains("Nothing Found"));

  // Saved again, the file keeps what the table lists.
  PresetFileDialogAnswer(dir.filePath("again.btquery"));
  builder->onSaveRequested();
  QFile again(dir.filePath("again.btquery"));
  ASSERT_TRUE(again.open(QIODevice::ReadOnly));
  const QByteArray text = again.readAll();
  EXPECT_TRUE(text.contains(R"("filter": "MainTree/ko")"));
  EXPECT_FALSE(text.contains("nobody"));
}
}  // namespace
