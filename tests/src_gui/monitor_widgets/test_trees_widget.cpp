/*
 * Tests the list of behavior trees through the widget's public calls and the TreeModel behind its
 * view. Trees are added by name, key and parent key under the newest root, and the tests read the
 * rows back as paths, by key, or through view state. Column 0 holds the text and column 1 the
 * check box, so helpers that find a row in column 0 step sideways to check it. A root has to be
 * added before its trees, and clear() must forget both. Further tests cover double clicks, the
 * drag payload, check box signals and which rows are expanded.
 */
#include <gtest/gtest.h>

#include <QDataStream>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QTreeView>

#include <memory>

#include "widgets/tree_model.h"
#include "widgets/trees_widget.h"

namespace
{

const QString kRoot = "tcp://localhost:5555";

class TreesWidgetTest : public ::testing::Test
{
protected:
  void SetUp() override { build(true); }

  // Replaces the widget, so view and model are fetched anew each time; the old pointers belong to
  // the widget that was just destroyed. Tests that need a list without check boxes call it again
  // with false.
  void build(bool selectable)
  {
    widget = std::make_unique<TreesWidget>(selectable);
    view = widget->findChild<QTreeView*>("treeView");
    model = qobject_cast<TreeModel*>(view->model());
    ASSERT_NE(model, nullptr);
  }

  // Column-0 index of the row with that key under the current root, searched depth-first.
  QModelIndex find(const QString& key, const QModelIndex& parent = {}) const
  {
    for (int row = 0; row < model->rowCount(parent); ++row)
    {
      const QModelIndex index = model->index(row, 0, parent);
      // Root rows are skipped as matches but still searched below, since the trees hang under
      // them. An unknown key yields an invalid index.
      if (model->isTreeItem(index) && index.data(TreeModel::Path).toString() == key)
      {
        return index;
      }
      if (QModelIndex below = find(key, index); below.isValid())
      {
        return below;
      }
    }
    return {};
  }

  // The rows as "text" and "parent text/text", depth-first.
  QStringList rows(const QModelIndex& parent = {}) const
  {
    QStringList texts;
    for (int row = 0; row < model->rowCount(parent); ++row)
    {
      const QModelIndex index = model->index(row, 0, parent);
      texts << index.data().toString();
      // The recursion puts each parent's text in front: B under A gives "A>B", which the root
      // level turns into root + ">A>B".
      for (const QString& child : rows(index))
      {
        texts << index.data().toString() + ">" + child;
      }
    }
    return texts;
  }

