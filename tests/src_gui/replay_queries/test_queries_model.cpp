/*
 * Exercises the table model that lists the replay queries: what each cell shows, how the check box
 * writes to a query, how orders are numbered, and how rows move by call or by drop. The fixture
 * puts A, B and C into the model before each test, and tests then change queries through the
 * pointers the model hands out. Most row checks go through rows(), which folds filters and orders
 * into one string such as A0B1C2, so sequence and numbering are compared together. A drag is mime
 * data that carries a source row, and a drop turns it back into a move.
 */
#include <QDataStream>
#include <QFont>
#include <QMimeData>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

#include "replay/new_query.h"
#include "replay/queries_model.h"

namespace
{
using vantu::QueryInfo;

class QueriesModelTest : public ::testing::Test
{
protected:
  // One test calls this again after clear(), so it must work on an emptied model as well as on a
  // new one.
  void SetUp() override
  {
    for (const char* filter : {"A", "B", "C"})
    {
      model.addQuery(vantu::NewQuery(QueryInfo::NodeType, filter));
    }
  }

  // The filters row by row, and their orders.
  std::string rows() const
  {
    std::string text;
    for (const auto& query : model.queries())
    {
      // Filter and order are joined without a separator, which stays readable only while both have
      // one character.
      text += query->info.filter + std::to_string(query->order);
    }
    return text;
  }

  // Qt gives the mime data to the caller to delete, hence the unique_ptr. Column 2 is used because
  // its cells are draggable, unlike those of column 3.
  std::unique_ptr<QMimeData> dragOfRow(int row) const
  {
    return std::unique_ptr<QMimeData>(model.mimeData({model.index(row, 2)}));
  }

  QueriesModel model;
};

TEST_F(QueriesModelTest, ShowsEachColumn)
{
  auto query = model.queries()[0];
  // 12999 microseconds must appear as 12 milliseconds: the rest is cut off, not rounded up to 13.
  query->results.running_duration = Microseconds{12999};
  query->results.success_count = 3;
  query->results.failure_count = 4;
  const QString statistics("- Type: Node Type\n- Total Time in RUNNING state: 12 Milliseconds\n"
                           "- Number of Successes: 3\n- Number of Failures: 4");
  EXPECT_EQ(model.columnCount(), 4);
  EXPECT_EQ(model.data(model.index(0, 0), Qt::CheckStateRole), Qt::Checked);
  EXPECT_FALSE(model.data(model.index(0, 0), Qt::DisplayRole).isValid());
  EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole), "T");
  EXPECT_TRUE(model.data(model.index(0, 1), Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole), "A");
  // Column 0 is left out because its tool tip explains the check box instead of the statistics.
  for (const int column : {1, 2, 3})
  {
    EXPECT_EQ(model.data(model.index(0, column), Qt::ToolTipRole), statistics) << column;
  }
  query->info.type = QueryInfo::InstanceName;
  EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole), "N");
  // A type without an enumerator can come in from a query file, so the model has to show it
  // without failing.
  query->info.type = QueryInfo::Type(9);
  EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole), "");
  EXPECT_TRUE(model.data(model.index(0, 1), Qt::ToolTipRole).toString().startsWith("- Type: Unknown\n"));
  EXPECT_FALSE(model.data(model.index(3, 0), Qt::CheckStateRole).isValid());

  EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole), "Filter");
  EXPECT_EQ(model.headerData(3, Qt::Horizontal, Qt::ToolTipRole), "Color in the timeline");
  EXPECT_FALSE(model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());

  const Qt::ItemFlags moved = Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  // The mask drops flags this test has no interest in, such as selectable, so only dragging,
  // dropping and checking are compared.
  EXPECT_EQ(model.flags(model.index(0, 0)) & (moved | Qt::ItemIsUserCheckable), moved | Qt::ItemIsUserCheckable);
  EXPECT_EQ(model.flags(model.index(0, 2)) & (moved | Qt::ItemIsUserCheckable), moved);
  EXPECT_EQ(model.flags(model.index(0, 3)) & moved, Qt::ItemFlags{});
  // Qt asks the invalid index for its flags when a drop lands between rows or below them, so it
  // has to accept drops.
  EXPECT_EQ(model.flags({}), moved);
}

