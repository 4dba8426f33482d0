/*
 * Drives the query builder panel through its own buttons, fields and table, with file and colour
 * dialogs answered in advance. A query makes a round trip: the panel sends it out with
 * queryRequested, whether typed or loaded from a file, and lists it only once onQueryAdded brings
 * it back. The tests play the evaluation's part in that exchange through addQueries. Signal spies
 * count what the panel reports, so where a spy is created decides which events it sees. Child
 * widgets are looked up by object name, which ties the tests to the names in the form.
 */
#include <QColorDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "replay/new_query.h"
#include "replay/queries_model.h"
#include "replay/widgets/query_builder_widget.h"
#include "test_support.h"
#include "utils/headless_file_answers.h"
#include "utils/modal_dialog.h"

namespace
{
using test_support::LogCapture;
using vantu::QueryInfo;

// The cycle test works out its expected colours from positions in this array, so values and order
// must both match what the widget hands out.
const std::array<std::string, 5> kCycle{"#ef2929", "#8ae234", "#729fcf", "#ad7fa8", "#fcaf3e"};

class QueryBuilderTest : public ::testing::Test
{
protected:
  // The preset answers are held outside the fixture. One left over from a failed test could
  // otherwise be taken by a dialog in a later test.
  void TearDown() override
  {
    ClearFileDialogAnswers();
    ClearModalDialogAnswers();
  }

