/*
 * Checks the palette widget and the tree model below it: how models are sorted into the fixed
 * categories, filtered, styled and dragged, and which signals the context menu, double clicks and
 * buttons send. Tests add rows to the source model and then look either at that model or at the
 * proxy the tree view shows, so an index must be used with the side it came from. Menu choices are
 * made without a user through PresetMenuAnswer, and TearDown clears the answers so that none is
 * left for the next test.
 */
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

#include "editor/widgets/node_models_widget.h"
#include "editor/widgets/nodes_tree_model.h"
#include "palette_fixture.h"
#include "test_support.h"
#include "utils/menu_runner.h"

namespace
{
using test_support::categoryRows;
using test_support::rowTexts;
using test_support::viewRow;

// The order is that of the top-level rows; the tests rely on it when they take item(0) for
// "Action" and item(1) for "Condition".
const QStringList kCategories{"Action", "Condition", "Control", "Decorator", "SubTree"};

class PaletteTest : public ::testing::Test
{
protected:
  void SetUp() override { palette.setupEditConnections(); }
  void TearDown() override { ClearMenuAnswers(); }

  QTreeView& view() const { return *palette.findChild<QTreeView*>("treeView"); }
  QLineEdit& filter() const { return *palette.findChild<QLineEdit*>("leFilter"); }

  // The entries of a row's context menu, a separator as "|".
  QStringList menuEntries(const QModelIndex& index)
  {
    QStringList entries;
    const std::unique_ptr<QMenu> menu = palette.contextMenu(index);
    for (const QAction* action : menu->actions())
    {
      entries.append(action->isSeparator() ? QString("|") : action->text());
    }
    return entries;
  }

