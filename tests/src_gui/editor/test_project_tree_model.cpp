/*
 * Drives the project panel's item model through its rows, roles and drag and drop, without a view.
 * The fixture loads files through the panel, and the tests then set roles or call the model's drop
 * methods directly and read the rows back. A move takes two steps that the tests must run in
 * order: dropMimeData() adds the tree to the target file, and removing the source row completes
 * it. Signals are watched on the panel, which announces a move and the files it touched.
 */
#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardItem>

#include <gtest/gtest.h>

#include <memory>

#include "editor/widgets/project_tree_model.h"
#include "editor/widgets/project_widget.h"
#include "test_support.h"

namespace
{
using Model = ProjectTreeModel;

// A panel with two files: /p/one.xml holding A (main tree) and B, /p/two.xml holding C.
class ProjectTreeModelTest : public ::testing::Test
{
protected:
  // The file rows are cached by position, so /p/one.xml must be loaded before /p/two.xml. The main
  // tree is set after loading because its row has to exist to take the mark.
  void SetUp() override
  {
    model = panel.findChild<ProjectTreeModel*>();
    ASSERT_NE(model, nullptr);
    panel.onFileLoaded("/p/one.xml", {"A", "B"});
    panel.onFileLoaded("/p/two.xml", {"C"});
    panel.setMainTree("/p/one.xml", "A");
    one = model->allFileItems().at(0);
    two = model->allFileItems().at(1);
  }

  QStandardItem* tree(QStandardItem* file, const QString& name) const { return model->getTreeItem(file, name); }

  // mimeData() returns a new object that belongs to the caller, hence the unique_ptr. It is a
  // snapshot of the row, so marks set on the item afterwards do not reach the drag.
  std::unique_ptr<QMimeData> dragOf(QStandardItem* item) const
  {
    return std::unique_ptr<QMimeData>(model->mimeData({item->index()}));
  }