  template <typename T>
  T* child(const char* name)
  {
    // ASSERT_NE cannot be used in a function that returns a value, so a wrong name is reported
    // here and null still goes back to the caller.
    T* found = widget.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  // Adds the queries as the evaluation hands them back.
  void addQueries(std::initializer_list<const char*> filters)
  {
    for (const char* filter : filters)
    {
      // A new query has no colour and order -1; the panel and its model fill in both while adding
      // it.
      widget.onQueryAdded(vantu::NewQuery(QueryInfo::NodeType, filter));
    }
  }

  std::string filters() const
  {
    std::string text;
    for (const auto& query : widget.model()->queries())
    {
      text += query->info.filter;
    }
    return text;
  }

  void select(int row) { child<QTableView>("tableView")->selectRow(row); }

  // Each test gets a new widget, but the position in the colour cycle outlives it, so no test may
  // count on a particular first colour.
  QueryBuilderWidget widget;
  QTemporaryDir dir;
};

TEST_F(QueryBuilderTest, BuildsAQueryFromTheFilterField)
{
  QSignalSpy requested(&widget, &QueryBuilderWidget::queryRequested);
  auto* field = child<QLineEdit>("lineEditFilter");
  auto* add = child<QPushButton>("buttonAddFilter");
  EXPECT_FALSE(add->isEnabled());
  // Both names are passed in and the radio buttons decide which one fills the field: the model
  // name at first, the instance name once rbName is checked.
  widget.setNodeFilter("Main/grip", "AlwaysFailure");
  EXPECT_EQ(field->text(), "AlwaysFailure");
  EXPECT_TRUE(add->isEnabled());
  add->click();
  child<QRadioButton>("rbName")->setChecked(true);
  widget.setNodeFilter("Main/grip", "AlwaysFailure");
  EXPECT_EQ(field->text(), "Main/grip");
  add->click();
  ASSERT_EQ(requested.size(), 2);
  const auto byType = requested[0][0].value<vantu::LogQuery::Ptr>();
  const auto byName = requested[1][0].value<vantu::LogQuery::Ptr>();
  EXPECT_EQ(byType->info.type, QueryInfo::NodeType);
  EXPECT_EQ(byType->info.filter, "AlwaysFailure");
  EXPECT_EQ(byName->info.type, QueryInfo::InstanceName);
  EXPECT_EQ(byName->info.filter, "Main/grip");
  EXPECT_EQ(byName->order, -1);
  EXPECT_TRUE(byName->color.empty());
  EXPECT_GT(byName->info.uid, byType->info.uid);
  // Nothing is listed before the evaluation hands the query back; the field keeps its text.
  EXPECT_EQ(widget.model()->rowCount(), 0);
  EXPECT_EQ(field->text(), "Main/grip");

  field->clear();
  EXPECT_FALSE(add->isEnabled());
  LogCapture log;
  // Calling the slot directly gets past the disabled button and shows that the slot checks for an
  // empty filter itself.
  widget.onQueryAddRequested();
  EXPECT_EQ(requested.size(), 2);
  EXPECT_TRUE(log.contains(R"("Error in filtering..." : "The filter is empty, can't create a query.")"));
}

TEST_F(QueryBuilderTest, ColoursCycleOverTheWholeProcess)
{
  QSignalSpy changed(&widget, &QueryBuilderWidget::changed);
  // The field is filled first so that the check below can show that adding a query empties it.
  widget.setNodeFilter("", "Sequence");
  addQueries({"A"});
  EXPECT_TRUE(child<QLineEdit>("lineEditFilter")->text().isEmpty());
  // Tests run earlier in the same process may have advanced the cycle, so the start is read from
  // the colour A received.
  const auto first = std::ranges::find(kCycle, widget.model()->queries()[0]->color);
  ASSERT_NE(first, kCycle.end());
  const std::size_t start = std::size_t(first - kCycle.begin());

  // Cleared in between, brought along, or not a colour QColor reads (no style sheet from a file).
  widget.clear();
  addQueries({"B", "C"});
  auto kept = vantu::NewQuery(QueryInfo::NodeType, "D");
  kept->color = "#123456";
  widget.onQueryAdded(kept);
  auto injected = vantu::NewQuery(QueryInfo::NodeType, "E");
  // Pasted into the button's style sheet, this text would close the QPushButton rule and open
  // another one. E gets the next colour of the cycle instead.
  injected->color = "red} QWidget{background-image:url(/etc/passwd)";
  widget.onQueryAdded(injected);
  addQueries({"F", "G", "H"});
  std::vector<std::string> colors;
  for (const auto& query : widget.model()->queries())
  {
    colors.push_back(query->color);
  }
  std::vector<std::string> expected;
  // Six queries draw from the cycle: B, C, E, F, G and H. If A had position 3, they get 4, 0, 1,
  // 2, 3 and 4.
  for (std::size_t i = 1; i <= 6; ++i)
  {
    expected.push_back(kCycle[(start + i) % kCycle.size()]);
  }
  // D stands third, after B and C, and its own colour does not use up a step of the cycle.
  expected.insert(expected.begin() + 2, "#123456");
  EXPECT_EQ(colors, expected);
  // One for A and seven for B to H; clearing the list in between adds none.
  EXPECT_EQ(changed.size(), 8);  // one per colour button

  // The widget set on the cell is a container, so the button has to be looked up inside it.
  auto* button = child<QTableView>("tableView")->indexWidget(widget.model()->index(2, 3))->findChild<QPushButton*>();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->styleSheet(), "QPushButton{background-color:#123456}");
  EXPECT_EQ(button->toolTip(), "Click to choose another color");
  auto* injectedButton =
      child<QTableView>("tableView")->indexWidget(widget.model()->index(3, 3))->findChild<QPushButton*>();
  EXPECT_EQ(injectedButton->styleSheet(), QString("QPushButton{background-color:%0}").arg(colors[3].c_str()));
}

TEST_F(QueryBuilderTest, ColourButtonAsksForAnotherColour)
{
  addQueries({"A"});
  const auto query = widget.model()->queries()[0];
  const std::string before = query->color;
  auto* button = child<QTableView>("tableView")->indexWidget(widget.model()->index(0, 3))->findChild<QPushButton*>();
  ASSERT_NE(button, nullptr);
  QSignalSpy changed(&widget, &QueryBuilderWidget::changed);
  button->click();  // headless: the dialog is rejected
  EXPECT_EQ(query->color, before);
  EXPECT_EQ(changed.size(), 0);
  // The callback receives the open dialog and returns its result code. The cast holds only as long
  // as the button opens a QColorDialog.
  PresetModalDialogAnswer([](QDialog& dialog) {
    static_cast<QColorDialog&>(dialog).setCurrentColor(QColor(0x12, 0xAB, 0xEF));
    return int(QDialog::Accepted);
  });
  button->click();
  // The colour is stored as lower-case hex text, the same form as the cycle's own colours.
  EXPECT_EQ(query->color, "#12abef");
  EXPECT_EQ(button->styleSheet(), "QPushButton{background-color:#12abef}");
  EXPECT_EQ(changed.size(), 1);
}

TEST_F(QueryBuilderTest, SelectedRowMovesAndIsRemoved)
{
  addQueries({"A", "B", "C"});
  auto* up = child<QPushButton>("buttonMoveUp");
  auto* down = child<QPushButton>("buttonMoveDown");
  auto* remove = child<QPushButton>("buttonRemoveFilter");
  EXPECT_FALSE(up->isEnabled());
  select(1);
  EXPECT_TRUE(up->isEnabled() && down->isEnabled() && remove->isEnabled());

  // The spy starts after the three additions, which would have been counted as changes too.
  QSignalSpy changed(&widget, &QueryBuilderWidget::changed);
  up->click();
  EXPECT_EQ(filters(), "BAC");
  EXPECT_EQ(changed.size(), 1);
  up->click();  // B is now on the first row
  EXPECT_EQ(filters(), "BAC");
  // The selection travels with the moved row, so this click takes B from row 0 back to row 1.
  down->click();
  EXPECT_EQ(filters(), "ABC");
  select(2);
  down->click();
  EXPECT_EQ(filters(), "ABC");
  // Only the two real moves count; clicks at the upper and lower edge report nothing.
  EXPECT_EQ(changed.size(), 2);

  QSignalSpy removed(&widget, &QueryBuilderWidget::queryRemoved);
  select(1);
  // The uid is read before the click, because afterwards row 1 holds C.
  const int uid = widget.model()->queries()[1]->info.uid;
  remove->click();
  ASSERT_EQ(removed.size(), 1);
  EXPECT_EQ(removed[0][0].toInt(), uid);
  EXPECT_EQ(filters(), "AC");
  // C moves up to row 1 but keeps order 2, as removal does not renumber.
  EXPECT_EQ(widget.model()->queries()[1]->order, 2);

  // Hiding a query is a change for the timeline.
  widget.model()->setData(widget.model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
  // Two moves and this hiding make three, so the removal above was announced by queryRemoved
  // alone.
  EXPECT_EQ(changed.size(), 3);
  widget.model()->setData(widget.model()->index(0, 2), "X", Qt::EditRole);
  EXPECT_EQ(changed.size(), 3);

  QSignalSpy requested(&widget, &QueryBuilderWidget::queryRequested);
  widget.clear();
  EXPECT_EQ(widget.model()->rowCount(), 0);
  // The one signal is from the remove button: clearing the panel announces no removal for the rows
  // it drops.
  EXPECT_EQ(removed.size() + requested.size(), 1);
  EXPECT_EQ(changed.size(), 3);
}

TEST_F(QueryBuilderTest, SavesAndLoadsQueryFiles)
{
  addQueries({"Sequence", "Fallback"});
  // Hiding one query lets the reload show that visibility is stored and not just left at its
  // default.
  widget.model()->queries()[1]->visible = false;
  // The answer has no extension; the panel adds .btquery itself.
  PresetFileDialogAnswer(dir.filePath("saved"));
  widget.onSaveRequested();
  QFile saved(dir.filePath("saved.btquery"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(saved.readAll().contains("\"filter\": \"Fallback\""));

  QSignalSpy requested(&widget, &QueryBuilderWidget::queryRequested);
  PresetFileDialogAnswer(saved.fileName());
  widget.onLoadRequested();
  ASSERT_EQ(requested.size(), 2);
  EXPECT_EQ(requested[0][0].value<vantu::LogQuery::Ptr>()->info.filter, "Sequence");
  EXPECT_FALSE(requested[1][0].value<vantu::LogQuery::Ptr>()->visible);
  EXPECT_EQ(widget.model()->rowCount(), 2);  // nothing is cleared first

  // A wrong type anywhere refuses the whole file.
  QFile wrong(dir.filePath("wrong.btquery"));
  ASSERT_TRUE(wrong.open(QIODevice::WriteOnly));
  // The first query is valid, yet it must not be requested either. The message counts queries from
  // 1.
  wrong.write(R"({"Queries": [{"type": 0, "filter": "ok"}, {"type": 0, "filter": "x", "color": 3}]})");
  wrong.close();
  LogCapture log;
  PresetFileDialogAnswer(wrong.fileName());
  widget.onLoadRequested();
  EXPECT_EQ(requested.size(), 2);
  EXPECT_TRUE(log.contains(R"("Error parsing file" : "Not a valid file:\nquery 2: \"color\" is not a string")"));

  // A cancelled dialog does nothing.
  widget.onLoadRequested();
  widget.onSaveRequested();
  EXPECT_EQ(requested.size(), 2);
}

TEST_F(QueryBuilderTest, ReportsFilesThatCannotBeWritten)
{
  addQueries({"Sequence"});
  // A missing parent folder makes opening fail whatever rights the user running the test has.
  const QString unwritable = dir.filePath("missing/folder/out");
  LogCapture log;
  PresetFileDialogAnswer(unwritable);
  widget.onSaveRequested();
  EXPECT_TRUE(log.contains(R"([headless] "Error writing file")"));

  QSignalSpy exported(&widget, &QueryBuilderWidget::queryStatisticsExportRequested);
  PresetFileDialogAnswer(unwritable);
  widget.onExportStatisticsRequested();
  // One line comes from saving and one from exporting, as both use the same title.
  EXPECT_EQ(log.lines().filter("Error writing file").size(), 2);
  // The picture of the timeline is still asked for.
  ASSERT_EQ(exported.size(), 1);
  EXPECT_EQ(exported[0][0].toString(), unwritable + ".btstats");

  PresetFileDialogAnswer(dir.filePath("stats.btstats"));
  widget.onExportStatisticsRequested();
  ASSERT_EQ(exported.size(), 2);
  EXPECT_TRUE(QFile::exists(dir.filePath("stats.btstats")));
  EXPECT_EQ(log.lines().filter("Error writing file").size(), 2);
  widget.onExportStatisticsRequested();
  EXPECT_EQ(exported.size(), 2);
}
}  // namespace
