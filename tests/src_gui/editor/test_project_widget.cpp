/*
 * Exercises the project panel as a user sees it, through the view and the model the view shows.
 * Tests change state with the panel's methods or by committing an edit, then look rows up by
 * displayed text and compare the signals that were emitted. Where the order of signals matters,
 * lambdas append to one shared list instead of using separate spies. Lookups go through the view's
 * model, so sorting, filtering and change marks affect which rows are found.
 */
#include <QFrame>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include <gtest/gtest.h>

#include "editor/widgets/include_files_widget.h"
#include "editor/widgets/project_tree_model.h"
#include "editor/widgets/project_widget.h"

namespace
{
using Model = ProjectTreeModel;

// /p/alpha.xml holds Patrol and Dock, /p/beta.xml holds Charge.
class ProjectWidgetTest : public ::testing::Test
{
protected:
  // Patrol is listed twice on purpose: the second one must not create a row, which the expected
  // lists of the tests rely on.
  void SetUp() override
  {
    view = panel.findChild<QTreeView*>("treeView");
    filter = panel.findChild<QLineEdit*>("leFilter");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(filter, nullptr);
    panel.onFileLoaded("/p/alpha.xml", {"Patrol", "Dock", "Patrol"});
    panel.onFileLoaded("/p/beta.xml", {"Charge"});
    panel.show();
  }

  // The view's index of a row given by its displayed texts from the top.
  QModelIndex at(const QStringList& path) const
  {
    // The walk starts at the invalid index, which is the parent of the top row, and goes one level
    // down per text. Because displayed text is compared, a changed row is found as "Charge *" and
    // not as "Charge". A missing step gives an invalid index, which tests use to show that a row
    // is absent.
    QModelIndex index;
    for (const QString& text : path)
    {
      const auto* proxy = view->model();
      QModelIndex found;
      for (int row = 0; row < proxy->rowCount(index); ++row)
      {
        if (proxy->index(row, 0, index).data().toString() == text)
        {
          found = proxy->index(row, 0, index);
        }
      }
      if (!found.isValid())
      {
        return {};
      }
      index = found;
    }
    return index;
  }

  // Names are collected file by file in the order of the view's model, with marks included and
  // filtered rows left out.
  QStringList visibleTrees() const
  {
    QStringList names;
    const auto* proxy = view->model();
    const QModelIndex project = proxy->index(0, 0);
    for (int file = 0; file < proxy->rowCount(project); ++file)
    {
      const QModelIndex fileIndex = proxy->index(file, 0, project);
      for (int row = 0; row < proxy->rowCount(fileIndex); ++row)
      {
        names << proxy->index(row, 0, fileIndex).data().toString();
      }
    }
    return names;
  }

  int visibleFiles() const { return view->model()->rowCount(view->model()->index(0, 0)); }

  ProjectWidget panel;
  QTreeView* view = nullptr;
  QLineEdit* filter = nullptr;
};

TEST_F(ProjectWidgetTest, LoadedFilesAreSortedAndExpanded)
{
  // Trees are sorted within their file, so Patrol, Dock, Patrol becomes Dock, Patrol. Charge comes
  // last because beta follows alpha, not because of its own name.
  EXPECT_EQ(visibleTrees(), (QStringList{"Dock", "Patrol", "Charge"}));
  EXPECT_TRUE(view->isExpanded(at({"Project", "alpha"})));
}

TEST_F(ProjectWidgetTest, Filter)
{
  struct Case
  {
    const char* text;
    QStringList trees;
  } cases[] = {
    {"", {"Dock", "Patrol", "Charge *"}},
    {"atr", {"Patrol"}},
    {"DOCK", {"Dock"}},
    {"alph", {"Dock", "Patrol"}},
    {"proj", {"Dock", "Patrol", "Charge *"}},
    {"nothing", {}},
    {"*", {"Charge *"}},  // only the changed tree shows the mark
  };
  // The change is made before the loop so that Charge carries its mark in each case that shows it.
  panel.setTreeChanged({"/p/beta.xml", "Charge"}, true);
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.text);
    // Matching ignores case and takes any part of the text. A match on a file or on the project
    // keeps all trees below it, so "alph" shows Dock and Patrol though neither contains it.
    filter->setText(c.text);
    EXPECT_EQ(visibleTrees(), c.trees);
    // File rows stay even when none of their trees match, so "nothing" leaves two files without
    // children.
    EXPECT_EQ(visibleFiles(), 2);
  }
}