  ProjectWidget panel;
  ProjectTreeModel* model = nullptr;
  QStandardItem* one = nullptr;
  QStandardItem* two = nullptr;
};

TEST_F(ProjectTreeModelTest, RowsAsCreated)
{
  const QStandardItem* project = model->item(0);
  EXPECT_EQ(project->text(), "Project");
  // The project row can be edited and dropped on but not selected, while a file row can be
  // selected but not edited.
  EXPECT_EQ(project->flags(), Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDropEnabled);
  EXPECT_EQ(one->text(), "one");
  EXPECT_EQ(one->toolTip(), "/p/one.xml");
  EXPECT_EQ(one->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDropEnabled);
  EXPECT_EQ(one->data(Model::ItemType).toInt(), Model::FileRow);

  const QStandardItem* a = tree(one, "A");
  EXPECT_EQ(a->data(Model::FilePath).toString(), "/p/one.xml");
  EXPECT_EQ(a->data(Model::ItemType).toInt(), Model::TreeRow);
  EXPECT_TRUE(a->data(Model::TreeValid).toBool());
  EXPECT_TRUE(a->flags().testFlag(Qt::ItemIsDragEnabled));
  // A repeated name in the same file returns null instead of a second row, so callers must be
  // ready for a null item.
  EXPECT_EQ(model->addTreeItem(one, "A"), nullptr);  // shown once
  EXPECT_EQ(one->rowCount(), 2);

  // A template's resource path is no help to the user: the tool tip is the base name.
  EXPECT_EQ(model->addFileItem(":/resources/untitled_1.xml")->toolTip(), "untitled_1");
}

TEST_F(ProjectTreeModelTest, Presentation)
{
  QStandardItem* b = tree(one, "B");
  // Display text and color are read through the index. The change mark is added to the displayed
  // text, so the stored name must not be taken from this role.
  const auto display = [](const QStandardItem* item) { return item->index().data(Qt::DisplayRole).toString(); };
  const auto isRed = [](const QStandardItem* item) {
    return item->index().data(Qt::ForegroundRole).value<QColor>() == QColor(Qt::red);
  };

  // Tree and file carry separate marks: clearing the one on B is done on B itself, and each row
  // gets its own star suffix.
  b->setData(true, Model::ItemChanged);
  one->setData(true, Model::ItemChanged);
  EXPECT_EQ(display(b), "B *");
  EXPECT_EQ(display(one), "one *");
  b->setData(false, Model::ItemChanged);
  EXPECT_EQ(display(b), "B");

  // Two independent flags turn a row red: an invalid tree and a hierarchy error. Each is raised
  // and cleared alone here, so either one is shown to be enough and neither leaves the color
  // behind.
  EXPECT_FALSE(isRed(b));
  b->setData(false, Model::TreeValid);
  EXPECT_TRUE(isRed(b));
  b->setData(true, Model::TreeValid);
  b->setData(true, Model::TreeHierarchyError);
  EXPECT_TRUE(isRed(b));
  b->setData(false, Model::TreeHierarchyError);
  EXPECT_FALSE(isRed(b));

  EXPECT_FALSE(tree(one, "A")->index().data(Qt::DecorationRole).value<QIcon>().isNull());  // the star
  EXPECT_TRUE(b->index().data(Qt::DecorationRole).value<QIcon>().isNull());
  // A non-empty include list gives the file row an icon, and an empty list takes it away again.
  panel.setFileIncludes("/p/one.xml", {"inc.xml"});
  EXPECT_FALSE(one->index().data(Qt::DecorationRole).value<QIcon>().isNull());
  panel.setFileIncludes("/p/one.xml", {});
  EXPECT_TRUE(one->index().data(Qt::DecorationRole).value<QIcon>().isNull());
}

TEST_F(ProjectTreeModelTest, ProjectRowAndChangedFiles)
{
  EXPECT_EQ(model->item(0)->toolTip(), "Project");
  // With neither name nor path set, the tool tip is just the default name. Once a path exists it
  // follows the name on a second line.
  model->setProjectName("Mission");
  model->setProjectPath("/p/mission.btproj");
  EXPECT_EQ(model->item(0)->toolTip(), "Mission\n/p/mission.btproj");
  EXPECT_EQ(model->item(0)->text(), "Mission");

  two->setData(true, Model::ItemChanged);
  // Every file is listed with a flag, not just the changed ones, so a caller has to look at the
  // second member of the pair.
  const std::set<std::pair<QString, bool>> expected{{"/p/one.xml", false}, {"/p/two.xml", true}};
  EXPECT_EQ(model->changedFiles(), expected);
}

TEST_F(ProjectTreeModelTest, DragCarriesTheTreeId)
{
  // The custom format holds two QVariants, file path first and tree name second. A reader must
  // extract them in that order and as variants, since plain strings are serialized differently.
  const auto drag = dragOf(tree(one, "A"));
  ASSERT_TRUE(drag->hasFormat("vantu/TreeID"));
  QDataStream stream(drag->data("vantu/TreeID"));
  QVariant file;
  QVariant name;
  stream >> file >> name;
  EXPECT_EQ(file.toString(), "/p/one.xml");
  EXPECT_EQ(name.toString(), "A");

  // The format identifies a single tree, so a drag of two rows does not offer it at all.
  const std::unique_ptr<QMimeData> two_rows(model->mimeData({tree(one, "A")->index(), tree(one, "B")->index()}));
  EXPECT_FALSE(two_rows->hasFormat("vantu/TreeID"));
}

TEST_F(ProjectTreeModelTest, RefusedDropTargets)
{
  QSignalSpy moved(&panel, &ProjectWidget::treeMovedBetweenFiles);
  const auto drag = dragOf(tree(one, "B"));

  // This is Qt's standard item-model format. Cutting five bytes from the end leaves a payload that
  // starts correctly but ends in the middle of the data, so the reader has to notice a failed
  // stream and not just a missing format.
  QByteArray truncated = drag->data("application/x-qabstractitemmodeldatalist");
  truncated.chop(5);
  QMimeData cut;
  cut.setData("application/x-qabstractitemmodeldatalist", truncated);
  QMimeData garbage;
  // The explicit length is needed because the data begins with zero bytes. Without it the array
  // would stop at the first one and this case would repeat the empty payload.
  garbage.setData("application/x-qabstractitemmodeldatalist", QByteArray("\x00\x00\x00\x01\xff", 5));
  QMimeData empty;
  empty.setData("application/x-qabstractitemmodeldatalist", QByteArray());
  QMimeData fileRow;
  {
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    // Qt encodes each dragged item as row, column and a map from role to value. The payload is
    // well formed, so the refusal has to come from the row type, not from a decoding error.
    stream << 0 << 0 << QMap<int, QVariant>{{Model::ItemType, Model::FileRow}, {Model::FilePath, "/p/one.xml"}};
    fileRow.setData("application/x-qabstractitemmodeldatalist", payload);
  }

  struct Case
  {
    const char* label;
    const QMimeData* data;
    int row;
    QModelIndex target;
  } cases[] = {
    {"its own file", drag.get(), -1, one->index()},
    {"between rows", drag.get(), 0, two->index()},
    {"onto another tree", drag.get(), -1, tree(two, "C")->index()},
    {"onto the project", drag.get(), -1, model->item(0)->index()},
    {"onto empty space", drag.get(), -1, QModelIndex()},
    {"a truncated payload", &cut, -1, two->index()},
    {"a garbage payload", &garbage, -1, two->index()},
    {"an empty payload", &empty, -1, two->index()},
    {"a file row", &fileRow, -1, two->index()},
    {"no payload", nullptr, -1, two->index()},
  };
  // Both methods are asked for each case, because dropMimeData() can be called without
  // canDropMimeData() having been asked first and must refuse by itself.
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(model->canDropMimeData(c.data, Qt::MoveAction, c.row, 0, c.target));
    EXPECT_FALSE(model->dropMimeData(c.data, Qt::MoveAction, c.row, 0, c.target));
  }
  // The same drag is accepted when dropped on another file with row -1, meaning onto the item and
  // not between its children. This shows that the refusals above depend on the target or the
  // payload and not on a drag that could never succeed.
  EXPECT_TRUE(model->canDropMimeData(drag.get(), Qt::MoveAction, -1, 0, two->index()));
  EXPECT_EQ(moved.count(), 0);
  EXPECT_EQ(two->rowCount(), 1);
}

