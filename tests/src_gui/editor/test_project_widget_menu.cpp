/*
 * Checks the panel's context menu: which entries a row offers, when they are enabled and what
 * choosing one sends out. Menus are built directly with createContextMenu() and never opened, so
 * no event loop is needed. One helper turns a menu into a list of texts, and another triggers an
 * entry by its text. Each call builds a new menu from the current state, so a test has to put rows
 * into the right state before it chooses. Questions and name prompts are answered without a user,
 * by a default or a preset answer.
 */
#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

#include "editor/widgets/project_tree_model.h"
#include "editor/widgets/project_widget.h"
#include "test_support.h"
#include "utils/text_input.h"

namespace
{
const QString kFile = "/p/alpha.xml";
// The leading ":/" is Qt's prefix for embedded resources. A file with such a path has no place on
// disk yet, so it cannot be reloaded and saving it has to ask for a path.
const QString kNewFile = ":/resources/untitled.xml";

// /p/alpha.xml holds Patrol and Dock; a new file from the template holds Draft.
class ProjectMenuTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    view = panel.findChild<QTreeView*>("treeView");
    panel.onFileLoaded(kFile, {"Patrol", "Dock"});
    panel.onFileLoaded(kNewFile, {"Draft"});
  }
  // Preset answers live outside the fixture, so one left over would answer a prompt in a later
  // test.
  void TearDown() override { ClearTextInputAnswers(); }

  // The view's index of the project row (no file), a file row or a tree row.
  QModelIndex row(const QString& file = {}, const QString& tree = {}) const
  {
    const auto* model = view->model();
    const QModelIndex project = model->index(0, 0);
    if (file.isEmpty())
    {
      return project;
    }
    for (int f = 0; f < model->rowCount(project); ++f)
    {
      const QModelIndex fileIndex = model->index(f, 0, project);
      if (fileIndex.data(ProjectTreeModel::FilePath).toString() != file)
      {
        continue;
      }
      // Without a tree name the condition is false at once and the loop is skipped, so the file
      // row itself is returned. A name that is not found gives an invalid index.
      for (int t = 0; tree.isEmpty() ? false : t < model->rowCount(fileIndex); ++t)
      {
        if (model->index(t, 0, fileIndex).data(ProjectTreeModel::ItemName).toString() == tree)
        {
          return model->index(t, 0, fileIndex);
        }
      }
      return tree.isEmpty() ? fileIndex : QModelIndex();
    }
    return {};
  }

  // The entries as "text" or "(text)" when disabled; separators as "-".
  QStringList entries(const QModelIndex& index)
  {
    std::unique_ptr<QMenu> menu(panel.createContextMenu(index));
    QStringList shown;
    for (const QAction* action : menu->actions())
    {
      const QString text = action->isSeparator() ? "-" : action->text();
      shown << (action->isEnabled() ? text : "(" + text + ")");
    }
    return shown;
  }

  // QAction::trigger() does nothing on a disabled entry, and this helper does not report that. A
  // test that expects an effect must therefore enable the entry first. A text that is not in the
  // menu is recorded as a failure.
  void choose(const QModelIndex& index, const QString& text)
  {
    std::unique_ptr<QMenu> menu(panel.createContextMenu(index));
    for (QAction* action : menu->actions())
    {
      if (action->text() == text)
      {
        // The loop must end here, because the command may have changed or removed the row the menu
        // was built for.
        action->trigger();
        return;
      }
    }
    ADD_FAILURE() << "no entry " << text.toStdString();
  }

  ProjectWidget panel;
  QTreeView* view = nullptr;
};