  // Goes through setData() with the check state role, as a click on the box in a view does, so the
  // model's own change handling runs.
  void check(const QString& key, bool checked)
  {
    model->setData(find(key).siblingAtColumn(1), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  }

  std::unique_ptr<TreesWidget> widget;
  QTreeView* view = nullptr;
  TreeModel* model = nullptr;
};

TEST_F(TreesWidgetTest, RowsFollowKeysParentsAndFirstCalls)
{
  struct Call
  {
    QString name, key, parent;
  };
  struct Case
  {
    const char* what;
    std::vector<Call> calls;
    QStringList expected;
  };
  // The visible text is the part of the key behind its last slash, not the name: "A/B" shows "B",
  // and "A/" shows nothing although its name is "odd". In the second case the key "A" is already
  // taken, so the later call neither renames the row nor moves it below C.
  const std::vector<Case> cases = {
    {"a repeated key adds nothing",
     {{"A", "A", ""}, {"B", "A/B", "A"}, {"B", "A/B", "A"}},
     {kRoot, kRoot + ">A", kRoot + ">A>B"}},
    {"the first name and parent of a key stay",
     {{"A", "A", ""}, {"C", "C", ""}, {"X", "A", "C"}},
     {kRoot, kRoot + ">A", kRoot + ">C"}},
    {"an unknown parent puts the tree under the root",
     {{"Sub", "Main/Sub", "Main"}},
     {kRoot, kRoot + ">Sub"}},
    {"rows keep the order of the calls",
     {{"Z", "Z", ""}, {"A", "A", ""}, {"Z2", "Z/Z2", "Z"}, {"Z1", "Z/Z1", "Z"}},
     {kRoot, kRoot + ">Z", kRoot + ">Z>Z2", kRoot + ">Z>Z1", kRoot + ">A"}},
    {"a key ending in / shows an empty text",
     {{"odd", "A/", ""}},
     {kRoot, kRoot + ">"}},
  };
  for (const Case& c : cases)
  {
    // Keys are remembered until clear(), so without it a later case that reuses "A" would add
    // nothing.
    widget->clear();
    widget->addRoot(kRoot);
    for (const Call& call : c.calls)
    {
      widget->addTree(call.name, call.key, call.parent);
    }
    EXPECT_EQ(rows(), c.expected) << c.what;
  }
  // Relies on the last case of the table still being in the widget.
  const QModelIndex sub = find("A/");
  EXPECT_EQ(sub.data(TreeModel::Name).toString(), "odd");
  EXPECT_TRUE(sub.siblingAtColumn(1).data(TreeModel::IsTree).toBool());
}

TEST_F(TreesWidgetTest, RootShowsAFileNameOrTheWholeAddress)
{
  QTemporaryDir dir;
  const QString log = dir.filePath("run.btlog");
  QFile file(log);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  widget->addRoot(log);
  widget->addRoot(kRoot);
  const QModelIndex fileRoot = model->index(0, 0);
  EXPECT_EQ(fileRoot.data().toString(), "run.btlog");
  EXPECT_EQ(fileRoot.data(Qt::ToolTipRole).toString(), log);
  EXPECT_EQ(model->index(1, 0).data().toString(), kRoot);
  EXPECT_EQ(model->rootAddress(), kRoot) << "the newest root is the current one";
  EXPECT_FALSE(model->flags(fileRoot) & Qt::ItemIsSelectable);
  EXPECT_FALSE(model->flags(fileRoot) & Qt::ItemIsDragEnabled);
  EXPECT_TRUE(fileRoot.data(Qt::FontRole).value<QFont>().bold());
}

TEST_F(TreesWidgetTest, DoubleClickAsksForTheTreeOfTheRoot)
{
  widget->addRoot(kRoot);
  widget->addTree("A", "A", "");
  widget->addTree("B", "A/B", "A");
  QSignalSpy shown(widget.get(), &TreesWidget::treeShowRequested);

  widget->on_treeView_doubleClicked(model->index(0, 0));
  EXPECT_EQ(shown.count(), 0) << "the root row asks for nothing";

  // Gives the view a selection first, so that the check for an empty one afterwards means
  // something.
  view->setCurrentIndex(find("A/B"));
  // The click lands in the check box column, and the tree still has to be found from its row. The
  // id sent joins root, slash and key as the file part and repeats the key as the tree part.
  widget->on_treeView_doubleClicked(find("A/B").siblingAtColumn(1));
  ASSERT_EQ(shown.count(), 1);
  EXPECT_EQ(shown.front().front().value<TreeID>(), (TreeID{kRoot + "/A/B", "A/B"}));
  EXPECT_FALSE(view->selectionModel()->hasSelection());
  EXPECT_TRUE(view->isExpanded(find("A"))) << "a double click on a parent does not collapse it";
}

// Each value: type id of QString (10), a non-null flag byte, the byte length and UTF-16BE units.
QByteArray streamedString(const QString& text)
{
  // The length is passed explicitly because the bytes contain zeros, at which a plain C string
  // would end.
  QByteArray bytes("\x00\x00\x00\x0a\x00", 5);
  const quint32 length = quint32(text.size() * 2);
  // Writes the length with the highest byte first. "A/B" has three units of two bytes each, so the
  // four bytes are 0, 0, 0, 6.
  for (int shift = 24; shift >= 0; shift -= 8)
  {
    bytes.append(char((length >> shift) & 0xff));
  }
  for (const QChar unit : text)
  {
    bytes.append(char(unit.unicode() >> 8));
    bytes.append(char(unit.unicode() & 0xff));
  }
  return bytes;
}

TEST_F(TreesWidgetTest, DragCarriesTheTreeIdAsTwoStreamedStrings)
{
  widget->addRoot("R");
  widget->addTree("A", "A", "");
  widget->addTree("B", "A/B", "A");

  // Both cells of the row are passed, as a selected row would supply them, yet the payload must
  // hold the tree once. The caller owns the returned object.
  const std::unique_ptr<QMimeData> mime(model->mimeData({find("A/B"), find("A/B").siblingAtColumn(1)}));
  ASSERT_NE(mime, nullptr);
  EXPECT_EQ(mime->data("vantu/TreeID"), streamedString("R/A/B") + streamedString("A/B"));

  QByteArray payload = mime->data("vantu/TreeID");
  // Reads the payload as a receiver would, as two QVariants in the order file, then tree.
  QDataStream in(payload);
  QVariant file;
  QVariant tree;
  in >> file >> tree;
  EXPECT_EQ((TreeID{file.toString(), tree.toString()}), (TreeID{"R/A/B", "A/B"}));

  const std::unique_ptr<QMimeData> rootDrag(model->mimeData({model->index(0, 0)}));
  // Either no data at all or data without this format keeps a root from being dropped as a tree.
  EXPECT_TRUE(rootDrag == nullptr || !rootDrag->hasFormat("vantu/TreeID"));
}

TEST_F(TreesWidgetTest, CheckedTreesAreListedParentsFirstAndAnnouncedOnce)
{
  widget->addRoot(kRoot);
  widget->addTree("A", "A", "");
  widget->addTree("B", "A/B", "A");
  widget->addTree("C", "C", "");
  QSignalSpy changed(widget.get(), &TreesWidget::selectedTreesChanged);

  EXPECT_TRUE(model->flags(find("A").siblingAtColumn(1)) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(model->flags(find("A")) & Qt::ItemIsUserCheckable);
  EXPECT_EQ(find("A").siblingAtColumn(1).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

  check("C", true);
  EXPECT_EQ(changed.count(), 1);
  check("C", true);
  EXPECT_EQ(changed.count(), 1) << "an unchanged value is not announced";
  check("A/B", true);
  check("A", true);
  // The order is that of the rows, not of the checking: C was checked first and A last.
  EXPECT_EQ(widget->selectedTrees(), (QStringList{"A", "A/B", "C"}));
  EXPECT_EQ(find("A").siblingAtColumn(1).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

  widget->setCheckboxesVisible(false);
  EXPECT_TRUE(view->isColumnHidden(1));
  widget->setCheckboxesVisible(true);
  EXPECT_EQ(widget->selectedTrees(), (QStringList{"A", "A/B", "C"})) << "hiding the column keeps the values";

  check("A", false);
  check("A/B", false);
  check("C", false);
  EXPECT_TRUE(widget->selectedTrees().isEmpty());
  // Three boxes were checked and unchecked once each. Neither the repeated check of C nor hiding
  // the column adds to the six.
  EXPECT_EQ(changed.count(), 6);
}

TEST_F(TreesWidgetTest, ListWithoutCheckBoxesHasOneColumnAndNeverAnnounces)
{
  build(false);
  widget->addRoot("/logs/run.btlog");
  widget->addTree("A", "A", "");
  QSignalSpy changed(widget.get(), &TreesWidget::selectedTreesChanged);

  EXPECT_EQ(model->columnCount(), 1);
  // With a single column the sibling index is invalid, so the write is refused.
  EXPECT_FALSE(model->setData(find("A").siblingAtColumn(1), Qt::Checked, Qt::CheckStateRole));
  model->setData(find("A"), Qt::Checked, Qt::CheckStateRole);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_TRUE(widget->selectedTrees().isEmpty());
}

TEST_F(TreesWidgetTest, ClearForgetsKeysSoTheyCanBeAddedAgain)
{
  widget->addRoot(kRoot);
  widget->addTree("A", "A", "");
  check("A", true);
  widget->clear();
  EXPECT_EQ(model->rowCount(), 0);
  // The columns have to survive clear(), since the check boxes of trees added later live in column
  // 1.
  EXPECT_EQ(model->columnCount(), 2);
  EXPECT_TRUE(widget->selectedTrees().isEmpty());
  EXPECT_TRUE(model->rootAddress().isEmpty());

  widget->addRoot("tcp://other:6000");
  widget->addTree("A", "A", "");
  EXPECT_EQ(rows(), (QStringList{"tcp://other:6000", "tcp://other:6000>A"}));
}

TEST_F(TreesWidgetTest, AddingATreeExpandsOnlyTheNewRow)
{
  widget->addRoot(kRoot);
  widget->addTree("A", "A", "");
  widget->addTree("B", "A/B", "A");
  EXPECT_TRUE(view->isExpanded(model->index(0, 0)));
  EXPECT_TRUE(view->isExpanded(find("A")));

  // Closed by hand before more trees arrive. Expanding the whole view after each addTree() would
  // open this row again.
  view->collapse(find("A"));
  widget->addTree("C", "C", "");
  widget->addTree("D", "C/D", "C");
  EXPECT_FALSE(view->isExpanded(find("A"))) << "a row the user closed stays closed";
  EXPECT_TRUE(view->isExpanded(find("C")));
}

}  // namespace
