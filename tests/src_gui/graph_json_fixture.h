/*
 * Gives tests a filled project, a loader for canvas models and helpers that compare a graph before
 * and after an edit. SetUp puts the models and trees of one file into the store; load then builds
 * a graph model on a stored tree. Two scenes are available, so two graphs can be open at once.
 */
#pragma once

#include "graph_lookups.h"
#include "behaviortreegraphmodel.h"
#include "data_controller.h"
#include "view_controller.h"

#include <bt_graphics/bt_graphics_scene.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

// Loads the trees of tests/data/graph_json/trees.xml into a project and opens canvases on them
// the way the editor does.
class GraphJsonTest : public ::testing::Test
{
protected:
  using GraphModel = BehaviorTreeInstanceGraphModel;
  using NodeId = BtGraphics::NodeId;
  using ConnectionId = BtGraphics::ConnectionId;

  void SetUp() override
  {
    _data.init();
    _views.setModeFlags(CopyPaste | UndoRedo | DropNode | ContextMenuNode | ModifyTreeId);
    // The models go in first, so they are already known when the trees that use them are read.
    ASSERT_TRUE(_data.loadModelsOnlyFromFile(kTreesFile, false));
    tinyxml2::XMLDocument doc;
    const tinyxml2::XMLElement* root = _data.openXMLFile(kTreesFile, doc);
    ASSERT_NE(root, nullptr);
    DataController::TreeMap trees;
    ASSERT_TRUE(_data.getTreesFromXml(root, trees));
    for (auto it = trees.begin(); it != trees.end(); ++it)
    {
      _data.insertTree(treeId(it.key()), it.value());
    }
  }

  // No event loop runs between tests, so pending deleteLater calls are carried out here while the
  // fixture's members still exist.
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  static TreeID treeId(const QString& name) { return TreeID{kTreesFile, name}; }

  // Write-back and undo recording go on only once the tree is loaded.
  std::unique_ptr<GraphModel> load(const QString& name, BtGraphics::BtGraphicsScene& scene)
  {
    auto model = std::make_unique<GraphModel>(&_data.instance(), &_views);
    model->setScene(&scene);
    // Connected before initializeTree, so a model requested during loading also reaches the store.
    QObject::connect(model.get(), &GraphModel::nodeModelNeeded, &_data, &DataController::onNodeModelNeeded);
    EXPECT_TRUE(model->initializeTree(treeId(name)).has_value());
    model->setTreeSyncEnabled(true);
    model->setUndoStackEnabled(true);
    return model;
  }

  std::unique_ptr<GraphModel> load(const QString& name) { return load(name, _scene); }

  static NodeId idOf(const GraphModel& model, const std::string& instanceName)
  {
    return test_support::nodeIdByName(model, instanceName);
  }

  // Finds a node of a saved graph by its id; an empty object means that no node matched.
  static QJsonObject nodeObject(const QJsonObject& graph, NodeId id)
  {
    for (const QJsonValue& node : graph.value("nodes").toArray())
    {
      if (node.toObject().value("id").toInteger() == id)
      {
        return node.toObject();
      }
    }
    return {};
  }

  // Takes the ids collected before an edit: with {1, 2} before and {1, 2, 3} now, the result is
  // {3}. Removed nodes are not reported.
  static std::set<NodeId> newIds(const GraphModel& model, const std::set<NodeId>& before)
  {
    std::set<NodeId> added;
    for (const NodeId id : model.allNodeIds())
    {
      if (!before.contains(id))
      {
        added.insert(id);
      }
    }
    return added;
  }

  static std::set<NodeId> ids(const GraphModel& model)
  {
    const auto all = model.allNodeIds();
    return std::set<NodeId>(all.begin(), all.end());
  }

  // The whole state as text, so one comparison shows whether an edit or its undo changed anything
  // that is saved.
  static QByteArray stateText(const GraphModel& model) { return model.saveCurrentState().toJson(); }

  inline static const QString kTreesFile = QStringLiteral(VANTU_TEST_DATA_DIR "/graph_json/trees.xml");

  // Declared before _views, which keeps a pointer to it; members are destroyed in reverse order,
  // so the store goes last.
  DataController _data{nullptr};
  ViewController _views{&_data, nullptr};
  BtGraphics::BtGraphicsScene _scene;
  BtGraphics::BtGraphicsScene _otherScene;
};
