/*
 * Drives the node palette popup with synthetic keys and signals and checks what is selected, where
 * the focus goes and what is requested. The fixture fills a tree model, builds the popup on it and
 * then takes its menu, which from there on owns the popup through its action. A test opens the
 * popup for a tree, a fixed point and a parent node, works the filter or the tree, and reads the
 * outcome from the selection or from a spy on nodeRequested.
 */
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include "editor/widgets/node_models_popup.h"
#include "editor/widgets/nodes_tree_model.h"
#include "palette_fixture.h"

namespace
{
using test_support::viewRow;

class PopupTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // "Action" stays empty: the keys skip it.
    model.addModel("IsFull", "Condition", false, true);
    model.addModel("IsLow", "Condition", false, true);
    model.addModel("Sequence", "Control", true, false);
    model.addModel("Inverter", "Decorator", true, false);
    popup = new NodeModelsPopup(&model, &panel);
    // From here on the popup's parent is the menu, not the panel passed above, so it dies when
    // menu is reset and the raw popup pointer must not be used after that.
    menu.reset(popup->menu());
  }

  QTreeView* view() const { return popup->findChild<QTreeView*>("treeView"); }
  QLineEdit* filter() const { return popup->findChild<QLineEdit*>("leFilter"); }
  // Returns one text per selected index, so comparing with a one-element list also shows that
  // nothing else is selected.
  QStringList selected() const
  {
    QStringList texts;
    for (const QModelIndex& index : view()->selectionModel()->selectedIndexes())
    {
      texts.append(index.data().toString());
    }
    return texts;
  }
  void open(const TreeID& tree = {"f.xml", "Main"}, BtGraphics::NodeId parent = 7)
  {
    popup->popup(tree, QPoint(40, 50), parent);
  }

  // Members are destroyed in reverse order, so the menu and the popup in it go before the model
  // that the popup was given.
  NodesTreeModel model{nullptr};
  QWidget panel;
  NodeModelsPopup* popup = nullptr;
  // The menu's action owns the popup.
  std::unique_ptr<QMenu> menu;
};

TEST_F(PopupTest, IsACompactPaletteInsideItsMenu)
{
  EXPECT_EQ(popup->parent(), menu.get());
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(qobject_cast<QWidgetAction*>(menu->actions().first())->defaultWidget(), popup);
  EXPECT_TRUE(popup->findChild<QFrame*>("editorFrame")->isHidden());
  EXPECT_EQ(view()->contextMenuPolicy(), Qt::NoContextMenu);
  EXPECT_FALSE(view()->dragEnabled());
}

TEST_F(PopupTest, ArrowKeysFromTheFilterSkipEmptyCategories)
{
  open();
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(popup->focusWidget(), filter());
  QTest::keyClick(filter(), Qt::Key_Down);
  // Down passes over three rows: "Action", which has no children, the category "Condition" itself,
  // and only then stops at its first model.
  EXPECT_EQ(selected(), QStringList{"IsFull"});
  EXPECT_EQ(popup->focusWidget(), view());

  // Up past the first row goes back to the filter, unselected.
  view()->setCurrentIndex(view()->model()->index(0, 0));
  // Row 0 is the category "Action", the topmost row, so Up has nowhere left to go inside the tree.
  QTest::keyClick(view(), Qt::Key_Up);
  EXPECT_EQ(popup->focusWidget(), filter());
  EXPECT_TRUE(selected().isEmpty());

  // So does Down on the last row.
  open();
  // Up enters the tree from the bottom. "SubTree" is the last row but has no models, so the last
  // one to land on is "Inverter".
  QTest::keyClick(filter(), Qt::Key_Up);
  EXPECT_EQ(selected(), QStringList{"Inverter"});
  view()->setCurrentIndex(viewRow(*view(), "SubTree"));
  QTest::keyClick(view(), Qt::Key_Down);
  EXPECT_EQ(popup->focusWidget(), filter());
  EXPECT_TRUE(selected().isEmpty());
  // With a current row, the filter's arrows go back to it.
  QTest::keyClick(filter(), Qt::Key_Down);
  EXPECT_EQ(popup->focusWidget(), view());
  // Leaving the tree clears the selection but keeps the current index, which is why Down returns
  // to "SubTree" here instead of entering at "IsFull" as it does after a fresh opening.
  EXPECT_EQ(view()->currentIndex(), viewRow(*view(), "SubTree"));
}

