/*
 * Checks what FilterModel lets through from a small tree with two top groups. The fixture puts the
 * tree behind the proxy, the tests set a filter text or level, and shown() flattens what is left
 * into slash-separated paths, so that one list comparison covers both the rows and their nesting.
 */
#include <gtest/gtest.h>

#include <QStandardItemModel>

#include "utils/filter_model.h"

namespace
{

// A palette-like tree:
//   Control
//     Sequence
//     Fallback
//     Flow
//       ReactiveSequence
//       Parallel
//     Empty
//   Actions
//     Script
QStandardItemModel* makeTree(QObject* parent)
{
  auto* model = new QStandardItemModel(parent);
  auto* control = new QStandardItem("Control");
  control->appendRow(new QStandardItem("Sequence"));
  control->appendRow(new QStandardItem("Fallback"));
  auto* flow = new QStandardItem("Flow");
  flow->appendRow(new QStandardItem("ReactiveSequence"));
  flow->appendRow(new QStandardItem("Parallel"));
  control->appendRow(flow);
  auto* empty = new QStandardItem("Empty");
  empty->appendRow(new QStandardItem("Nothing"));
  control->appendRow(empty);
  model->appendRow(control);
  auto* actions = new QStandardItem("Actions");
  actions->appendRow(new QStandardItem("Script"));
  model->appendRow(actions);
  return model;
}

// Walks depth first, a parent before its children. Each return from the recursion puts one more
// text in front: "Parallel" becomes "Flow/Parallel" and then "Control/Flow/Parallel".
QStringList shown(const QAbstractItemModel& model, const QModelIndex& parent = {})
{
  QStringList names;
  for (int row = 0; row < model.rowCount(parent); ++row)
  {
    const QModelIndex index = model.index(row, 0, parent);
    names << index.data().toString();
    for (const QString& child : shown(model, index))
    {
      names << index.data().toString() + "/" + child;
    }
  }
  return names;
}

class FilterModelTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The proxy is the QObject parent of its own source model and so deletes it.
    _proxy.setSourceModel(makeTree(&_proxy));
  }
  FilterModel _proxy;
};

TEST_F(FilterModelTest, EmptyFilterShowsEverything)
{
  // Ten includes "Nothing", the child of "Empty".
  EXPECT_EQ(shown(_proxy).size(), 10);
}

TEST_F(FilterModelTest, LevelOneKeepsTopGroupsAndMatchesBelowThem)
{
  _proxy.setFilter("SEQ");
  // "Flow" does not match itself and stays because of ReactiveSequence; "Actions" stays with no
  // match below it.
  EXPECT_EQ(shown(_proxy), (QStringList{"Control", "Control/Sequence", "Control/Flow", "Control/Flow/ReactiveSequence",
                                        "Actions"}));
}

TEST_F(FilterModelTest, MatchingGroupKeepsAllItsChildren)
{
  _proxy.setFilter("flow");
  EXPECT_EQ(shown(_proxy), (QStringList{"Control", "Control/Flow", "Control/Flow/ReactiveSequence",
                                        "Control/Flow/Parallel", "Actions"}));
}

TEST_F(FilterModelTest, LevelTwoNeverHidesTheFirstTwoLevels)
{
  _proxy.setFilterLevel(2);
  _proxy.setFilter("parallel");
  // Filtering starts at the third level here, so ReactiveSequence and Nothing go.
  EXPECT_EQ(shown(_proxy), (QStringList{"Control", "Control/Sequence", "Control/Fallback", "Control/Flow",
                                        "Control/Flow/Parallel", "Control/Empty", "Actions", "Actions/Script"}));
}

TEST_F(FilterModelTest, ClearingTheFilterShowsEverythingAgain)
{
  _proxy.setFilter("nothing matches this");
  EXPECT_EQ(shown(_proxy), (QStringList{"Control", "Actions"}));
  _proxy.setFilter("");
  EXPECT_EQ(shown(_proxy).size(), 10);
}

TEST_F(FilterModelTest, AcceptsByDisplayTextIgnoringCase)
{
  _proxy.setFilter("rIpT");
  // filterAccepted() takes indexes of the source model: row 0 below top row 1 is "Script".
  const QModelIndex script = _proxy.sourceModel()->index(0, 0, _proxy.sourceModel()->index(1, 0));
  EXPECT_TRUE(_proxy.filterAccepted(script));
  // "Control" is refused on its own text, even though a top group is still shown at level one.
  EXPECT_FALSE(_proxy.filterAccepted(_proxy.sourceModel()->index(0, 0)));
  EXPECT_FALSE(_proxy.filterAccepted(QModelIndex()));
}

}  // namespace
