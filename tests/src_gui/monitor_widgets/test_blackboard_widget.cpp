/*
 * Drives the blackboard panel through its reply handler, buttons and filter field, and reads the
 * outcome back from the tree view. Lookups start at the view's root index and use the view's own
 * model, so they see the rows as sorted and filtered. Every test gets a fresh panel, and within a
 * test each reply starts from the rows and expanded branches the previous steps left.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include <memory>

#include "monitor/widgets/blackboard_widget.h"

namespace
{

using Json = vantu::Monitor::Blackboard;

class BlackboardWidgetTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    panel = std::make_unique<BlackboardWidget>();
    // The lookup goes by object name, so a renamed widget gives null here. The view belongs to the
    // panel and lives only as long as it does.
    view = panel->findChild<QTreeView*>("treeView");
  }

  void reply(const char* json) { panel->onBlackboardReady(Json::parse(json)); }

  // The shown row at that key path from the view's root; invalid when hidden or missing.
  QModelIndex at(const QStringList& path) const
  {
    // With an empty path the loop does not run and the root index comes back, which is how keys
    // lists the blackboards.
    QModelIndex index = view->rootIndex();
    for (const QString& key : path)
    {
      QModelIndex next;
      for (int row = 0; row < view->model()->rowCount(index) && !next.isValid(); ++row)
      {
        if (view->model()->index(row, 0, index).data().toString() == key)
        {
          next = view->model()->index(row, 0, index);
        }
      }
      if (!next.isValid())
      {
        return {};
      }
      index = next;
    }
    return index;
  }

  QStringList keys(const QStringList& path) const
  {
    // The path must lead to a shown row. A missing one gives an invalid index, which Qt models
    // take as their top level, so the list would hold top-level keys instead of being empty.
    const QModelIndex parent = at(path);
    QStringList texts;
    for (int row = 0; row < view->model()->rowCount(parent); ++row)
    {
      texts << view->model()->index(row, 0, parent).data().toString();
    }
    return texts;
  }

  std::unique_ptr<BlackboardWidget> panel;
  QTreeView* view = nullptr;
};

// Twelve array elements give indexes of two digits, where text order and number order part. Both
// pose and position contain the text the filter test looks for.
const char* const kReply = R"({"B": {"pose": {"__type": "Pose", "x": 1, "y": 2}},
                               "A": {"speed": 3, "Target": {"position": {"z": 0}}, "array": [0,1,2,3,4,5,6,7,8,9,10,11]}})";

TEST_F(BlackboardWidgetTest, RepliesShowSortedAndExpandedAndKeepTheUsersState)
{
  reply(kReply);
  EXPECT_EQ(keys({}), (QStringList{"A", "B"}));
  EXPECT_EQ(keys({"A"}), (QStringList{"Target", "array", "speed"})) << "upper case first";
  // By UTF-16 code unit: "]" sorts after the digits.
  EXPECT_EQ(keys({"A", "array"}).mid(0, 5), (QStringList{"[0]", "[10]", "[11]", "[1]", "[2]"}));
  // Branches that are new to the view open without any action by the user, at every level.
  EXPECT_TRUE(view->isExpanded(at({"A"})));
  EXPECT_TRUE(view->isExpanded(at({"A", "Target"})));
  EXPECT_TRUE(view->isExpanded(at({"A", "Target", "position"})));
  EXPECT_TRUE(view->isExpanded(at({"B", "pose"})));

  view->collapse(at({"A", "Target"}));
  reply(kReply);
  EXPECT_FALSE(view->isExpanded(at({"A", "Target"}))) << "the same reply keeps a collapsed row";

  // Adds goal and empties array. The new branch opens by itself, while Target, collapsed above,
  // stays closed although the reply is a different one.
  reply(R"({"B": {"pose": {"__type": "Pose", "x": 1, "y": 2}, "goal": {"k": 1}},
            "A": {"speed": 3, "Target": {"position": {"z": 0}}, "array": []}})");
  EXPECT_EQ(keys({"B"}), (QStringList{"goal", "pose"})) << "a new key takes its sorted place";
  EXPECT_TRUE(view->isExpanded(at({"B", "goal"})));
  EXPECT_FALSE(view->isExpanded(at({"A", "Target"})));
}

TEST_F(BlackboardWidgetTest, FilterKeepsBlackboardsAndMatchingBranches)
{
  reply(kReply);
  auto* filter = panel->findChild<QLineEdit*>("leFilter");
  // Target does not match but stays as the way to position, while speed and array disappear.
  filter->setText("pos");
  EXPECT_EQ(keys({}), (QStringList{"A", "B"})) << "blackboards always stay";
  EXPECT_EQ(keys({"A"}), QStringList{"Target"});
  EXPECT_EQ(keys({"A", "Target"}), QStringList{"position"});
  EXPECT_EQ(keys({"B"}), QStringList{"pose"});
  EXPECT_EQ(keys({"B", "pose"}), (QStringList{"x", "y"})) << "below a matching key everything shows";

  // Case does not matter: the small b finds the blackboard B. Nothing below A contains that
  // letter, so A remains as a row without children.
  filter->setText("b");
  EXPECT_EQ(keys({"B"}), QStringList{"pose"}) << "a matching blackboard shows its whole content";
  EXPECT_TRUE(keys({"A"}).isEmpty());

  filter->clear();
  EXPECT_EQ(keys({"A"}), (QStringList{"Target", "array", "speed"}));
}

TEST_F(BlackboardWidgetTest, ButtonsAndDoubleClicksOpenAndCloseBranches)
{
  reply(kReply);
  // Collapsing all closes the branches below the blackboards and leaves the blackboards themselves
  // open.
  panel->findChild<QPushButton*>("btnCollapseAll")->click();
  EXPECT_TRUE(view->isExpanded(at({"A"})));
  EXPECT_FALSE(view->isExpanded(at({"A", "Target"})));
  EXPECT_FALSE(view->isExpanded(at({"B", "pose"})));

  // The index is in the value column: a double click acts on the row's branch whichever of its
  // cells was hit.
  panel->onTreeViewDoubleClicked(at({"A", "Target"}).siblingAtColumn(1));
  EXPECT_TRUE(view->isExpanded(at({"A", "Target"})));
  EXPECT_TRUE(view->isExpanded(at({"A", "Target", "position"}))) << "the whole branch opens";
  view->collapse(at({"A", "Target", "position"}));
  panel->onTreeViewDoubleClicked(at({"A", "Target"}));
  EXPECT_FALSE(view->isExpanded(at({"A", "Target"})));
  // The view's own expand opens just this row, so it reveals the state position had before.
  // Another double click would open the whole branch and hide that.
  view->expand(at({"A", "Target"}));
  EXPECT_FALSE(view->isExpanded(at({"A", "Target", "position"}))) << "the rows below keep their state";

  panel->findChild<QPushButton*>("btnExpandAll")->click();
  EXPECT_TRUE(view->isExpanded(at({"A", "Target", "position"})));
  EXPECT_TRUE(view->isExpanded(at({"B", "pose"})));
}

TEST_F(BlackboardWidgetTest, RefusedReplyIsNamedAndTheRowsStay)
{
  reply(kReply);
  auto* error = panel->findChild<QLabel*>("labelError");
  // isHidden reads the label's own flag. The panel is not shown in this test, so isVisible would
  // be false in either case.
  EXPECT_TRUE(error->isHidden());
  reply(R"({"A": {"bad": {"__type": 1}}})");
  EXPECT_FALSE(error->isHidden());
  EXPECT_TRUE(error->text().contains("bad"));
  EXPECT_EQ(keys({"A"}), (QStringList{"Target", "array", "speed"}));
  // One value too deep to read: the panel names it, the other values go on updating.
  Json deep = Json::parse(R"({"A": {"speed": 7}})");
  deep["A"]["pose"] = Json(Json::value_t::discarded);
  panel->onBlackboardReady(deep);
  EXPECT_FALSE(error->isHidden());
  EXPECT_EQ(error->text(), "Not shown: A/pose (nested deeper than 64 levels)");
  // The value is in column 1, so the cell is addressed by the row of speed with A as its parent.
  EXPECT_EQ(view->model()->index(at({"A", "speed"}).row(), 1, at({"A"})).data().toString(), "7");
  // A reply that is shown in full takes the message away again, even when it holds no blackboards.
  reply("{}");
  EXPECT_TRUE(error->isHidden());
  EXPECT_TRUE(keys({}).isEmpty());
}

}  // namespace