  // Declared before the palette, which receives its address, so that it is destroyed after it.
  NodesTreeModel model{nullptr};
  NodeModelsWidget palette{&model, nullptr};
};

TEST_F(PaletteTest, StartsWithTheFiveCategoriesExpandedAndUndraggable)
{
  EXPECT_EQ(rowTexts(model), kCategories);
  for (int row = 0; row < model.rowCount(); ++row)
  {
    const QStandardItem* category = model.item(row);
    SCOPED_TRACE(category->text().toStdString());
    EXPECT_EQ(category->rowCount(), 0);
    // Only model rows store a name under this role; for a category the variant is invalid rather
    // than an empty string.
    EXPECT_FALSE(category->data(NodesTreeModel::ModelNameID).isValid());
    // Without the selectable and draggable flags a category can neither be picked nor dragged, yet
    // it stays enabled.
    EXPECT_EQ(category->flags(), Qt::ItemIsEnabled | Qt::ItemIsDropEnabled);
    EXPECT_EQ(category->font().weight(), 700);
    EXPECT_EQ(category->font().pointSize(), 10);
    // The view knows only the indexes of its own proxy, so the row is looked up there and not in
    // the source model. With no filter set, the row numbers agree.
    EXPECT_TRUE(view().isExpanded(view().model()->index(row, 0)));
  }
  EXPECT_TRUE(palette.getExistingSubtrees().empty());
}

TEST_F(PaletteTest, RowsFollowCharacterCodeOrderAndCarryTheirFlags)
{
  for (const char* name : {"beta", "Zeta", "alpha", "Alpha"})
  {
    // The last two arguments are the built-in flag and the editable flag, as the role checks on
    // "Alpha" below show. The names come in mixed order, so the sorted list cannot be a result of
    // insertion order.
    model.addModel(name, "Action", false, true);
  }
  // A built-in model is sorted among the user's own ones: "Sleep" lands between "Alpha" and
  // "Zeta", whatever its flags.
  model.addModel("Sleep", "Action", true, false);
  // Upper case sorts before every lower-case letter, whatever the letters.
  EXPECT_EQ(categoryRows(model, "Action"), (QStringList{"Alpha", "Sleep", "Zeta", "alpha", "beta"}));
  EXPECT_EQ(rowTexts(model), kCategories);

  const QStandardItem* user = model.item(0)->child(0);
  EXPECT_EQ(user->data(NodesTreeModel::ModelNameID).toString(), "Alpha");
  EXPECT_TRUE(user->data(NodesTreeModel::ModelEditable).toBool());
  EXPECT_FALSE(user->data(NodesTreeModel::ModelBuiltin).toBool());
  // Colour and icon tell the two kinds apart: a user model is blue with an icon, the built-in one
  // below is black without.
  EXPECT_EQ(user->foreground().color(), QColor(Qt::blue));
  EXPECT_FALSE(user->icon().isNull());
  EXPECT_EQ(user->font().weight(), 400);
  EXPECT_EQ(user->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
  const QStandardItem* builtin = model.item(0)->child(1);
  EXPECT_EQ(builtin->foreground().color(), QColor(Qt::black));
  EXPECT_TRUE(builtin->icon().isNull());

  // A name twice is listed twice, and one removal takes only the first.
  model.addModel("Zeta", "Action", false, false);
  EXPECT_EQ(categoryRows(model, "Action").count("Zeta"), 2);
  // An equal name goes after the existing one. The children are now Alpha, Sleep, Zeta, Zeta,
  // alpha, beta, so index 3 is the newcomer, which is not editable.
  EXPECT_FALSE(model.item(0)->child(3)->data(NodesTreeModel::ModelEditable).toBool());
  model.removeModel("Zeta", "Action");
  EXPECT_EQ(categoryRows(model, "Action"), (QStringList{"Alpha", "Sleep", "Zeta", "alpha", "beta"}));
  // The Zeta that is not editable has moved up from 3 to 2, which proves that the earlier,
  // editable one was removed.
  EXPECT_FALSE(model.item(0)->child(2)->data(NodesTreeModel::ModelEditable).toBool());

  // A type without category lists nothing; unknown names and categories remove nothing.
  model.addModel("Lost", "Undefined", false, true);
  model.removeModel("Alpha", "Condition");
  model.removeModel("Nobody", "Action");
  model.removeModel("Alpha", "Nothing");
  int rows = 0;
  for (int row = 0; row < model.rowCount(); ++row)
  {
    rows += model.item(row)->rowCount();
  }
  // These five are the "Action" rows from before. Had "Lost" been listed there would be six, and a
  // removal that ignored the category would leave four.
  EXPECT_EQ(rows, 5);
}

TEST_F(PaletteTest, DraggedRowsCarryExactlyTheModelNameBytes)
{
  // Two of the five letters take two bytes each in UTF-8, so the expected data has seven bytes.
  model.addModel("Größe", "Condition", false, true);
  const QModelIndex row = model.item(1)->child(0)->index();
  // The list also holds a category index, which must add nothing to the data. The caller owns the
  // returned object.
  const std::unique_ptr<QMimeData> data(model.mimeData({row, model.item(0)->index()}));
  EXPECT_EQ(data->formats(), QStringList{"ModelNameID"});
  // The literal is split before the "e" because a hex escape swallows every hex digit that
  // follows, and "e" is one.
  EXPECT_EQ(data->data("ModelNameID"), QByteArray("Gr\xc3\xb6\xc3\x9f" "e"));

  // A category alone and an empty list both yield an object without formats, not a null pointer.
  for (const QModelIndexList& indexes : {QModelIndexList{model.item(1)->index()}, QModelIndexList{}})
  {
    const std::unique_ptr<QMimeData> none(model.mimeData(indexes));
    EXPECT_TRUE(none->formats().isEmpty());
  }
}

TEST_F(PaletteTest, FilterKeepsCategoriesAndMatchesCategoryOrName)
{
  model.addModel("Wait", "Action", true, false);
  model.addModel("Reconnect", "Action", false, true);
  model.addModel("IsFull", "Condition", false, true);
  model.addModel("Sequence", "Control", true, false);
  model.addModel("Inverter", "Decorator", true, false);
  model.addModel("ConeSearch", "SubTree", false, true);

  struct Case
  {
    QString filter;
    QList<QStringList> shown;  // per category
  };
  // For "CON", "IsFull" stays because its category "Condition" contains the text, although its own
  // name does not. "Wait" and "Inverter" go, since neither they nor "Action" and "Decorator"
  // contain it.
  const QList<Case> cases{
    {"", {{"Reconnect", "Wait"}, {"IsFull"}, {"Sequence"}, {"Inverter"}, {"ConeSearch"}}},
    // Both "Condition" and "Control" contain it; elsewhere only names with it, in any case.
    {"CON", {{"Reconnect"}, {"IsFull"}, {"Sequence"}, {}, {"ConeSearch"}}},
    {"zzz", {{}, {}, {}, {}, {}}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.filter.toStdString());
    filter().setText(c.filter);
    const QAbstractItemModel& proxy = *view().model();
    // Categories must survive any of these filters, even with nothing left inside. Stopping here
    // also keeps c.shown.at(row) in range.
    ASSERT_EQ(rowTexts(proxy), kCategories);
    for (int row = 0; row < proxy.rowCount(); ++row)
    {
      EXPECT_EQ(rowTexts(proxy, proxy.index(row, 0)), c.shown.at(row)) << kCategories.at(row).toStdString();
    }
  }
}

TEST_F(PaletteTest, ContextMenuOffersWhatTheRowAllows)
{
  model.addModel("Mine", "Action", false, true);
  model.addModel("Sleep", "Action", true, false);
  model.addModel("Tuned", "Condition", true, true);
  model.addModel("Patrol", "SubTree", false, true);
  model.addModel("Dock", "SubTree", false, false);

  // An empty model name stands for the category row itself.
  struct Case
  {
    QString category;
    QString model;
    QStringList entries;
  };
  // The editable flag chooses between "Edit..." and "View...", so "Tuned", built in but editable,
  // gets "Edit...". Sub-trees have neither "Duplicate..." nor "Remove", and "Remove" is also
  // absent for built-in models, which leaves "Mine" as the one row here with all entries.
  const QList<Case> cases{
    {"SubTree", "", {"Remove orphans"}},
    {"Control", "", {"Add Control Model"}},
    {"SubTree", "Patrol", {"Edit..."}},
    {"SubTree", "Dock", {"View..."}},
    {"Action", "Sleep", {"View...", "Duplicate..."}},
    {"Condition", "Tuned", {"Edit...", "Duplicate..."}},
    {"Action", "Mine", {"Edit...", "Duplicate...", "|", "Remove"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE((c.category + "/" + c.model).toStdString());
    EXPECT_EQ(menuEntries(viewRow(view(), c.category, c.model)), c.entries);
  }
  // Without a row there is no menu at all, so callers have to expect null.
  EXPECT_EQ(palette.contextMenu(QModelIndex()), nullptr);

  // Each entry reports at once, with the row's name or category.
  QSignalSpy create(&palette, &NodeModelsWidget::createCustomModelRequested);
  QSignalSpy orphans(&palette, &NodeModelsWidget::removeSubtreeOrphansRequested);
  QSignalSpy edit(&palette, &NodeModelsWidget::editModelRequested);
  // This local hides the fixture's view(), which is why the lambda below calls it through this.
  QSignalSpy view(&palette, &NodeModelsWidget::viewModelRequested);
  QSignalSpy clone(&palette, &NodeModelsWidget::cloneModelRequested);
  QSignalSpy remove(&palette, &NodeModelsWidget::removeModelRequested);
  // Separators count in `entry`: for "Mine" 0 is "Edit...", 1 "Duplicate...", 2 the separator and
  // 3 "Remove". The menu is a temporary that dies at the end of the statement, so the signal has
  // to be sent while trigger() runs.
  const auto trigger = [this](const QString& category, const QString& name, int entry) {
    palette.contextMenu(viewRow(this->view(), category, name))->actions().at(entry)->trigger();
  };
  trigger("Control", "", 0);
  trigger("SubTree", "", 0);
  trigger("Action", "Mine", 0);
  trigger("Action", "Sleep", 0);
  trigger("Action", "Mine", 1);
  trigger("Action", "Mine", 3);
  EXPECT_EQ(create.takeFirst().at(0).toString(), "Control");
  EXPECT_EQ(orphans.size(), 1);
  EXPECT_EQ(edit.takeFirst().at(0).toString(), "Mine");
  EXPECT_EQ(view.takeFirst().at(0).toString(), "Sleep");
  EXPECT_EQ(clone.takeFirst().at(0).toString(), "Mine");
  EXPECT_EQ(remove.takeFirst().at(0).toString(), "Mine");
}

TEST_F(PaletteTest, HeadlessContextMenuTakesThePresetEntry)
{
  model.addModel("Mine", "Action", false, true);
  palette.resize(300, 400);
  // Rows get their rectangles from the laid-out view, so the palette needs a size and must be
  // shown before visualRect is asked. The assertion below stops the test if the row has none.
  palette.show();
  const QRect rect = view().visualRect(viewRow(view(), "Action", "Mine"));
  ASSERT_TRUE(rect.isValid());
  QSignalSpy remove(&palette, &NodeModelsWidget::removeModelRequested);
  QSignalSpy edit(&palette, &NodeModelsWidget::editModelRequested);
  // Capturing starts before the first menu call, because only messages logged from here on can be
  // found at the end.
  const test_support::LogCapture log;

  palette.onCustomMenu(rect.center());  // no preset: nothing is chosen
  PresetMenuAnswer("Remove");
  palette.onCustomMenu(rect.center());
  palette.onCustomMenu(QPoint(5, 390));  // empty space
  // Of the three calls only the second had both a row under the point and an answer waiting, hence
  // one removal.
  EXPECT_EQ(remove.size(), 1);
  EXPECT_TRUE(edit.isEmpty());
  EXPECT_TRUE(log.contains("[headless]"));
}

TEST_F(PaletteTest, DoubleClickAndButtonsReport)
{
  model.addModel("Mine", "Action", false, true);
  model.addModel("Sleep", "Action", true, false);
  QSignalSpy edit(&palette, &NodeModelsWidget::editModelRequested);
  QSignalSpy view(&palette, &NodeModelsWidget::viewModelRequested);
  // A category is neither edited nor viewed, so both spies stay empty. For models the editable
  // flag decides which of the two signals is sent.
  palette.onTreeViewEditRequest(viewRow(this->view(), "Action"));
  EXPECT_TRUE(edit.isEmpty());
  EXPECT_TRUE(view.isEmpty());
  palette.onTreeViewEditRequest(viewRow(this->view(), "Action", "Mine"));
  palette.onTreeViewEditRequest(viewRow(this->view(), "Action", "Sleep"));
  EXPECT_EQ(edit.takeFirst().at(0).toString(), "Mine");
  EXPECT_EQ(view.takeFirst().at(0).toString(), "Sleep");

  QSignalSpy create(&palette, &NodeModelsWidget::createCustomModelRequested);
  QSignalSpy import(&palette, &NodeModelsWidget::importModelRequested);
  palette.findChild<QPushButton*>("buttonCustomModel")->click();
  palette.findChild<QPushButton*>("buttonImport")->click();
  ASSERT_EQ(create.size(), 1);
  // The button belongs to no category and sends an empty one, unlike the "Add Control Model" menu
  // entry, which sends "Control".
  EXPECT_TRUE(create.first().at(0).toString().isEmpty());
  EXPECT_EQ(import.size(), 1);
}

TEST_F(PaletteTest, SelectsModelsAndListsSubTrees)
{
  model.addModel("Patrol", "SubTree", false, true);
  model.addModel("Dock", "SubTree", false, true);
  // The same name now exists in two categories. selectModel must find this one although it was
  // added last, since "Action" comes before "SubTree" in the tree.
  model.addModel("Patrol", "Action", false, true);
  palette.selectModel("Patrol");
  EXPECT_EQ(view().currentIndex(), viewRow(view(), "Action", "Patrol"));
  // An unknown name leaves the current row where it was instead of clearing it.
  palette.selectModel("Nobody");
  EXPECT_EQ(view().currentIndex(), viewRow(view(), "Action", "Patrol"));
  EXPECT_EQ(palette.getExistingSubtrees(), (std::set<QString>{"Dock", "Patrol"}));
}
}  // namespace