TEST_F(QueriesModelTest, CheckBoxShowsOrHidesTheQuery)
{
  QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
  const QModelIndex box = model.index(1, 0);
  ASSERT_TRUE(model.setData(box, Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_FALSE(model.queries()[1]->visible);
  EXPECT_EQ(model.data(box, Qt::ToolTipRole), "Toggle the checkbox to show the results in the timeline");
  ASSERT_EQ(changes.size(), 1);
  // The third argument of dataChanged is the list of changed roles.
  EXPECT_EQ(changes[0][2].value<QList<int>>(), QList<int>{Qt::CheckStateRole});
  ASSERT_TRUE(model.setData(box, Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(model.data(box, Qt::ToolTipRole), "Shows the results in the timeline\nToggle the checkbox to hide");

  // Nothing else is editable.
  EXPECT_FALSE(model.setData(model.index(1, 2), "X", Qt::EditRole));
  // The role alone is not enough: a check state is taken in column 0 and refused in column 1.
  EXPECT_FALSE(model.setData(model.index(1, 1), Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_EQ(rows(), "A0B1C2");
}

TEST_F(QueriesModelTest, RemovalLeavesGapsUntilTheNextAddition)
{
  EXPECT_EQ(model.uid(model.index(1, 0)), model.queries()[1]->info.uid);
  EXPECT_EQ(model.uid(model.index(5, 0)), -1);
  EXPECT_EQ(model.query(model.index(5, 0)), nullptr);
  model.remove(model.index(1, 0));
  EXPECT_EQ(rows(), "A0C2");
  // C kept order 2 after B was removed. Adding D renumbers all rows, so C becomes 1 and D gets 2.
  model.addQuery(vantu::NewQuery(QueryInfo::NodeType, "D"));
  EXPECT_EQ(rows(), "A0C1D2");
  model.remove(model.index(7, 0));
  EXPECT_EQ(model.rowCount(), 3);
}

TEST_F(QueriesModelTest, MovesOneQueryPastItsNeighbours)
{
  QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
  EXPECT_TRUE(model.move(1, 0));  // the up button on B
  EXPECT_EQ(rows(), "B0A1C2");
  EXPECT_EQ(moves.size(), 1);
  // The second argument is the row where the query ends up, so B goes from row 0 to row 2. Qt's
  // beginMoveRows would count this same move as destination 3.
  EXPECT_TRUE(model.move(0, 2));
  EXPECT_EQ(rows(), "A0C1B2");
  EXPECT_TRUE(model.move(2, 0));
  EXPECT_EQ(rows(), "B0A1C2");
  // Up on the first row, down on the last, a row beyond the table.
  EXPECT_FALSE(model.move(-1, 0));
  EXPECT_FALSE(model.move(3, 2));
  EXPECT_FALSE(model.move(1, 1));
  EXPECT_EQ(rows(), "B0A1C2");
  EXPECT_EQ(moves.size(), 3);
}

TEST_F(QueriesModelTest, DragCarriesTheSourceRow)
{
  EXPECT_EQ(model.mimeTypes().last(), "source_row");
  EXPECT_EQ(model.mimeData({}), nullptr);
  const auto drag = dragOfRow(2);
  ASSERT_NE(drag, nullptr);
  // QDataStream writes big-endian by default, so the 32-bit row 2 becomes these four bytes.
  EXPECT_EQ(drag->data("source_row"), QByteArray::fromHex("00000002"));
  EXPECT_TRUE(drag->hasFormat(model.mimeTypes().first()));
  EXPECT_EQ(model.supportedDropActions(), Qt::MoveAction);
}

TEST_F(QueriesModelTest, DropsGoBetweenRows)
{
  // The row of a drop names the gap above that row. When the source lies above the gap, taking it
  // out shifts the gap up by one: source 0 and gap 1 give row 0, which is no move.
  struct Case
  {
    int source;
    int row;
    bool moved;
    std::string rows;
  } cases[] = {
    {0, -1, true, "B0C1A2"},  // below the last row: 3, lowered to 2
    {0, 3, true, "B0C1A2"},
    {2, 0, true, "C0A1B2"},
    {0, 1, false, "A0B1C2"},  // between itself and its neighbour
    {1, 1, false, "A0B1C2"},
    {5, 0, false, "A0B1C2"},  // no such row
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.source * 10 + c.row);
    // Earlier cases reorder the rows, so each one starts from a refilled model.
    model.clear();
    SetUp();
    QMimeData drag;
    QByteArray row;
    QDataStream(&row, QIODevice::WriteOnly) << qint32(c.source);
    drag.setData("source_row", row);
    // Row 5 passes here too, since this check does not look at the source row; dropMimeData is
    // what turns it down.
    EXPECT_TRUE(model.canDropMimeData(&drag, Qt::MoveAction, c.row, 0, {}));
    EXPECT_EQ(model.dropMimeData(&drag, Qt::MoveAction, c.row, 0, {}), c.moved);
    EXPECT_EQ(rows(), c.rows);
  }
  // Onto a row, or without a source row: refused.
  const auto drag = dragOfRow(0);
  EXPECT_FALSE(model.canDropMimeData(drag.get(), Qt::MoveAction, -1, -1, model.index(1, 0)));
  EXPECT_FALSE(model.dropMimeData(drag.get(), Qt::MoveAction, -1, -1, model.index(1, 0)));
  QMimeData text;
  // The text reads like a row number, but it is stored under another format than source_row.
  text.setText("0");
  EXPECT_FALSE(model.canDropMimeData(&text, Qt::MoveAction, 1, 0, {}));
  EXPECT_EQ(rows(), "A0B1C2");
}
}  // namespace