TEST_F(ProjectMenuTest, EntriesAndTheirEnableRules)
{
  // The row is given as a function and not as an index, so that it is looked up after arrange has
  // run and cannot refer to an outdated row.
  struct Case
  {
    const char* what;
    std::function<void()> arrange;
    std::function<QModelIndex()> at;
    QStringList entries;
  };
  // All cases share one panel and their changes add up, so their order matters. The project cases
  // without a file must come before the one that sets the path, and the unchanged Patrol before
  // the changed one. For example, the last entry of the project row goes from disabled Clear to
  // Clear and then to Close.
  const std::vector<Case> cases{
    {"project without file or changes", [] {}, [&] { return row(); },
     {"Rename", "Add New File", "Add File", "-", "(Reload)", "(Clear)"}},
    {"project without file, changed", [&] { panel.setProjectChanged(true); }, [&] { return row(); },
     {"Rename", "Add New File", "Add File", "-", "(Reload)", "Clear"}},
    {"project with a file", [&] { panel.setProjectPath("/p/p.btproj"); }, [&] { return row(); },
     {"Rename", "Add New File", "Add File", "-", "Reload", "Close"}},
    {"file", [] {}, [&] { return row(kFile); },
     {"Add New Tree", "-", "Reload", "Save", "Save as...", "-", "Show XML preview", "Remove from Project"}},
    {"new file", [] {}, [&] { return row(kNewFile); },
     {"Add New Tree", "-", "(Reload)", "Save", "Save as...", "-", "Show XML preview", "Remove from Project"}},
    {"file with an invalid tree", [&] { panel.onValidationChanged({kFile, "Dock"}, false); },
     [&] { return row(kFile); },
     {"Add New Tree", "-", "Reload", "(Save)", "(Save as...)", "-", "Show XML preview", "Remove from Project"}},
    {"unchanged tree", [] {}, [&] { return row(kFile, "Patrol"); },
     {"Set as 'main_tree_to_execute'", "Rename", "-", "(Reload)", "Remove"}},
    {"changed tree", [&] { panel.setTreeChanged({kFile, "Patrol"}, true); }, [&] { return row(kFile, "Patrol"); },
     {"Set as 'main_tree_to_execute'", "Rename", "-", "Reload", "Remove"}},
    {"changed tree of a new file", [&] { panel.setTreeChanged({kNewFile, "Draft"}, true); },
     [&] { return row(kNewFile, "Draft"); }, {"Set as 'main_tree_to_execute'", "Rename", "-", "(Reload)", "Remove"}},
    {"main tree", [&] { panel.setMainTree(kFile, "Dock"); }, [&] { return row(kFile, "Dock"); },
     {"Remove 'main_tree_to_execute'", "Rename", "-", "(Reload)", "Remove"}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    c.arrange();
    ASSERT_TRUE(c.at().isValid());
    EXPECT_EQ(entries(c.at()), c.entries);
  }
  // No menu for empty space.
  EXPECT_EQ(panel.createContextMenu(QModelIndex()), nullptr);
  panel.show();
  // The point lies two pixels above the lower edge of the viewport. The assertion makes sure that
  // no row reaches it, otherwise the next call would open a menu.
  const QPoint below(5, view->viewport()->height() - 2);
  ASSERT_FALSE(view->indexAt(below).isValid());
  panel.onCustomMenu(below);
  EXPECT_TRUE(panel.findChildren<QMenu*>().isEmpty());
}

TEST_F(ProjectMenuTest, FileCommands)
{
  // The second argument of the signal tells whether a path must be chosen. Save sets it for the
  // new file but not for the one on disk, while "Save as..." sets it for a file that already has a
  // path.
  QSignalSpy saves(&panel, &ProjectWidget::fileSaveRequest);
  choose(row(kNewFile), "Save");
  choose(row(kFile), "Save");
  choose(row(kFile), "Save as...");
  ASSERT_EQ(saves.size(), 3);
  EXPECT_EQ(saves.at(0), (QList<QVariant>{kNewFile, true})) << "a new file needs a path";
  EXPECT_EQ(saves.at(1), (QList<QVariant>{kFile, false}));
  EXPECT_EQ(saves.at(2), (QList<QVariant>{kFile, true}));

  QSignalSpy added(&panel, &ProjectWidget::treeAddRequested);
  QSignalSpy states(&panel, &ProjectWidget::fileStateChanged);
  // No answer is preset for the first prompt, so it yields an empty name. The second one gets
  // "Fresh", which leaves one request and one state signal for two choices.
  choose(row(kFile), "Add New Tree");
  PresetTextInputAnswer("Fresh");
  choose(row(kFile), "Add New Tree");
  ASSERT_EQ(added.size(), 1) << "an empty name adds nothing";
  EXPECT_EQ(added.at(0).at(0).value<TreeID>(), (TreeID{kFile, "Fresh"}));
  EXPECT_EQ(states.size(), 1);

  QSignalSpy previews(&panel, &ProjectWidget::showXMLPreview);
  choose(row(kFile), "Show XML preview");
  EXPECT_EQ(previews.size(), 1);
}

TEST_F(ProjectMenuTest, UnsavedFilesAreKeptUnlessTheUserAgrees)
{
  QSignalSpy reloads(&panel, &ProjectWidget::fileReloadRequest);
  QSignalSpy removed(&panel, &ProjectWidget::fileRemoved);
  QSignalSpy treesRemoved(&panel, &ProjectWidget::treeRemoved);

  // Headless, "The file is not saved!" says No.
  panel.setFileChanged(kFile, true);
  test_support::LogCapture log;
  choose(row(kFile), "Reload");
  choose(row(kFile), "Remove from Project");
  EXPECT_TRUE(log.contains("The file is not saved!"));
  EXPECT_TRUE(reloads.isEmpty());
  EXPECT_TRUE(removed.isEmpty());
  EXPECT_TRUE(row(kFile).isValid());

  // With the mark gone there is no question, and both commands go through.
  panel.setFileChanged(kFile, false);
  choose(row(kFile), "Reload");
  EXPECT_EQ(reloads.size(), 1);
  choose(row(kFile), "Remove from Project");
  EXPECT_FALSE(row(kFile).isValid());
  // Removing a file announces each of its trees as well: two trees here, plus the file once.
  EXPECT_EQ(treesRemoved.size(), 2);
  EXPECT_EQ(removed.size(), 1);
}

TEST_F(ProjectMenuTest, TreeCommands)
{
  QSignalSpy mains(&panel, &ProjectWidget::mainTreeChanged);
  choose(row(kFile, "Dock"), "Set as 'main_tree_to_execute'");
  EXPECT_EQ(panel.getMainTree(kFile), "Dock");
  // A file has one main tree at most, so marking Patrol also takes the mark off Dock, with a
  // single signal for the switch.
  choose(row(kFile, "Patrol"), "Set as 'main_tree_to_execute'");
  EXPECT_EQ(panel.getMainTree(kFile), "Patrol");
  EXPECT_FALSE(row(kFile, "Dock").data(ProjectTreeModel::IsMainTree).toBool());
  choose(row(kFile, "Patrol"), "Remove 'main_tree_to_execute'");
  EXPECT_EQ(panel.getMainTree(kFile), "");
  EXPECT_EQ(mains.size(), 3) << "the editor hears of each change and marks the file";

  // Reload is disabled for an unchanged tree, and triggering it would then do nothing.
  panel.setTreeChanged({kFile, "Patrol"}, true);
  QSignalSpy reloads(&panel, &ProjectWidget::treeReloadRequested);
  choose(row(kFile, "Patrol"), "Reload");
  ASSERT_EQ(reloads.size(), 1);
  EXPECT_EQ(reloads.at(0).at(0).value<TreeID>(), (TreeID{kFile, "Patrol"}));

  // Removed at once, without a question.
  QStringList order;
  // Both signals write to one list, which shows that the removal is reported before the new state
  // of the file.
  QObject::connect(&panel, &ProjectWidget::treeRemoved, [&](TreeID id) { order << "removed " + id.treeName; });
  QObject::connect(&panel, &ProjectWidget::fileStateChanged, [&](QString path) { order << "state " + path; });
  choose(row(kFile, "Dock"), "Remove");
  EXPECT_FALSE(row(kFile, "Dock").isValid());
  EXPECT_EQ(order, (QStringList{"removed Dock", "state " + kFile}));

  choose(row(kFile, "Patrol"), "Rename");
  // indexWidget() gives the widget shown at an index or null, so a result here means that an
  // editor is open in the row.
  EXPECT_NE(view->indexWidget(row(kFile, "Patrol")), nullptr) << "the row is being edited";
}
}  // namespace