TEST_F(PopupTest, ReturnSelectsTheFirstMatchThenRequestsIt)
{
  QSignalSpy requested(popup, &NodeModelsPopup::nodeRequested);
  open({"f.xml", "Old"}, 1);
  // The second opening replaces the target of the first: the request below must carry "Main" and
  // 7, not "Old" and 1.
  open({"f.xml", "Main"}, 7);
  QTest::keyClicks(filter(), "low");
  QTest::keyClick(filter(), Qt::Key_Return);
  // The first Return only moves the selection to the match, so the request needs a second Return,
  // this time sent to the tree.
  EXPECT_EQ(selected(), QStringList{"IsLow"});
  EXPECT_TRUE(requested.isEmpty());
  QTest::keyClick(view(), Qt::Key_Return);
  ASSERT_EQ(requested.size(), 1);
  const QList<QVariant> request = requested.takeFirst();
  EXPECT_EQ(request.at(0).value<TreeID>(), (TreeID{"f.xml", "Main"}));
  EXPECT_EQ(request.at(1).toString(), "IsLow");
  EXPECT_EQ(request.at(2).toPoint(), QPoint(40, 50));
  EXPECT_EQ(request.at(3).value<BtGraphics::NodeId>(), 7u);
  EXPECT_FALSE(menu->isVisible());

  // Each opening shows the whole list again.
  open();
  EXPECT_TRUE(filter()->text().isEmpty());
  EXPECT_TRUE(selected().isEmpty());
  EXPECT_FALSE(view()->currentIndex().isValid());
  // Both models are back, although the last filter had left only "IsLow" in this category.
  EXPECT_EQ(view()->model()->rowCount(viewRow(*view(), "Condition")), 2);

  // Nothing left to pick: Return and the arrows select nothing.
  QTest::keyClicks(filter(), "zzz");
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Down, Qt::Key_Up})
  {
    QTest::keyClick(filter(), key);
  }
  EXPECT_TRUE(selected().isEmpty());
  // takeFirst() above emptied the spy, so this covers just the keys pressed since.
  EXPECT_TRUE(requested.isEmpty());
}

TEST_F(PopupTest, DoubleClickPicksModelsOnlyAndEscapeCloses)
{
  QSignalSpy requested(popup, &NodeModelsPopup::nodeRequested);
  open();
  // Emitting the signal directly needs no row geometry or mouse events. A category is not a model,
  // so it must request nothing.
  emit view()->doubleClicked(viewRow(*view(), "Control"));
  EXPECT_TRUE(requested.isEmpty());
  emit view()->doubleClicked(viewRow(*view(), "Control", "Sequence"));
  ASSERT_EQ(requested.size(), 1);
  EXPECT_EQ(requested.takeFirst().at(1).toString(), "Sequence");

  open();
  QTest::keyClick(filter(), Qt::Key_Escape);
  EXPECT_FALSE(menu->isVisible());
  EXPECT_TRUE(requested.isEmpty());
}

TEST_F(PopupTest, DeletingTheMenuDeletesActionAndPopupOnce)
{
  QPointer<QAction> action = menu->actions().first();
  // A QPointer turns null when its object is destroyed, so both can be tested after the reset
  // without touching freed memory.
  QPointer<NodeModelsPopup> guard = popup;
  menu.reset();
  EXPECT_TRUE(action.isNull());
  EXPECT_TRUE(guard.isNull());
}
}  // namespace
