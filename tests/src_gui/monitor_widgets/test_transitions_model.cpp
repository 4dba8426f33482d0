/*
 * Checks the text made for transition times and the table model that lists status transitions of
 * nodes. Rows enter one by one, as live batches or as a whole shared log, and are read back
 * through item roles. Setting a time window searches the rows by timestamp; the cut range then
 * gives the half-open bounds of the hits in time order, and a per-row query tells whether a row is
 * among them. Rows that arrive later are considered only when a different window is set.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QSignalSpy>

#include <ctime>
#include <memory>
#include <vector>

#include "../test_support.h"
#include "data_controller.h"
#include "utils/transition_time_text.h"
#include "utils/transitions_model.h"

namespace
{

using BT::NodeStatus;
using std::chrono::microseconds;

TEST(TransitionTimeText, ChangesFormatAtMinuteHourAndDay)
{
  struct Case
  {
    std::int64_t offset;
    const char* text;
  };
  // Milliseconds are cut off, not rounded: 999 µs still shows .000. Minutes, hours and days appear
  // only once they are reached. 3'725'250'000 µs are 3600 + 120 + 5.25 seconds, hence
  // 01:02:05.250. A negative offset is written as its absolute value with a minus in front.
  const Case cases[] = {
    {0, "00.000"},
    {999, "00.000"},
    {5'250'000, "05.250"},
    {59'999'999, "59.999"},
    {60'000'000, "01:00.000"},
    {65'250'000, "01:05.250"},
    {3'599'999'999, "59:59.999"},
    {3'600'000'000, "01:00:00.000"},
    {3'725'250'000, "01:02:05.250"},
    {86'399'999'999, "23:59:59.999"},
    {86'400'000'000, "1d, 00:00:00.000"},
    {90'000'000'000, "1d, 01:00:00.000"},
    {40LL * 86'400'000'000 + 1'000, "40d, 00:00:00.001"},
    {-1'500'000, "-01.500"},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(vantu::TransitionTimeText(Microseconds(c.offset)), c.text) << c.offset;
  }
}

TEST(TransitionTimeText, ToolTipIsALocalDateOnlyForAbsoluteLogs)
{
  // The tool tip uses local time, so the zone is fixed to make the expected text hold on any
  // machine. tzset makes the C library take up the new value, which then applies to the whole
  // process and not just to this test.
  qputenv("TZ", "UTC");
  tzset();
  // 2023-11-14 22:13:20.123456 UTC, a Tuesday.
  const Microseconds absolute(1'700'000'000'123'456);
  EXPECT_EQ(vantu::TransitionTimeToolTip(absolute, absolute), "Tue Nov 14 22:13:20.123, 2023");
  // The second argument is the time of the first row. When it is zero the times count as relative,
  // and the tool tip gives seconds with six decimals: 1'250'000 µs become 1.250000.
  EXPECT_EQ(vantu::TransitionTimeToolTip(Microseconds(1'250'000), Microseconds(0)), "1.250000");
  EXPECT_EQ(vantu::TransitionTimeToolTip(Microseconds(1'000'000'000'000'000), Microseconds(0)), "1000000000.000000")
    << "only the first row decides whether times are absolute";
}

class TransitionsModelTest : public ::testing::Test
{
protected:
  // With live left at false the row is added without a rowsInserted signal, which is enough for
  // tests that read the model directly.
  void add(std::int64_t us, int uid, const QString& name, NodeStatus status = NodeStatus::RUNNING,
           NodeStatus prev = NodeStatus::IDLE, bool live = false)
  {
    model.addTransition(Microseconds(us), uid, name, status, prev, live);
  }

  QVariant at(int row, int column, int role = Qt::DisplayRole) const { return model.index(row, column).data(role); }

  // Without a data controller there is no project to look names up in, so the model has only the
  // names given to it.
  TransitionsModel model{nullptr};
};

TEST_F(TransitionsModelTest, EmptyModelAnswersNothing)
{
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.columnCount(), 4);
  EXPECT_FALSE(model.data(model.index(0, 0)).isValid());
  // With no rows there is nothing to cut: the call reports no change, and the range stays the
  // empty pair 0, 0.
  EXPECT_TRUE(model.setTimeRange(Microseconds(10), Microseconds(100)) == false);
  EXPECT_EQ(model.cutRange(), std::make_pair(0, 0));
}

TEST_F(TransitionsModelTest, RowsShowTimesNamesAndColouredStatuses)
{
  add(2'000'000, 7, "Move", NodeStatus::RUNNING, NodeStatus::IDLE);
  add(3'250'000, 7, "Move", NodeStatus::SUCCESS, NodeStatus::RUNNING);
  add(4'000'000, 8, "Check", NodeStatus::FAILURE, NodeStatus::RUNNING);

  // Times are shown relative to the first row: 3'250'000 minus 2'000'000 µs is 1.250 seconds for
  // row 1.
  EXPECT_EQ(at(0, 0).toString(), "00.000") << "the first row is the time origin";
  EXPECT_EQ(at(1, 0).toString(), "01.250");
  EXPECT_EQ(at(1, 0, Qt::ToolTipRole).toString(), "1.250000");
  // RawRole returns the stored value, from which the origin is not subtracted.
  EXPECT_EQ(at(1, 0, TransitionsModel::RawRole).value<Microseconds>(), Microseconds(3'250'000));
  EXPECT_EQ(at(2, 1).toString(), "Check");
  EXPECT_EQ(at(1, 2).toString(), "RUNNING");
  EXPECT_EQ(at(1, 3).toString(), "SUCCESS");
  EXPECT_EQ(at(1, 3, TransitionsModel::RawRole).toInt(), int(NodeStatus::SUCCESS));
  EXPECT_FALSE(at(1, 3, Qt::TextAlignmentRole).isValid());
  EXPECT_FALSE(at(1, 1, Qt::ForegroundRole).isValid());
  EXPECT_FALSE(model.index(3, 0).isValid());
  EXPECT_FALSE(model.data(model.index(0, 0).siblingAtColumn(4)).isValid());
  EXPECT_EQ(model.timestamp(2), Microseconds(4'000'000));
  EXPECT_EQ(model.uid(2), 8);

  struct Status
  {
    int value;
    const char* text;
    QColor color;
  };
  // An invalid colour means that the model gives no foreground, so the view keeps its default.
  // Numbers without a name show an empty text instead of failing. The IDLE_FROM names lie ten
  // above the status they refer to: 11 for RUNNING, 1, and 13 for FAILURE, 3.
  const Status statuses[] = {
    {0, "IDLE", QColor(222, 222, 222)},
    {1, "RUNNING", QColor(255, 140, 0)},
    {2, "SUCCESS", QColor(46, 194, 126)},
    {3, "FAILURE", QColor(220, 50, 50)},
    {4, "SKIPPED", QColor()},
    {5, "", QColor()},
    {10, "", QColor()},
    {11, "IDLE_FROM_RUNNING", QColor()},
    {13, "IDLE_FROM_FAILURE", QColor()},
    {14, "", QColor()},
  };
  for (const Status& s : statuses)
  {
    // The same value goes in as current and as previous status, so one row checks both columns.
    add(5'000'000, 9, "Other", NodeStatus(s.value), NodeStatus(s.value));
    const int row = model.rowCount() - 1;
    for (const int column : {2, 3})
    {
      EXPECT_EQ(at(row, column).toString(), s.text) << s.value;
      EXPECT_EQ(at(row, column, Qt::ForegroundRole).value<QColor>(), s.color) << s.value;
      EXPECT_EQ(at(row, column, Qt::ForegroundRole).isValid(), s.color.isValid()) << s.value;
    }
  }

  const char* headers[][2] = {{"Time", "Timestamp in seconds, relative to the first transition"},
                              {"Node Name", "Node Name"},
                              {"Prev", "Previous Status"},
                              {"Status", "Current Status"}};
  for (int section = 0; section < 4; ++section)
  {
    EXPECT_EQ(model.headerData(section, Qt::Horizontal).toString(), headers[section][0]);
    EXPECT_EQ(model.headerData(section, Qt::Vertical, Qt::ToolTipRole).toString(), headers[section][1]);
  }
  EXPECT_FALSE(model.headerData(4, Qt::Horizontal).isValid());
}

TEST_F(TransitionsModelTest, FirstNameOfAUidStaysAcrossClear)
{
  add(0, 5, "Alpha");
  add(1, 5, "Beta");
  EXPECT_EQ(at(1, 1).toString(), "Alpha");
  // Clearing drops the rows but not the name known for uid 5, so the row added next as Gamma still
  // reads Alpha.
  model.clear();
  EXPECT_EQ(model.rowCount(), 0);
  add(2, 5, "Gamma");
  EXPECT_EQ(at(0, 1).toString(), "Alpha");
  EXPECT_EQ(*model.getFullRow(0).name, "Alpha");
}

TEST_F(TransitionsModelTest, LiveRowsAreAnnouncedAndBulkRowsAreNot)
{
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  add(0, 1, "A");
  EXPECT_EQ(inserted.count(), 0);
  add(1, 1, "A", NodeStatus::SUCCESS, NodeStatus::RUNNING, true);
  ASSERT_EQ(inserted.count(), 1);
  // rowsInserted carries the parent, the first and the last row. The live row is number 1 because
  // the bulk row before it counts although it was not announced.
  EXPECT_EQ(inserted.front().at(1).toInt(), 1);
  EXPECT_EQ(inserted.front().at(2).toInt(), 1);

  // A batch is one announcement; its rows are as if added one by one, out-of-order times too.
  model.addLiveTransitions({{Microseconds(5), 2, "B", NodeStatus::RUNNING, NodeStatus::IDLE},
                            {Microseconds(3), 2, "ignored", NodeStatus::FAILURE, NodeStatus::RUNNING}});
  // An empty batch has no first and last row to name, so it must not emit anything; the count
  // below stays at two.
  model.addLiveTransitions({});
  ASSERT_EQ(inserted.count(), 2);
  EXPECT_EQ(inserted.back().at(1).toInt(), 2);
  EXPECT_EQ(inserted.back().at(2).toInt(), 3);
  EXPECT_EQ(at(3, 1).toString(), "B") << "a uid keeps the name of its first row";
  EXPECT_EQ(model.status(3), NodeStatus::FAILURE);
  EXPECT_EQ(at(3, 2).toString(), "RUNNING");
  ASSERT_TRUE(model.setTimeRange(Microseconds(4), Microseconds(10)));
  // The four rows have the times 0, 1, 5 and 3 µs, in time order 0, 1, 3, 5. Only 5 lies at or
  // after 4 µs, and it has place 3 in that order. The pair 3, 4 therefore means row 2 of the
  // table, not row 3.
  EXPECT_EQ(model.cutRange(), std::make_pair(3, 4)) << "rows from 4 us on, in time order";
}

TEST_F(TransitionsModelTest, ShowingFullNamesAlwaysNotifiesTheNameColumn)
{
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  model.setShowFullname(false);
  EXPECT_EQ(changed.count(), 0) << "no rows, nothing to announce";
  add(0, 1, "A");
  add(1, 2, "B");
  // Repeats the value already set. Once there are rows the notice comes all the same, and it spans
  // the name column from the first row to the last.
  model.setShowFullname(false);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.front().at(0).toModelIndex(), model.index(0, 1));
  EXPECT_EQ(changed.front().at(1).toModelIndex(), model.index(1, 1));
  EXPECT_EQ(changed.front().at(2).value<QList<int>>(), QList<int>{Qt::DisplayRole});
}

TEST(TransitionsModelNames, FullNamesComeFromTheProjectInTheCurrentFormat)
{
  DataController controller(nullptr);
  const auto action = test_support::makeModel("Move", BT::NodeType::ACTION);
  // The uids follow the order of the nodes, so 12 is Move. No node has the uid 99 used below.
  auto tree = test_support::makeTree("MainTree", {test_support::makeModel("Sequence", BT::NodeType::CONTROL), action},
                                     {11, 12});
  controller.insertTree(TreeID{"tcp://localhost:5555/MainTree", "MainTree"}, tree);

  // The format is a global variable, so it is saved here and restored after the loop. Otherwise
  // later tests in the same process would run with the format of the last case.
  const BT::BTFormat saved = vantu::BTFormat;
  struct Case
  {
    BT::BTFormat format;
    int uid;
    const char* fullName;
  };
  // BRNCR_4 builds the full name from the tree and the node, BRNCR_3 from the node and its uid. A
  // uid the project does not know falls back to the name that came with the row.
  const Case cases[] = {
    {BT::BRNCR_4, 12, "MainTree/Move"},
    {BT::BRNCR_3, 12, "Move::12"},
    {BT::BRNCR_4, 99, "given"},
  };
  for (const Case& c : cases)
  {
    vantu::BTFormat = c.format;
    TransitionsModel model(&controller);
    model.addTransition(Microseconds(0), c.uid, "given", NodeStatus::RUNNING, NodeStatus::IDLE, false);
    model.setShowFullname(true);
    EXPECT_EQ(model.index(0, 1).data().toString(), c.fullName) << c.format << " " << c.uid;
    // Showing full names changes the display only; RawRole still returns the name given with the
    // row.
    EXPECT_EQ(model.index(0, 1).data(TransitionsModel::RawRole).toString(), "given");
  }
  vantu::BTFormat = saved;
}

TEST_F(TransitionsModelTest, CutRangeEndsAtTheWholeMillisecond)
{
  // Offsets from the first row: 0, 1.000, 2.0004, 2.001, 3.000 s.
  for (const std::int64_t us : {10'000'000, 11'000'000, 12'000'400, 12'001'000, 13'000'000})
  {
    add(us, 1, "A");
  }
  struct Case
  {
    std::int64_t start;
    std::int64_t duration;
    std::pair<int, int> range;
    const char* what;
  };
  // The start is exact, but the end counts by whole milliseconds. 10'000'000 + 2'000'000 ends in
  // the millisecond of 12'000'000, which also holds the row at 12'000'400 but not the one at
  // 12'001'000, so the range is 0 to 3. One microsecond less ends at 11'999'999, a millisecond
  // earlier, and row 2 drops out. Equal bounds mean no rows: the negative length gives 4, 4 and
  // not a reversed pair.
  const Case cases[] = {
    {10'000'000, 2'000'000, {0, 3}, "a row 0.4 ms after the end, in its millisecond, is inside"},
    {10'000'000, 1'999'999, {0, 2}, "an end in the millisecond before excludes it"},
    {11'000'001, 1'000'000, {2, 3}, "a start 1 µs after a row excludes that row"},
    {11'000'000, 0, {1, 2}, "a window of no length keeps the rows of its millisecond"},
    {0, 100'000'000, {0, 5}, "a window around everything"},
    {20'000'000, 5'000'000, {5, 5}, "a window after the last row"},
    {12'500'000, -1'000'000, {4, 4}, "a negative length keeps nothing"},
  };
  for (const Case& c : cases)
  {
    model.setTimeRange(Microseconds(c.start), Microseconds(c.duration));
    EXPECT_EQ(model.cutRange(), c.range) << c.what;
    for (int row = 0; row < model.rowCount(); ++row)
    {
      // These rows were added in time order, so places in the cut range equal row numbers and can
      // be compared directly.
      EXPECT_EQ(model.isInCutRange(row), row >= c.range.first && row < c.range.second) << c.what << " row " << row;
    }
  }
}

TEST_F(TransitionsModelTest, UnchangedWindowKeepsItsRangeWhenRowsArrive)
{
  add(0, 1, "A");
  add(1'000, 1, "A");
  EXPECT_TRUE(model.setTimeRange(Microseconds(0), Microseconds(5'000)));
  EXPECT_EQ(model.cutRange(), std::make_pair(0, 2));
  add(2'000, 1, "A");
  // The same window is not searched again, so the new row at 2'000 µs stays outside although its
  // time lies within it.
  EXPECT_FALSE(model.setTimeRange(Microseconds(0), Microseconds(5'000)));
  EXPECT_EQ(model.cutRange(), std::make_pair(0, 2));
  // Moving the start by 1 µs makes a different window and so a new search: row 0 falls out, and
  // the row added last comes in.
  EXPECT_TRUE(model.setTimeRange(Microseconds(1), Microseconds(5'000)));
  EXPECT_EQ(model.cutRange(), std::make_pair(1, 3));
}

TEST_F(TransitionsModelTest, LogRowsAreSharedAndTakeEachNodesPreviousStatus)
{
  // Log rows carry a uid but no name, so names are registered separately. Uid 3 gets none, and its
  // row shows an empty name.
  model.setNodeName(1, "A");
  model.setNodeName(2, "B");
  const auto rows = std::make_shared<const std::vector<vantu::LogTransition>>(std::vector<vantu::LogTransition>{
    {Microseconds(1'000), 1, NodeStatus::RUNNING},
    {Microseconds(2'000), 2, NodeStatus::RUNNING},
    {Microseconds(3'000), 1, NodeStatus::SUCCESS},
    {Microseconds(4'000), 2, NodeStatus::FAILURE},
    {Microseconds(5'000), 1, NodeStatus::IDLE},
    {Microseconds(6'000), 3, NodeStatus::RUNNING},
  });
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  model.setLogRows(rows);
  EXPECT_EQ(inserted.count(), 0);
  EXPECT_EQ(rows.use_count(), 2) << "the model holds the log's rows, not a copy";
  ASSERT_EQ(model.rowCount(), 6);
  const char* const names[] = {"A", "B", "A", "B", "A", ""};
  // The previous status is that of the nearest earlier row with the same uid, or IDLE at a uid's
  // first row. Row 3, of uid 2, takes RUNNING from row 1 and not SUCCESS from row 2 just above it.
  const char* const previous[] = {"IDLE", "IDLE", "RUNNING", "RUNNING", "SUCCESS", "IDLE"};
  for (int row = 0; row < model.rowCount(); ++row)
  {
    EXPECT_EQ(at(row, TransitionsModel::NameColumn).toString(), names[row]) << row;
    EXPECT_EQ(at(row, TransitionsModel::PrevColumn).toString(), previous[row]) << row;
    EXPECT_EQ(model.status(row), (*rows)[std::size_t(row)].status) << row;
  }

  // Rows can still be added after a log was set. Such a row brings its own previous status, and
  // the rows of the log keep theirs.
  add(7'000, 2, "B", NodeStatus::IDLE, NodeStatus::FAILURE);
  ASSERT_EQ(model.rowCount(), 7);
  EXPECT_EQ(rows->size(), 6u) << "a row added later leaves the log alone";
  EXPECT_EQ(at(6, TransitionsModel::PrevColumn).toString(), "FAILURE");
  EXPECT_EQ(at(4, TransitionsModel::PrevColumn).toString(), "SUCCESS");
  model.clear();
  EXPECT_EQ(model.rowCount(), 0);
  // Clearing gives up the model's share of the log, which leaves the test's pointer as the only
  // owner.
  EXPECT_EQ(rows.use_count(), 1);
}

TEST_F(TransitionsModelTest, RowsOutOfOrderAreSearchedInTimestampOrder)
{
  // A peer's rows need not come sorted: offsets 0, 5, 1, 3, 4 ms, added one by one or as a log.
  const std::int64_t times[] = {100'000, 105'000, 101'000, 103'000, 104'000};
  std::vector<vantu::LogTransition> log;
  for (const std::int64_t us : times)
  {
    log.push_back({Microseconds(us), 1, NodeStatus::RUNNING});
  }
  for (const bool asLog : {false, true})
  {
    SCOPED_TRACE(asLog);
    model.clear();
    if (asLog)
    {
      model.setLogRows(std::make_shared<const std::vector<vantu::LogTransition>>(log));
    }
    else
    {
      for (const std::int64_t us : times)
      {
        add(us, 1, "A");
      }
    }
    // The window outlives `clear`; one a microsecond longer, inside the same millisecond, makes
    // the model search again.
    model.setTimeRange(Microseconds(101'000), Microseconds(asLog ? 3'001 : 3'000));
    EXPECT_EQ(model.cutRange().second - model.cutRange().first, 3);
    // In time order the rows are 0, 2, 3, 4, 1. The window from 101'000 to 104'000 µs holds three
    // of them, rows 2, 3 and 4. Row 1, at 105'000 µs, is outside although it stands before them in
    // the table.
    const bool expected[] = {false, false, true, true, true};
    for (int row = 0; row < model.rowCount(); ++row)
    {
      EXPECT_EQ(model.isInCutRange(row), expected[row]) << row;
    }
  }
}

TEST_F(TransitionsModelTest, RowsInsideStayInsideWhenALaterRowComesOutOfOrder)
{
  add(0, 1, "A");
  add(2'000, 1, "A");
  model.setTimeRange(Microseconds(0), Microseconds(10'000));
  // In time order this row falls between the other two and shifts their places. The old range 0 to
  // 2, applied to the new order, would take in rows 0 and 2 and lose row 1, so membership has to
  // hold to the rows found when the window was set.
  add(1'000, 1, "A");
  EXPECT_TRUE(model.isInCutRange(0));
  EXPECT_TRUE(model.isInCutRange(1));
  EXPECT_FALSE(model.isInCutRange(2)) << "rows added later wait for the next window";
  // One microsecond more makes it a different window, and the new search takes in the row at 1'000
  // µs.
  model.setTimeRange(Microseconds(0), Microseconds(10'001));
  EXPECT_TRUE(model.isInCutRange(2));
}

}  // namespace
