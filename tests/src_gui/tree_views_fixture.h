#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>
#include <QWidget>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>

#include "graph_lookups.h"
#include "behaviortreegraphmodel.h"
#include "data_controller.h"
#include "view_controller.h"
#include "widgets/graphics_widget.h"
#include "widgets/split_tab_widget.h"
#include "widgets/split_widget.h"

// A window with a data controller holding the trees of the tree-view files and a view
// controller, as the main window builds them.
class TreeViewsTest : public ::testing::Test
{
protected:
  static constexpr ModeFlags kEditorFlags = CopyPaste | UndoRedo | DropNode | ContextMenuNode | ModifyTreeId;
  static constexpr ModeFlags kMonitorFlags = AllLocked | AllNormalStyle | AllConfigable | ReorderOnStyle;

  void SetUp() override
  {
    setUpControllers();
    loadFile(treesFile());
    loadFile(otherFile());
  }

  // The controllers of an empty project, in fresh settings.
  void setUpControllers()
  {
    QSettings().clear();
    _window.resize(1000, 700);
    _data = new DataController(&_window);
    _data->init();
    _views = new ViewController(_data, &_window);
    _views->setModeFlags(kEditorFlags);
  }

  // Canvases and tab widgets taken away are deleted later; flush them before the window goes.
  void TearDown() override { flush(); }

  static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  static QString dataFile(const char* name)
  {
    return QStringLiteral(VANTU_TEST_DATA_DIR "/tree_views/") + QString::fromLatin1(name);
  }
  static QString treesFile() { return dataFile("trees.xml"); }
  static QString otherFile() { return dataFile("other.xml"); }
  static TreeID mainTree() { return TreeID{treesFile(), "MainTree"}; }
  static TreeID otherTree() { return TreeID{treesFile(), "Other"}; }
  static TreeID clashingTree() { return TreeID{otherFile(), "MainTree"}; }

  void loadFile(const QString& file)
  {
    tinyxml2::XMLDocument doc;
    const tinyxml2::XMLElement* root = _data->openXMLFile(file, doc);
    ASSERT_NE(root, nullptr) << file.toStdString();
    DataController::TreeMap trees;
    ASSERT_TRUE(_data->getTreesFromXml(root, trees));
    for (auto it = trees.begin(); it != trees.end(); ++it)
    {
      _data->insertTree(TreeID{file, it.key()}, it.value());
    }
  }

  SplitWidget& split() const { return *_views->splitWidget(); }

  GraphicsWidget* show(const TreeID& treeId)
  {
    _views->onTreeShowRequested(treeId);
    const auto canvases = split().widgetsWithTreeId(treeId);
    return canvases.isEmpty() ? nullptr : canvases.first();
  }

  // The first node, in id order, with that instance name.
  static BtGraphics::NodeId idOf(const GraphicsWidget* canvas, const std::string& instanceName)
  {
    return test_support::nodeIdByName(*canvas->graphModel(), instanceName);
  }

  QWidget _window;
  DataController* _data = nullptr;
  ViewController* _views = nullptr;
};
