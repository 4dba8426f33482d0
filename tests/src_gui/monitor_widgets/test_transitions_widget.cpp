/*
 * Tests the transitions log from the inside out: the splitting of filter text into words, the form
 * that builds such text, the proxy that hides rows of a TransitionsModel, and finally the whole
 * panel. The proxy tests compare names read through the proxy with the rows put into the source
 * model. The panel tests reach child widgets by object name, operate them, and look at the visible
 * rows or at signals caught by a QSignalSpy. They share a fixture that clears the stored settings
 * before it builds the panel, because the panel restores its options from them. Times are absolute
 * microseconds, while ranges are given as a start and a duration.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "../test_support.h"
#include "data_controller.h"
#include "utils/filter_words.h"
#include "utils/transitions_model.h"
#include "widgets/filter_options_widget.h"
#include "widgets/transitions_filter_model.h"
#include "widgets/transitions_widget.h"

namespace
{

using BT::NodeStatus;

TEST(FilterWords, SplitIntoIncludeAndExcludeWords)
{
  struct Case
  {
    QString filter;
    QStringList in, out;
  };
  // The separator is the space alone, so runs of spaces give no empty words and a tab stays inside
  // its word. One leading dash is taken off: "--x" excludes "-x", and a lone "-" excludes the
  // empty word.
  const Case cases[] = {
    {"move -sub", {"move"}, {"sub"}},
    {"  a   b  ", {"a", "b"}, {}},
    {"-", {}, {""}},
    {"a\tb -", {"a\tb"}, {""}},
    {"--x", {}, {"-x"}},
    {"   ", {}, {}},
  };
  for (const Case& c : cases)
  {
    // The list starts filled to show that the include words are appended to what the caller
    // already holds.
    QStringList in{"kept"};
    QStringList out;
    GetInOutFilters(c.filter, in, out);
    EXPECT_EQ(in, QStringList{"kept"} + c.in) << c.filter.toStdString();
    EXPECT_EQ(out, c.out) << c.filter.toStdString();
  }
}

TEST(FilterOptions, FieldsMakeAndShowTheFilterText)
{
  FilterOptionsWidget options;
  auto* in = options.findChild<QLineEdit*>("filterInLineEdit");
  auto* out = options.findChild<QLineEdit*>("filterOutLineEdit");
  struct Case
  {
    QString in, out, filter;
  };
  // Runs of spaces collapse, and each exclude part is joined with a space before its dash. With no
  // include words that space remains, which gives " -c" rather than "-c".
  const Case cases[] = {
    {"a  b", "c", "a b -c"},
    {"", "c", " -c"},
    {"move", "", "move"},
    {"", "", ""},
  };
  for (const Case& c : cases)
  {
    in->setText(c.in);
    out->setText(c.out);
    EXPECT_EQ(options.getCurrentFilter(), c.filter) << c.in.toStdString() << "|" << c.out.toStdString();
  }
  // The reverse direction sorts mixed words by their dash: "x -y  z -w" fills the fields with "x
  // z" and "y w", keeping the order within each group.
  options.setCurrentFilter("x -y  z -w");
  EXPECT_EQ(in->text(), "x z");
  EXPECT_EQ(out->text(), "y w");

  QSignalSpy accepted(&options, &FilterOptionsWidget::accepted);
  QSignalSpy rejected(&options, &FilterOptionsWidget::rejected);
  options.findChild<QPushButton*>("buttonOk")->click();
  options.findChild<QPushButton*>("buttonCancel")->click();
  EXPECT_EQ(accepted.count(), 1);
  EXPECT_EQ(rejected.count(), 1);
  // A default button in a dialog is pressed by Enter, so the form can be accepted from the
  // keyboard.
  EXPECT_TRUE(options.findChild<QPushButton*>("buttonOk")->isDefault());
}

// Counts the rows the proxy tests, to tell a re-filter from none.
class CountingFilter : public TransitionsFilterModel
{
public:
  using TransitionsFilterModel::TransitionsFilterModel;
  // Mutable because filterAcceptsRow() is const; tests set it back to 0 just before the call they
  // measure.
  mutable int tested = 0;

protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override
  {
    ++tested;
    return TransitionsFilterModel::filterAcceptsRow(row, parent);
  }
};

// Reads through the proxy's own indexes, so the list reflects both which rows are shown and their
// order.
QStringList shownNames(const QAbstractItemModel& proxy)
{
  QStringList names;
  for (int row = 0; row < proxy.rowCount(); ++row)
  {
    names << proxy.index(row, TransitionsModel::NameColumn).data().toString();
  }
  return names;
}

TEST(TransitionsFilter, WordsStatusAndRange)
{
  TransitionsModel model(nullptr);
  // Two rows share a uid and a name and differ in status alone, which separates plain IDLE from
  // IDLE_FROM_SUCCESS when idle rows are hidden.
  const struct
  {
    int uid;
    const char* name;
    NodeStatus status;
  } rows[] = {
    {1, "MoveBase", NodeStatus::RUNNING},
    {2, "MoveSubgoal", NodeStatus::RUNNING},
    {3, "Check", NodeStatus::IDLE},
    {3, "Check", NodeStatus::IDLE_FROM_SUCCESS},
  };
  std::int64_t time = 0;
  for (const auto& row : rows)
  {
    // The time is raised before it is used, so the four rows lie at 1000, 2000, 3000 and 4000 us.
    // They are added before a proxy is attached, with false as the last argument; the live test
    // passes true.
    model.addTransition(Microseconds(time += 1000), row.uid, row.name, row.status, NodeStatus::IDLE, false);
  }
  CountingFilter proxy(&model);

  struct Case
  {
    QString filter;
    QStringList shown;
  };
  // A row needs all include words and none of the excluded ones, whatever the case of the letters.
  // "e c" keeps "Check", which has both letters, and drops "MoveBase", which has no c. A lone "-"
  // excludes the empty text, which is part of every name, so no row is left. Blank text holds no
  // words and hides nothing.
  const Case cases[] = {
    {"move -sub", {"MoveBase"}},
    {"MOVE", {"MoveBase", "MoveSubgoal"}},
    {"-", {}},
    {"   ", {"MoveBase", "MoveSubgoal", "Check", "Check"}},
    {"e c", {"Check", "Check"}},
    {"", {"MoveBase", "MoveSubgoal", "Check", "Check"}},
  };
  for (const Case& c : cases)
  {
    proxy.setFilter(c.filter);
    EXPECT_EQ(shownNames(proxy), c.shown) << c.filter.toStdString();
  }

  proxy.setFilter("move");
  proxy.tested = 0;
  proxy.setFilter("move");
  EXPECT_EQ(proxy.tested, 0) << "a repeated text does not re-filter";
  proxy.setFilter("");

  proxy.setHideIdleStatus(true);
  EXPECT_EQ(shownNames(proxy), (QStringList{"MoveBase", "MoveSubgoal", "Check"})) << "IDLE_FROM_ rows stay";
  proxy.setHideIdleStatus(false);

  // The arguments are the switch, the start and the duration. The range 2000 + 1000 includes both
  // of its ends, so the rows at 2000 and 3000 us stay while those at 1000 and 4000 us go.
  proxy.setTimeRange(true, Microseconds(2000), Microseconds(1000));
  EXPECT_EQ(shownNames(proxy), (QStringList{"MoveSubgoal", "Check"}));
  proxy.tested = 0;
  proxy.setTimeRange(true, Microseconds(2000), Microseconds(1000));
  EXPECT_EQ(proxy.tested, 0);
  // The start and duration are unchanged here, so the switch by itself has to count as a change
  // and bring all four rows back.
  proxy.setTimeRange(false, Microseconds(2000), Microseconds(1000));
  EXPECT_EQ(proxy.rowCount(), 4);
}

TEST(TransitionsFilter, FullNamesAreFilteredWhenShown)
{
  DataController controller(nullptr);
  controller.insertTree(TreeID{"tcp://localhost:5555/MainTree", "MainTree"},
                        test_support::makeTree("MainTree", {test_support::makeModel("Move", BT::NodeType::ACTION)}, {12}));
  TransitionsModel model(&controller);
  model.addTransition(Microseconds(0), 12, "Move", NodeStatus::RUNNING, NodeStatus::IDLE, false);
  // No tree was inserted with uid 13, so this row has no tree name for the filter to find.
  model.addTransition(Microseconds(1), 13, "Other", NodeStatus::RUNNING, NodeStatus::IDLE, false);
  TransitionsFilterModel proxy(&model);
  proxy.setFilter("maintree");
  EXPECT_EQ(proxy.rowCount(), 0);
  // The filter text stays the same; what changes is the name it is matched against, from "Move" to
  // "MainTree/Move". Without a new pass over the rows, the proxy would keep showing the result for
  // the short names.
  model.setShowFullname(true);
  EXPECT_EQ(shownNames(proxy), QStringList{"MainTree/Move"}) << "the name change re-filters";
  model.setShowFullname(false);
  EXPECT_EQ(proxy.rowCount(), 0);
}

TEST(TransitionsFilter, LiveRowsAreFilteredAsTheyCome)
{
  TransitionsModel model(nullptr);
  TransitionsFilterModel proxy(&model);
  QSignalSpy inserted(&proxy, &QAbstractItemModel::rowsInserted);
  model.addTransition(Microseconds(1000), 1, "Move", NodeStatus::RUNNING, NodeStatus::IDLE, true);
  EXPECT_EQ(inserted.count(), 1);
  // Set between two live rows, so the proxy has to judge each arriving row by the filter of that
  // moment.
  proxy.setHideIdleStatus(true);
  model.addTransition(Microseconds(2000), 1, "Move", NodeStatus::IDLE, NodeStatus::RUNNING, true);
  EXPECT_EQ(inserted.count(), 1) << "a hidden row is not announced";
  model.addTransition(Microseconds(3000), 2, "Check", NodeStatus::RUNNING, NodeStatus::IDLE, true);
  ASSERT_EQ(inserted.count(), 2);
  // Argument 1 of rowsInserted is the first new row in proxy numbering: the third source row
  // becomes proxy row 1, because source row 1 is hidden.
  EXPECT_EQ(inserted.back().at(1).toInt(), 1);
  EXPECT_EQ(shownNames(proxy), (QStringList{"Move", "Check"}));
  EXPECT_EQ(proxy.mapToSource(proxy.index(1, TransitionsModel::TimeColumn)).row(), 2);
  // A hidden source row has no proxy counterpart, so callers of mapFromSource() must be ready for
  // an invalid index.
  EXPECT_FALSE(proxy.mapFromSource(model.index(1, TransitionsModel::TimeColumn)).isValid());
  EXPECT_FALSE(proxy.index(2, 0).isValid());
  model.clear();
  EXPECT_EQ(proxy.rowCount(), 0);
}

TEST(TransitionsFilter, ShownRowsKeepTheirPlaceAcrossAFilterChange)
{
  TransitionsModel model(nullptr);
  const NodeStatus statuses[] = {NodeStatus::RUNNING, NodeStatus::IDLE, NodeStatus::SUCCESS};
  for (int row = 0; row < 3; ++row)
  {
    model.addTransition(Microseconds(row), row, QString("N%1").arg(row), statuses[row], NodeStatus::IDLE, false);
  }
  TransitionsFilterModel proxy(&model);
  // Views hold their selection in persistent indexes. A model reset would invalidate both of
  // these, so a filter change has to move or drop single rows: source row 2 goes from proxy row 2
  // to 1, and row 1 loses its index.
  const QPersistentModelIndex kept(proxy.index(2, TransitionsModel::NameColumn));
  const QPersistentModelIndex hidden(proxy.index(1, TransitionsModel::NameColumn));
  proxy.setHideIdleStatus(true);
  EXPECT_EQ(kept.row(), 1);
  EXPECT_EQ(kept.data().toString(), "N2");
  EXPECT_FALSE(hidden.isValid());

  // The new names concern source rows 0 to 2, but the proxy shows two of them, so the announced
  // range has to be translated to proxy rows 0 to 1.
  QSignalSpy changed(&proxy, &QAbstractItemModel::dataChanged);
  model.setShowFullname(true);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.front().at(0).toModelIndex().row(), 0);
  EXPECT_EQ(changed.front().at(1).toModelIndex().row(), 1) << "the shown rows only";
  proxy.setHideIdleStatus(false);
  EXPECT_EQ(kept.row(), 2);
}

class TransitionsWidgetTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Must come before the constructor, which reads the stored options; otherwise a box checked in
    // an earlier test would still hide rows here.
    QSettings().clear();
    panel = std::make_unique<TransitionsWidget>();
  }

  // Uses EXPECT because gtest's fatal ASSERT macros cannot return from a function with a result. A
  // missing name is reported, and the caller gets null.
  template <typename T>
  T* child(const char* name) const
  {
    T* found = panel->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  // Rows at 10 s + the offsets given, in ms; the panel gets the model and the log's span.
  TransitionsModel* show(const std::vector<std::int64_t>& offsetsUs)
  {
    auto* model = new TransitionsModel(nullptr);
    int uid = 0;
    for (const std::int64_t offset : offsetsUs)
    {
      const NodeStatus status = uid % 2 == 0 ? NodeStatus::RUNNING : NodeStatus::IDLE;
      model->addTransition(kStart + Microseconds(offset), uid, QString("Node%1").arg(uid), status, NodeStatus::IDLE,
                           false);
      ++uid;
    }
    // From here on the panel disposes of the model once another one replaces it, so the returned
    // pointer must not be used after a later show() has taken effect.
    panel->setModel(model, kStart, Microseconds(offsetsUs.back()));
    return model;
  }

  // Asks the model attached to the view, so rows removed by the filters are not counted.
  int shownRows() const { return child<QTableView>("tableView")->model()->rowCount(); }

  // Not zero, so that mixing up an absolute time with an offset from the log's start changes the
  // results.
  static constexpr Microseconds kStart{10'000'000};
  std::unique_ptr<TransitionsWidget> panel;
};

TEST_F(TransitionsWidgetTest, AppliedRangeIsSwappedWhenReversed)
{
  show({0, 1'000'000, 2'000'000, 3'000'000});
  auto* start = child<QDoubleSpinBox>("spinStart");
  auto* end = child<QDoubleSpinBox>("spinEnd");
  EXPECT_DOUBLE_EQ(start->value(), 0.0);
  EXPECT_DOUBLE_EQ(end->value(), 3.0);
  EXPECT_EQ(start->decimals(), 3);

  QSignalSpy requested(panel.get(), &TransitionsWidget::timeRangeChangeRequested);
  // The spin boxes hold seconds from the start of the log. Entered as 2.5 to 0.5, the range goes
  // out as start 0.5 s and duration 2 s, so the second signal argument is a length and not an end
  // time.
  start->setValue(2.5);
  end->setValue(0.5);
  child<QPushButton>("buttonApplyRange")->click();
  ASSERT_EQ(requested.count(), 1);
  EXPECT_EQ(requested.front().at(0).value<Microseconds>(), kStart + Microseconds(500'000));
  EXPECT_EQ(requested.front().at(1).value<Microseconds>(), Microseconds(2'000'000));

  child<QPushButton>("buttonRemoveRange")->click();
  ASSERT_EQ(requested.count(), 2);
  EXPECT_EQ(requested.back().at(0).value<Microseconds>(), kStart) << "the reset asks for the whole log";
  EXPECT_EQ(requested.back().at(1).value<Microseconds>(), Microseconds(3'000'000));
}

TEST_F(TransitionsWidgetTest, TimeFilterIsOffOnlyForTheWholeLog)
{
  TransitionsModel* model = show({0, 1'000'000, 2'000'500});
  panel->setTimeRange(kStart + Microseconds(1'000'000), Microseconds(500'000));
  EXPECT_EQ(shownRows(), 1);
  EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("spinStart")->value(), 1.0);
  EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("spinEnd")->value(), 1.5);

  panel->setTimeRange(kStart, Microseconds(2'000'000));
  EXPECT_EQ(shownRows(), 3) << "0.5 ms short of the whole log: the filter is on, the last row in its millisecond";
  // Range ends count in whole milliseconds: 1'999'999 us falls in millisecond 1999, while the last
  // row at 2'000'500 us lies in millisecond 2000 and drops out.
  panel->setTimeRange(kStart, Microseconds(1'999'999));
  EXPECT_EQ(shownRows(), 2);
  panel->setTimeRange(kStart, Microseconds(2'000'500));
  EXPECT_EQ(shownRows(), 3);
  // This row lies far behind the span given to setModel(). It would be hidden by a range that
  // merely covers the whole log, so it tells a disabled filter from a wide one.
  model->addTransition(kStart + Microseconds(9'000'000), 9, "Late",
                       NodeStatus::SUCCESS, NodeStatus::RUNNING, true);
  EXPECT_EQ(shownRows(), 4) << "with the whole log the time filter is off";
}

TEST_F(TransitionsWidgetTest, SpinsHoldMillisecondsOfLogsLongerThan24Days)
{
  // Thirty days are 2'592'000'000 ms, more than the 2'147'483'647 that a signed 32-bit integer can
  // hold, so a conversion through int would overflow.
  const std::int64_t thirtyDays = 30LL * 86'400'000'000;
  show({0, thirtyDays / 2, thirtyDays + 123'456});
  auto* end = child<QDoubleSpinBox>("spinEnd");
  EXPECT_DOUBLE_EQ(end->value(), 2'592'000.123);
  QSignalSpy requested(panel.get(), &TransitionsWidget::timeRangeChangeRequested);
  // The 999 us are less than a millisecond and must not show in the spin box, which is expected to
  // read exactly 1'296'000 s.
  panel->onPositionUpdated(kStart + Microseconds(thirtyDays / 2 + 999), 1);
  child<QPushButton>("buttonGetStart")->click();
  EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("spinStart")->value(), 1'296'000.0);
  child<QPushButton>("buttonApplyRange")->click();
  ASSERT_EQ(requested.count(), 1);
  EXPECT_EQ(requested.front().at(0).value<Microseconds>(), kStart + Microseconds(thirtyDays / 2));
  // The end was cut to 2'592'000.123 s when it entered the spin box, so the requested duration has
  // 123'000 us left of the original 123'456.
  EXPECT_EQ(requested.front().at(1).value<Microseconds>(), Microseconds(thirtyDays / 2 + 123'000));
}

TEST_F(TransitionsWidgetTest, DoubleClickSeeksWithTheUidOnlyWhenFocusing)
{
  show({0, 1'000, 2'000});
  auto* table = child<QTableView>("tableView");
  QSignalSpy seek(panel.get(), &TransitionsWidget::seekRequested);
  // Emitting the view's signal directly needs no visible window or mouse position. The two clicks
  // use different columns, as the row alone decides what is sought.
  emit table->doubleClicked(table->model()->index(1, 0));
  child<QCheckBox>("checkBoxFocusNode")->setChecked(true);
  emit table->doubleClicked(table->model()->index(2, 1));
  ASSERT_EQ(seek.count(), 2);
  EXPECT_EQ(seek.at(0).at(0).value<Microseconds>(), kStart + Microseconds(1'000));
  // The uid is optional because 0 is a usable uid here; an empty value means that no node is to be
  // focused.
  EXPECT_FALSE(seek.at(0).at(1).value<std::optional<uint16_t>>().has_value());
  EXPECT_EQ(seek.at(1).at(1).value<std::optional<uint16_t>>(), std::optional<uint16_t>(2));
}

TEST_F(TransitionsWidgetTest, PositionSelectsOnlyRowsThatAreShown)
{
  show({0, 1'000, 2'000, 3'000});
  auto* table = child<QTableView>("tableView");
  child<QCheckBox>("checkBoxIdle")->setChecked(true);  // hides the odd rows
  EXPECT_TRUE(panel->skipIdle());
  // The second argument counts source rows. Source row 2 is shown as proxy row 1, and its time
  // text counts from the start of the log, hence "00.002".
  panel->onPositionUpdated(kStart + Microseconds(2'000), 2);
  ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(table->selectionModel()->selectedRows().front().data().toString(), "00.002");
  // Source row 3 is idle and thus hidden, so there is nothing to select and the previous selection
  // stays.
  panel->onPositionUpdated(kStart + Microseconds(3'000), 3);
  ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(table->selectionModel()->selectedRows().front().data().toString(), "00.002");
}

TEST_F(TransitionsWidgetTest, FilterAppliesWhenEditingEndsOrThePopUpIsAccepted)
{
  show({0, 1'000, 2'000});
  auto* filter = child<QLineEdit>("lineEditFilter");
  // setText() does not emit editingFinished, so the new text is not applied until the signal is
  // emitted below.
  filter->setText("node1");
  EXPECT_EQ(shownRows(), 3) << "typing alone does not filter";
  emit filter->editingFinished();
  EXPECT_EQ(shownRows(), 1);

  child<QPushButton>("buttonFilterOptions")->click();
  auto* dialog = panel->findChild<QDialog*>("filterOptionsDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->findChild<QLineEdit*>("filterInLineEdit")->text(), "node1");
  dialog->findChild<QLineEdit*>("filterInLineEdit")->setText("node");
  dialog->findChild<QLineEdit*>("filterOutLineEdit")->setText("2");
  dialog->findChild<QPushButton*>("buttonOk")->click();
  EXPECT_EQ(filter->text(), "node -2");
  EXPECT_EQ(shownRows(), 2);
  // Objects passed to deleteLater() go away when their DeferredDelete event is handled. No event
  // loop runs here, so the event is delivered by hand before looking for the dialog.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(panel->findChild<QDialog*>("filterOptionsDialog"), nullptr);

  // This is the object name Qt gives the action of the built-in clear button. Triggering it has to
  // drop the filter without a separate editingFinished from here.
  filter->findChild<QAction*>("_q_qlineeditclearaction")->trigger();
  EXPECT_EQ(shownRows(), 3);
}

TEST_F(TransitionsWidgetTest, OptionsAreStoredAndTheLiveLogHidesTheRange)
{
  panel->findChild<QCheckBox*>("checkBoxIdle")->setChecked(true);
  panel->findChild<QToolButton*>("toolButtonRange")->setChecked(true);
  panel.reset();
  const QSettings settings;
  EXPECT_TRUE(settings.value("LogTransitions::hide_idle").toBool());
  EXPECT_TRUE(settings.value("LogTransitions::range").toBool());
  // The fallback is true, so a key that was never written would fail the check; false has to be
  // really stored.
  EXPECT_FALSE(settings.value("LogTransitions::options", true).toBool());
  EXPECT_FALSE(settings.value("LogTransitions::show_fullname", true).toBool());

  panel = std::make_unique<TransitionsWidget>();
  // isVisible() is false for children of a hidden parent, so the panel must be shown before its
  // frames can be checked.
  panel->show();
  EXPECT_TRUE(child<QCheckBox>("checkBoxIdle")->isChecked());
  EXPECT_TRUE(child<QFrame>("frameRange")->isVisible());
  EXPECT_FALSE(child<QFrame>("frameOptions")->isVisible());
  panel->setInteractiveMode(false);
  EXPECT_FALSE(child<QFrame>("frameRange")->isVisible());
  EXPECT_FALSE(child<QToolButton>("toolButtonRange")->isVisible());
  EXPECT_FALSE(child<QCheckBox>("checkBoxFocusNode")->isVisible());
  // Unchecked first, because checking a button that is already checked emits no toggled signal.
  // The switch back on must not reveal the frame while the panel is not interactive.
  child<QToolButton>("toolButtonRange")->setChecked(false);
  child<QToolButton>("toolButtonRange")->setChecked(true);
  EXPECT_FALSE(child<QFrame>("frameRange")->isVisible());
}

TEST_F(TransitionsWidgetTest, RangeGroupsStackUpTo300Pixels)
{
  auto* layout = panel->findChild<QBoxLayout*>("layoutRange");
  ASSERT_NE(layout, nullptr);
  panel->show();
  // The order makes each width after the first require a change of direction, including the way
  // back from side by side to stacked.
  for (const auto& [width, direction] :
       {std::pair{300, QBoxLayout::TopToBottom}, std::pair{301, QBoxLayout::LeftToRight},
        std::pair{250, QBoxLayout::TopToBottom}})
  {
    panel->resize(width, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(layout->direction(), direction) << width;
  }
}

TEST_F(TransitionsWidgetTest, ReplacedModelIsDisposedOf)
{
  TransitionsModel* first = show({0, 1'000});
  // The spy must be connected while the first model is alive; it is a separate object, so its
  // count can still be read after the model is gone.
  QSignalSpy destroyed(first, &QObject::destroyed);
  show({0, 5'000});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(destroyed.count(), 1);
  EXPECT_EQ(shownRows(), 2);
  panel->clear();
  // The view still needs a model after clear(), since the row count is read through it.
  EXPECT_EQ(shownRows(), 0);
}

}  // namespace