TEST_F(ProjectWidgetTest, DoubleClickShowsOnlyTrees)
{
  QSignalSpy shown(&panel, &ProjectWidget::treeShowRequested);
  for (const QStringList& path : {QStringList{"Project"}, QStringList{"Project", "alpha"}})
  {
    // Something has to be selected first, otherwise the check for a cleared selection would pass
    // without the double click doing anything.
    view->selectionModel()->select(at(path), QItemSelectionModel::Select);
    panel.on_treeView_doubleClicked(at(path));
    EXPECT_FALSE(view->selectionModel()->hasSelection());
  }
  EXPECT_EQ(shown.count(), 0);

  view->selectionModel()->select(at({"Project", "alpha", "Dock"}), QItemSelectionModel::Select);
  panel.on_treeView_doubleClicked(at({"Project", "alpha", "Dock"}));
  ASSERT_EQ(shown.count(), 1);
  // The signal carries the file path together with the tree name, and the selection is cleared for
  // a tree as well.
  EXPECT_EQ(shown.at(0).at(0).value<TreeID>(), (TreeID{"/p/alpha.xml", "Dock"}));
  EXPECT_FALSE(view->selectionModel()->hasSelection());
}

TEST_F(ProjectWidgetTest, RenameTreeInPlace)
{
  QStringList order;
  QObject::connect(&panel, &ProjectWidget::treeRenameRequested, [&](QString path, QString from, QString to) {
    order << "rename " + path + " " + from + " " + to;
  });
  QObject::connect(&panel, &ProjectWidget::fileStateChanged, [&](QString path) { order << "state " + path; });

  // editItemName() has to come before setData(), because it is what marks the coming change as a
  // rename by the user. The index is looked up anew each time, as a rename can move the row in the
  // sorted order.
  const auto commit = [&](const QString& name, const QString& text) {
    const QModelIndex index = at({"Project", "alpha", name});
    panel.editItemName(index);
    view->model()->setData(index, text, Qt::EditRole);  // what the editor commits
  };

  // Committing the old name or an empty one sends no signal, and the row keeps its name.
  commit("Dock", "Dock");
  commit("Dock", "");
  EXPECT_TRUE(order.isEmpty());
  EXPECT_TRUE(at({"Project", "alpha", "Dock"}).isValid());

  commit("Dock", "Harbour");
  EXPECT_EQ(order, (QStringList{"rename /p/alpha.xml Dock Harbour", "state /p/alpha.xml"}));
  EXPECT_TRUE(at({"Project", "alpha", "Dock"}).isValid());  // until the editor renames it
  // A committed edit is just a request. The row shows Harbour once renameTree() is called in
  // answer to it.
  panel.renameTree({"/p/alpha.xml", "Dock"}, "Harbour");
  EXPECT_TRUE(at({"Project", "alpha", "Harbour"}).isValid());

  // Mark changes after the edit are not taken for renames.
  order.clear();
  panel.setTreeChanged({"/p/alpha.xml", "Harbour"}, true);
  EXPECT_TRUE(order.isEmpty());
}

TEST_F(ProjectWidgetTest, RenameProjectInPlace)
{
  QSignalSpy renamed(&panel, &ProjectWidget::projectRenamed);
  // An empty project name is refused without a signal and the old name stays.
  panel.editItemName(at({"Project"}));
  view->model()->setData(at({"Project"}), "", Qt::EditRole);
  EXPECT_EQ(renamed.count(), 0);
  EXPECT_EQ(panel.projectName(), "Project");
  EXPECT_TRUE(at({"Project"}).isValid());

  panel.setProjectPath("/p/m.btproj");
  panel.editItemName(at({"Project"}));
  // Unlike a tree, the project takes its new name at once: projectName() and the tool tip have it
  // without a further call.
  view->model()->setData(at({"Project"}), "Mission", Qt::EditRole);
  ASSERT_EQ(renamed.count(), 1);
  EXPECT_EQ(renamed.at(0).at(0).toString(), "Mission");
  EXPECT_EQ(panel.projectName(), "Mission");
  EXPECT_EQ(at({"Mission"}).data(Qt::ToolTipRole).toString(), "Mission\n/p/m.btproj");
}

