#pragma once

#include <QAbstractItemModel>
#include <QModelIndex>
#include <QString>
#include <QTreeView>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "data_controller.h"
#include "data_controller_fixture.h"
#include "editor/editor_mode.h"
#include "editor/widgets/project_tree_model.h"
#include "editor/widgets/project_widget.h"
#include "view_controller.h"
#include "widgets/graphics_widget.h"
#include "widgets/split_widget.h"

namespace test_support
{
// An editor mode over the data controller `controller` of `Base` and a real view controller of
// type `Views`, with its panel and welcome page owned here as the main window would own them.
template <typename Base, typename Views = ViewController>
class EditorFixtureOn : public Base
{
protected:
  void SetUp() override
  {
    Base::SetUp();
    views = std::make_unique<Views>(&this->controller, &host);
    mode = std::make_unique<EditorMode>(&this->controller, views.get(), nullptr);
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
    Base::TearDown();
  }

  template <typename T>
  T* inPanel(const char* name) const
  {
    return panel->findChild<T*>(name);
  }

  // The panel's row of a file (empty tree name) or of one of its trees; invalid when the panel
  // has no such row.
  QModelIndex panelRow(const QString& filePath, const QString& treeName) const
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
        return fileIndex;
      }
      for (int row = 0; row < model->rowCount(fileIndex); ++row)
      {
        const QModelIndex tree = model->index(row, 0, fileIndex);
        if (tree.data(ProjectTreeModel::ItemName).toString() == treeName)
        {
          return tree;
        }
      }
    }
    return {};
  }

  QVariant panelData(const QString& filePath, const QString& treeName, int role) const
  {
    return panelRow(filePath, treeName).data(role);
  }

  // The "changed" mark of a file's row or of one of its trees; none when the panel has no such row.
  std::optional<bool> changedMark(const QString& filePath, const QString& treeName = QString()) const
  {
    const QModelIndex row = panelRow(filePath, treeName);
    if (!row.isValid())
    {
      return std::nullopt;
    }
    return row.data(ProjectTreeModel::ItemChanged).toBool();
  }

  bool fileMarked(const QString& filePath) const
  {
    return changedMark(filePath).value_or(false);
  }

  // The "changed" mark of the project row.
  bool projectMarked() const
  {
    const QAbstractItemModel* model = projectWidget->findChild<QTreeView*>("treeView")->model();
    return model->index(0, 0).data(ProjectTreeModel::ItemChanged).toBool();
  }

  // The first canvas of the tree; null when none shows it.
  GraphicsWidget* canvasOf(const TreeID& id) const
  {
    const auto canvases = views->splitWidget()->widgetsWithTreeId(id);
    return canvases.isEmpty() ? nullptr : canvases.first();
  }

  QWidget host;
  std::unique_ptr<Views> views;
  std::unique_ptr<EditorMode> mode;
  std::unique_ptr<QWidget> panel;
  std::unique_ptr<QWidget> welcome;
  ProjectWidget* projectWidget = nullptr;
};

// A plain data controller of the test's own.
class OwnDataController : public ::testing::Test
{
protected:
  void SetUp() override { controller.init(); }

  DataController controller{nullptr};
};

// The editor as the main window shows it, over its own data controller.
class EditorModeFixture : public EditorFixtureOn<OwnDataController>
{
protected:
  void SetUp() override
  {
    EditorFixtureOn::SetUp();
    mode->prepareToShow();
  }
};

// The editor, not shown, over the scripted data controller that captures warnings.
class EditorWiringFixture : public EditorFixtureOn<ControllerTest>
{
};
}  // namespace test_support
