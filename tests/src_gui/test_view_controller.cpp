/*
 * Checks two things that a ViewController shares between graph models: the mode flags, and the
 * hooks that may restyle the nodes of a tree. A style request passes through several conditions: a
 * hook for the tree, a lookup that finds its canvases, and a node that belongs to the first of
 * them. The hook test meets these one after another on the same style object, which must stay
 * plain until all of them hold.
 */
#include "behaviortreegraphmodel.h"
#include "project_data.h"
#include "tree_model_business.h"
#include "view_controller.h"

#include <bt_graphics/bt_graphics_scene.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

using BtGraphics::BtNodeStyle;
using BtGraphics::NodeId;

// Notes each call and also changes the style, so a test can tell both that a hook ran and that its
// result reached the caller.
struct RecordingHook : TreeModelBusiness
{
  explicit RecordingHook(QColor colour) : colour(colour) {}

  void updateNodeStyle(NodeId nodeId, vantu::UID uid, BtNodeStyle& style) override
  {
    calls.push_back({nodeId, uid});
    style.GradientColor0 = colour;
  }

  QColor colour;
  std::vector<std::pair<NodeId, vantu::UID>> calls;
};

class ViewControllerTest : public ::testing::Test
{
protected:
  NodeId addAction(BehaviorTreeInstanceGraphModel& model)
  {
    auto action = std::make_shared<vantu::NodeModel>();
    action->name = "Act";
    action->type = BT::NodeType::ACTION;
    return model.addNode(vantu::NodeInstance(action));
  }

  const TreeID _tree{"/trees/a.xml", "Main"};
  // The graph models are locals of the tests and hold pointers to these members. They are
  // destroyed before the fixture, so the pointers stay valid for as long as they live.
  ProjectData _store;
  ViewController _views{nullptr, nullptr};
  BtGraphics::BtGraphicsScene _scene;
};

TEST_F(ViewControllerTest, ModeFlagsAreStoredAndReadByGraphModels)
{
  EXPECT_EQ(_views.modeFlags(), ModeFlags(NoFlags));
  BehaviorTreeInstanceGraphModel model(&_store, &_views);
  _views.setModeFlags(AllLocked | ReorderOnStyle);
  // The flags were changed after the model was built, so it must read them from the controller on
  // each call and keep no copy.
  EXPECT_EQ(model.flags(), AllLocked | ReorderOnStyle);
  _views.setModeFlags(UndoRedo);
  EXPECT_EQ(model.flags(), ModeFlags(UndoRedo));
}

TEST_F(ViewControllerTest, NodeStyleHookColoursOnlyNodesOfTheTreesFirstCanvas)
{
  BehaviorTreeInstanceGraphModel first(&_store, &_views);
  BehaviorTreeInstanceGraphModel second(&_store, &_views);
  first.setScene(&_scene);
  second.setScene(&_scene);
  const NodeId inFirst = addAction(first);
  const NodeId inSecond = addAction(second);
  const BtNodeStyle plain;
  RecordingHook red(Qt::red);
  RecordingHook blue(Qt::blue);

  BtNodeStyle style;
  _views.updateNodeStyle(_tree, inFirst, style);
  EXPECT_EQ(style, plain) << "no hook";

  _views.setTreeBusinessLogics(_tree, &red);
  _views.updateNodeStyle(_tree, inFirst, style);
  EXPECT_EQ(style, plain) << "no canvas";

  std::vector<const BehaviorTreeInstanceGraphModel*> canvases;
  // Captures `canvases` by reference, so filling the vector later changes what the lookup returns
  // without setting it again.
  _views.setCanvasLookup([&](const TreeID& id) {
    return id == _tree ? canvases : std::vector<const BehaviorTreeInstanceGraphModel*>{};
  });
  _views.updateNodeStyle(_tree, inFirst, style);
  EXPECT_EQ(style, plain) << "tree not shown";

  canvases = {&first, &second};
  _views.updateNodeStyle(_tree, inSecond, style);
  EXPECT_EQ(style, plain) << "node of the second canvas";
  _views.updateNodeStyle(TreeID{"/trees/a.xml", "Other"}, inFirst, style);
  EXPECT_EQ(style, plain) << "tree without hook";

  // Hook, canvas and node now all fit. The single recorded call shows that none of the earlier
  // requests reached the hook.
  _views.updateNodeStyle(_tree, inFirst, style);
  EXPECT_EQ(style.GradientColor0, QColor(Qt::red));
  ASSERT_EQ(red.calls.size(), 1u);
  EXPECT_EQ(red.calls[0], std::make_pair(inFirst, first.getNodeInfo(inFirst)->uid()));

  // Registering again keeps the second hook; a null pointer removes it.
  _views.setTreeBusinessLogics(_tree, &blue);
  // `style` is still red from the call before, so blue proves that the second hook wrote to it.
  _views.updateNodeStyle(_tree, inFirst, style);
  EXPECT_EQ(style.GradientColor0, QColor(Qt::blue));
  EXPECT_EQ(red.calls.size(), 1u);
  _views.setTreeBusinessLogics(_tree, nullptr);
  // Removing a hook from a tree that never had one must do nothing.
  _views.setTreeBusinessLogics(TreeID{"/never", "registered"}, nullptr);
  // A fresh style is needed here, as the other one has been coloured by the hooks.
  BtNodeStyle untouched;
  _views.updateNodeStyle(_tree, inFirst, untouched);
  EXPECT_EQ(untouched, plain);
  EXPECT_EQ(blue.calls.size(), 1u);
}

}  // namespace