TEST_F(ProjectWidgetTest, MainTree)
{
  // setMainTree() works as a switch. Dock is marked, Patrol then replaces it, and naming Patrol
  // again removes the mark, so the last signal carries an empty name. Code that wants to be sure
  // of a mark must check getMainTree() first.
  QSignalSpy changed(&panel, &ProjectWidget::mainTreeChanged);
  panel.setMainTree("/p/alpha.xml", "Dock");
  EXPECT_EQ(panel.getMainTree("/p/alpha.xml"), "Dock");
  panel.setMainTree("/p/alpha.xml", "Patrol");
  EXPECT_EQ(panel.getMainTree("/p/alpha.xml"), "Patrol");
  panel.setMainTree("/p/alpha.xml", "Patrol");
  EXPECT_TRUE(panel.getMainTree("/p/alpha.xml").isEmpty());
  panel.setMainTree("/p/alpha.xml", "Missing");  // nothing was marked: nothing changes
  panel.setMainTree("/p/unknown.xml", "Dock");

  // Five calls give three signals, since an unknown tree or file is ignored.
  ASSERT_EQ(changed.count(), 3);
  EXPECT_EQ(changed.at(0), (QList<QVariant>{"/p/alpha.xml", "Dock"}));
  EXPECT_EQ(changed.at(1), (QList<QVariant>{"/p/alpha.xml", "Patrol"}));
  EXPECT_EQ(changed.at(2), (QList<QVariant>{"/p/alpha.xml", ""}));
}

TEST_F(ProjectWidgetTest, SavedFiles)
{
  panel.setTreeChanged({"/p/alpha.xml", "Dock"}, true);
  panel.setFileChanged("/p/alpha.xml", true);
  // Saving under the same path clears the marks of the file and its trees. The lookup of "alpha"
  // below would fail if the file were still shown as "alpha *".
  panel.fileSaved("/p/alpha.xml", "/p/alpha.xml");
  EXPECT_EQ(at({"Project", "alpha", "Dock"}).data().toString(), "Dock");
  EXPECT_TRUE(at({"Project", "alpha"}).isValid());

  QStringList order;
  QObject::connect(&panel, &ProjectWidget::treeRemoved, [&](TreeID id) { order << "tree " + id.treeName; });
  QObject::connect(&panel, &ProjectWidget::fileStateChanged, [&](QString path) { order << "state " + path; });
  QObject::connect(&panel, &ProjectWidget::fileRemoved, [&](QString path) { order << "file " + path; });
  // Saving under another path removes the old file row. Trees go first, in the order they were
  // loaded and not as sorted, each followed by a state signal, and the file itself is reported
  // last.
  panel.fileSaved("/p/alpha.xml", "/q/alpha.xml");
  EXPECT_EQ(order, (QStringList{"tree Patrol", "state /p/alpha.xml", "tree Dock", "state /p/alpha.xml",
                                "file /p/alpha.xml"}));
  EXPECT_FALSE(at({"Project", "alpha"}).isValid());
  panel.fileSaved("/p/alpha.xml", "/p/alpha.xml");  // unknown now: nothing
}

TEST_F(ProjectWidgetTest, ClearProject)
{
  QSignalSpy removed(&panel, &ProjectWidget::treeRemoved);
  QSignalSpy closable(&panel, &ProjectWidget::projectCanBeClosed);
  panel.setProjectName("Mission");
  panel.setProjectPath("/p/m.btproj");
  // The argument decides whether removed trees are announced. With false the rows vanish silently,
  // yet name and path are still reset, and since neither a path nor a change is left the project
  // can no longer be closed.
  panel.clearProject(false);
  EXPECT_EQ(removed.count(), 0);
  ASSERT_EQ(closable.count(), 1);
  EXPECT_FALSE(closable.at(0).at(0).toBool());
  EXPECT_EQ(visibleFiles(), 0);
  EXPECT_EQ(panel.projectName(), "Project");
  EXPECT_TRUE(panel.projectPath().isEmpty());

  panel.onFileLoaded("/p/alpha.xml", {"Patrol"});
  // One tree was loaded again, so exactly one removal is reported.
  panel.clearProject(true);
  EXPECT_EQ(removed.count(), 1);
}