TEST_F(ProjectTreeModelTest, MovedRowKeepsItsMarks)
{
  QStandardItem* a = tree(one, "A");
  // A is given three marks before the drag: main tree from SetUp, changed, and invalid. All have
  // to arrive in the new file.
  a->setData(true, Model::ItemChanged);
  a->setData(false, Model::TreeValid);
  QStringList order;
  QObject::connect(&panel, &ProjectWidget::treeMovedBetweenFiles, [&](QString from, QString to, QString name) {
    order << "moved " + from + " " + to + " " + name;
  });
  QObject::connect(&panel, &ProjectWidget::fileStateChanged, [&](QString path) { order << "state " + path; });

  const auto drag = dragOf(a);
  ASSERT_TRUE(model->dropMimeData(drag.get(), Qt::MoveAction, -1, -1, two->index()));
  // The source row is still there after the drop, so its position can be read from the item.
  // Removing it deletes the item, and the pointer must not be used afterwards.
  model->removeRow(a->row(), one->index());  // what the view does after a move

  EXPECT_EQ(order, (QStringList{"moved /p/one.xml /p/two.xml A", "state /p/one.xml", "state /p/two.xml"}));
  EXPECT_EQ(tree(one, "A"), nullptr);
  // The tree is looked up again in the target because the move creates a new row. Its path role
  // now names the new file, while the marks are carried over.
  QStandardItem* moved = tree(two, "A");
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->data(Model::FilePath).toString(), "/p/two.xml");
  EXPECT_EQ(moved->index().data().toString(), "A *");
  EXPECT_TRUE(moved->data(Model::IsMainTree).toBool());
  EXPECT_FALSE(moved->data(Model::TreeValid).toBool());
  EXPECT_EQ(moved->flags(), tree(two, "C")->flags());
  EXPECT_EQ(panel.getMainTree("/p/two.xml"), "A");
}

TEST_F(ProjectTreeModelTest, MoveNeverGivesAFileTwoMainTrees)
{
  // Both files now have a main tree. On the move the target's own choice wins and A arrives
  // without its mark, unlike the move into a file that had none.
  panel.setMainTree("/p/two.xml", "C");
  const auto drag = dragOf(tree(one, "A"));
  ASSERT_TRUE(model->dropMimeData(drag.get(), Qt::MoveAction, -1, -1, two->index()));
  EXPECT_FALSE(tree(two, "A")->data(Model::IsMainTree).toBool());
  EXPECT_EQ(panel.getMainTree("/p/two.xml"), "C");
}

TEST_F(ProjectTreeModelTest, DuplicateNameIsRefusedWithAWarning)
{
  panel.onFileLoaded("/p/three.xml", {"A"});
  QStandardItem* three = model->allFileItems().at(2);
  QSignalSpy moved(&panel, &ProjectWidget::treeMovedBetweenFiles);
  const auto drag = dragOf(tree(one, "A"));
  // The capture has to exist before the drop, since the refusal is reported through the log. After
  // it both files keep their rows, three with one and one with two, and no move is announced.
  test_support::LogCapture log;
  EXPECT_FALSE(model->dropMimeData(drag.get(), Qt::MoveAction, -1, -1, three->index()));
  EXPECT_TRUE(log.contains("Duplicated Behavior Tree"));
  EXPECT_EQ(three->rowCount(), 1);
  EXPECT_EQ(one->rowCount(), 2);
  EXPECT_EQ(moved.count(), 0);
}
}  // namespace
