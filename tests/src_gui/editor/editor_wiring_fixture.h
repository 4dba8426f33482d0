#pragma once

#include <QAbstractItemModel>
#include <QPushButton>
#include <QTreeView>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "data_controller_fixture.h"
#include "editor/editor_mode.h"
#include "editor/widgets/project_tree_model.h"
#include "editor/widgets/project_widget.h"
#include "view_controller.h"
#include "widgets/graphics_widget.h"
#include "widgets/split_widget.h"

namespace test_support
{
// An editor mode over a scripted data controller and a real view controller, with its panel
// and welcome page owned by the test as the main window would own them.
class EditorWiringFixture : public ControllerTest
{
protected:
  void SetUp() override
  {
    ControllerTest::SetUp();
    views = std::make_unique<ViewController>(&controller, &host);
    mode = std::make_unique<EditorMode>(&controller, views.get(), nullptr);
    panel.reset(mode->leftPanel());
    welcome.reset(mode->welcomeWidget());
    projectWidget = panel->findChild<ProjectWidget*>("projectWidget");
    ASSERT_NE(projectWidget, nullptr);
  }

  void TearDown() override
  {
    panel.reset();
    welcome.reset();
    mode.reset();
    views.reset();
    ControllerTest::TearDown();
  }

  template <typename T>
  T* inPanel(const char* name) const
  {
    return panel->findChild<T*>(name);
  }

  // A role of the panel's row of a file (empty tree name) or of one of its trees; invalid when
  // the panel has no such row.
  QVariant panelData(const QString& filePath, const QString& treeName, int role) const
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
        return fileIndex.data(role);
      }
      for (int row = 0; row < model->rowCount(fileIndex); ++row)
      {
        const QModelIndex tree = model->index(row, 0, fileIndex);
        if (tree.data(ProjectTreeModel::ItemName).toString() == treeName)
        {
          return tree.data(role);
        }
      }
    }
    return {};
  }

  bool fileMarked(const QString& filePath) const
  {
    return panelData(filePath, {}, ProjectTreeModel::ItemChanged).toBool();
  }

  // The first canvas of the tree; null when none shows it.
  GraphicsWidget* canvasOf(const TreeID& id) const
  {
    const auto canvases = views->splitWidget()->widgetsWithTreeId(id);
    return canvases.isEmpty() ? nullptr : canvases.first();
  }

  QWidget host;
  std::unique_ptr<ViewController> views;
  std::unique_ptr<EditorMode> mode;
  std::unique_ptr<QWidget> panel;
  std::unique_ptr<QWidget> welcome;
  ProjectWidget* projectWidget = nullptr;
};
}  // namespace test_support