TEST_F(ProjectWidgetTest, ProjectCanBeClosed)
{
  QSignalSpy closable(&panel, &ProjectWidget::projectCanBeClosed);
  // The project can be closed when it has a path or unsaved changes. Without a path the flag
  // follows the change, false then true; once the path is set it stays true even for an unchanged
  // project. Setting the path sends no signal of its own, hence three signals for four calls.
  panel.setProjectChanged(false);
  panel.setProjectChanged(true);
  panel.setProjectPath("/p/m.btproj");
  panel.setProjectChanged(false);
  ASSERT_EQ(closable.count(), 3);
  EXPECT_FALSE(closable.at(0).at(0).toBool());
  EXPECT_TRUE(closable.at(1).at(0).toBool());
  EXPECT_TRUE(closable.at(2).at(0).toBool());
  EXPECT_EQ(at({"Project"}).data().toString(), "Project");
  panel.setProjectChanged(true);
  EXPECT_EQ(at({"Project *"}).data().toString(), "Project *");
}

TEST_F(ProjectWidgetTest, ValidityAndUnknownRows)
{
  EXPECT_FALSE(panel.hasInvalidFile());
  // Two trees in different files are made invalid, so fixing the first must not clear the overall
  // result. It turns valid again with the second.
  panel.onValidationChanged({"/p/beta.xml", "Charge"}, false);
  panel.onValidationChanged({"/p/alpha.xml", "Dock"}, false);
  EXPECT_TRUE(panel.hasInvalidFile());
  panel.onValidationChanged({"/p/beta.xml", "Charge"}, true);
  EXPECT_TRUE(panel.hasInvalidFile());
  panel.onValidationChanged({"/p/alpha.xml", "Dock"}, true);
  EXPECT_FALSE(panel.hasInvalidFile());

  // Names the file does not show change nothing.
  panel.onValidationChanged({"/p/alpha.xml", "Charge"}, false);
  // Charge exists, but in beta.xml. File and name have to match together, so a tree of the same
  // name elsewhere is not touched.
  panel.setTreeHierarchyError({"/p/alpha.xml", "Charge"}, true);
  panel.setTreeChanged({"/p/missing.xml", "Dock"}, true);
  panel.renameTree({"/p/alpha.xml", "Charge"}, "X");
  EXPECT_FALSE(panel.hasInvalidFile());
  EXPECT_EQ(visibleTrees(), (QStringList{"Dock", "Patrol", "Charge"}));

  // Adding a tree creates its file row when needed.
  panel.addTree({"/p/gamma.xml", "New"});
  // The repeated call must not add a second row.
  panel.addTree({"/p/gamma.xml", "New"});
  EXPECT_EQ(visibleTrees(), (QStringList{"Dock", "Patrol", "Charge", "New"}));
}
}  // namespace

namespace
{
// The fixture is still in scope here, because unnamed namespaces in one source file are the same
// namespace.
TEST_F(ProjectWidgetTest, IncludePanelOfTheSelectedFile)
{
  auto* frame = panel.findChild<QFrame*>("frameOptions");
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->isHidden());
  panel.setFileIncludes("/p/alpha.xml", {"common.xml"});

  view->setCurrentIndex(at({"Project", "alpha"}));
  EXPECT_FALSE(frame->isHidden());
  auto* includes = frame->findChild<IncludeFilesWidget*>();
  ASSERT_NE(includes, nullptr);

  QStringList order;
  QObject::connect(&panel, &ProjectWidget::fileIncludesChanged, [&](QString path, QList<QString> list) {
    order << "includes " + path + " " + list.join(",");
  });
  QObject::connect(&panel, &ProjectWidget::fileStateChanged, [&](QString path) { order << "state " + path; });
  // Emitting the widget's signal stands for the user removing the last include. The panel stores
  // the new list itself, reports it with the file's path and then reports the file's state.
  emit includes->includesUpdated({});
  EXPECT_EQ(order, (QStringList{"includes /p/alpha.xml ", "state /p/alpha.xml"}));
  EXPECT_TRUE(at({"Project", "alpha"}).data(Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_TRUE(at({"Project", "alpha"}).data(Model::FileIncludes).toStringList().isEmpty());

  // A tree row or the project row has no include panel.
  for (const QStringList& path : {QStringList{"Project", "alpha", "Dock"}, QStringList{"Project"}})
  {
    // Each round goes back to a file row first, so the frame is visible and hiding it is a real
    // change.
    view->setCurrentIndex(at({"Project", "beta"}));
    EXPECT_FALSE(frame->isHidden());
    view->setCurrentIndex(at(path));
    EXPECT_TRUE(frame->isHidden());
  }
}
}  // namespace
