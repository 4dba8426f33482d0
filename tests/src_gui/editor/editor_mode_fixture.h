#pragma once

#include <QAbstractItemModel>
#include <QModelIndex>
#include <QString>
#include <QTreeView>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "data_controller.h"
#include "editor/editor_mode.h"
#include "editor/widgets/project_tree_model.h"
#include "editor/widgets/project_widget.h"
#include "view_controller.h"

namespace test_support
{
// An editor mode over its own controllers, shown, with its panel and welcome page owned here.
class EditorModeFixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    controller.init();
    views = std::make_unique<ViewController>(&controller, &host);
    mode = std::make_unique<EditorMode>(&controller, views.get(), nullptr);
    panel.reset(mode->leftPanel());
    welcome.reset(mode->welcomeWidget());
    projectWidget = panel->findChild<ProjectWidget*>("projectWidget");
    ASSERT_NE(projectWidget, nullptr);
    mode->prepareToShow();
  }

  void TearDown() override
  {
    panel.reset();
    welcome.reset();
    mode.reset();
    views.reset();
  }

  // The "changed" mark of the panel's row named `name` (a file path or a tree name under
  // `filePath`); none when the panel has no such row.
  std::optional<bool> changedMark(const QString& filePath, const QString& treeName = QString()) const
  {
    const QAbstractItemModel* model = projectWidget->findChild<QTreeView*>("treeView")->model();
    const QModelIndex project = model->index(0, 0);
    for (int file = 0; file < model->rowCount(project); ++file)
    {
      const QModelIndex fileIndex = model->index(file, 0, project);
      if (fileIndex.data(ProjectTreeModel::FilePath).toString() != filePath)
      {
        continue;
      }
      if (treeName.isEmpty())
      {
        return fileIndex.data(ProjectTreeModel::ItemChanged).toBool();
      }
      for (int row = 0; row < model->rowCount(fileIndex); ++row)
      {
        const QModelIndex tree = model->index(row, 0, fileIndex);
        if (tree.data(ProjectTreeModel::ItemName).toString() == treeName)
        {
          return tree.data(ProjectTreeModel::ItemChanged).toBool();
        }
      }
    }
    return std::nullopt;
  }

  DataController controller{nullptr};
  QWidget host;
  std::unique_ptr<ViewController> views;
  std::unique_ptr<EditorMode> mode;
  std::unique_ptr<QWidget> panel;
  std::unique_ptr<QWidget> welcome;
  ProjectWidget* projectWidget = nullptr;
};
}  // namespace test_support
