#pragma once

#include "graph_lookups.h"
#include "behaviortreegraphmodel.h"
#include "data_controller.h"
#include "view_controller.h"

#include <bt_graphics/bt_graphics_scene.h>

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <memory>
#include <string>

// Loads the trees of one file into a fresh store and shows one of them on a canvas, as the
// canvas widget does: write-back and undo recording off while loading, on afterwards.
class GraphEditTest : public ::testing::Test
{
protected:
  using GraphModel = BehaviorTreeInstanceGraphModel;
  using NodeId = BtGraphics::NodeId;
  using ConnectionId = BtGraphics::ConnectionId;
  using PortType = BtGraphics::PortType;

  static constexpr ModeFlags kEditorFlags = CopyPaste | UndoRedo | DropNode | ContextMenuNode | ModifyTreeId;
  static constexpr ModeFlags kMonitorFlags = AllLocked | AllNormalStyle | AllConfigable | ReorderOnStyle;

  void SetUp() override
  {
    _data.init();
    _views.setModeFlags(kEditorFlags);
    loadFile(mainFile());
  }

  // Nodes taken off the canvas are deleted later; a test ends before the loop gets to them.
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  static QString dataFile(const char* name)
  {
    return QStringLiteral(VANTU_TEST_DATA_DIR "/graph_edit/") + QString::fromLatin1(name);
  }
  static QString mainFile() { return dataFile("trees.xml"); }
  static TreeID treeId(const QString& name, const QString& file = mainFile()) { return TreeID{file, name}; }

  void loadFile(const QString& file)
  {
    tinyxml2::XMLDocument doc;
    const tinyxml2::XMLElement* root = _data.openXMLFile(file, doc);
    ASSERT_NE(root, nullptr) << file.toStdString();
    DataController::TreeMap trees;
    ASSERT_TRUE(_data.getTreesFromXml(root, trees));
    for (auto it = trees.begin(); it != trees.end(); ++it)
    {
      _data.insertTree(treeId(it.key(), file), it.value());
      // As the editor does: every tree can be used as a sub-tree node.
      _data.instance().addModel(vantu::createSubTreeModel(it.key().toStdString(), nullptr));
    }
  }

  vantu::TreeInstance::Ptr storedTree(const QString& name, const QString& file = mainFile())
  {
    return _data.instance().findTree(treeId(name, file), true);
  }

  std::unique_ptr<GraphModel> load(const QString& name, const QString& file = mainFile())
  {
    auto model = std::make_unique<GraphModel>(&_data.instance(), &_views);
    model->setScene(&_scene);
    EXPECT_TRUE(model->initializeTree(treeId(name, file)).has_value());
    model->setTreeSyncEnabled(true);
    model->setUndoStackEnabled(true);
    return model;
  }

  // The first node, in id order, of that instance name.
  static NodeId idOf(const GraphModel& model, const std::string& instanceName)
  {
    return test_support::nodeIdByName(model, instanceName);
  }

  static vantu::NodeInstance& instanceOf(GraphModel& model, const std::string& instanceName)
  {
    return *model.getNodeInfo(idOf(model, instanceName))->instance;
  }

  DataController _data{nullptr};
  ViewController _views{&_data, nullptr};
  BtGraphics::BtGraphicsScene _scene;
};
