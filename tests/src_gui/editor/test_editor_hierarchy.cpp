/*
 * Checks how sub-trees that call themselves or each other are flagged on the canvas and in the
 * project panel, and which events start that analysis. The fixture stores three trees with a self
 * call and a cycle, and marked() reads the panel's flag. Requests start the analysis only after a
 * delay, so the tests poll for a mark, or wait a fixed time to show that none comes. Opening a
 * file through the mode is different: there the marks are expected at once.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "behaviortreegraphmodel.h"
#include "editor_mode_fixture.h"
#include "test_support.h"

namespace
{
const QString kFile = "/p/h.xml";

// In /p/h.xml, A calls itself and B, B calls A, C calls A only.
class EditorHierarchyTest : public test_support::EditorWiringFixture
{
protected:
  void SetUp() override
  {
    EditorWiringFixture::SetUp();
    storeTrees(kFile, "<root BRNCR_format=\"4\">"
                      "<BehaviorTree ID=\"A\"><Sequence><SubTree ID=\"A\"/><SubTree ID=\"B\"/></Sequence></BehaviorTree>"
                      "<BehaviorTree ID=\"B\"><SubTree ID=\"A\"/></BehaviorTree>"
                      "<BehaviorTree ID=\"C\"><SubTree ID=\"A\"/></BehaviorTree></root>");
    // The panel learns of the file separately from the stored trees, and the marks that marked()
    // reads belong to its rows.
    projectWidget->onFileLoaded(kFile, {"A", "B", "C"});
  }

  bool marked(const QString& tree) const
  {
    // A role that was never set gives an invalid value, which toBool() turns into false, so an
    // unanalysed tree counts as unmarked.
    return panelData(kFile, tree, ProjectTreeModel::TreeHierarchyError).toBool();
  }
};

TEST_F(EditorHierarchyTest, SelfReferenceAndCyclesMarkCanvasAndPanel)
{
  const TreeID a{kFile, "A"};
  views->onTreeShowRequested(a);
  GraphicsWidget* canvas = canvasOf(a);
  ASSERT_NE(canvas, nullptr);
  // Showing only asks for an analysis; it runs once the requests settle.
  EXPECT_FALSE(marked("A"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return marked("A"); }));
  // A has both errors: it calls itself, and it calls B, which calls A again.
  EXPECT_EQ(canvas->errors(), (std::set<TreeError>{SELF_REFERENCE, CIRCULAR_DEPENDENCY}));
  EXPECT_TRUE(marked("B"));
  // C calls into the cycle, but nothing calls C, so it is not part of it.
  EXPECT_FALSE(marked("C"));

  // The canvas's own graph counts, before anything is written back: without the self call,
  // A still lies on the cycle with B.
  auto* graph = canvas->graphModel();
  for (const auto id : graph->thisTreeNodeIds())
  {
    const auto* info = graph->getNodeInfo(id);
    if (info->instance->model->type == BT::NodeType::SUBTREE && info->instance->model->name == "A")
    {
      ASSERT_TRUE(graph->deleteNode(id));
      // A calls itself only once, so the search ends here and does not go on over the ids after
      // the graph has changed.
      break;
    }
  }
  // The wait has to look at the canvas errors, because the panel's mark for A is true both before
  // and after the deletion.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->errors().contains(SELF_REFERENCE); }));
  EXPECT_EQ(canvas->errors(), (std::set<TreeError>{CIRCULAR_DEPENDENCY}));
  EXPECT_TRUE(marked("A"));
}

TEST_F(EditorHierarchyTest, OpenedFileShowsItsHierarchyAtOnce)
{
  QTemporaryDir dir;
  const QString path = dir.filePath("loop.xml");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("<root BRNCR_format=\"4\"><BehaviorTree ID=\"Loop\"><SubTree ID=\"Loop\"/></BehaviorTree>"
             "<BehaviorTree ID=\"Plain\"><AlwaysSuccess/></BehaviorTree></root>");
  // Closing writes out the buffered text, so the mode reads the complete file.
  file.close();
  ASSERT_TRUE(mode->openFile(path));
  EXPECT_TRUE(panelData(path, "Loop", ProjectTreeModel::TreeHierarchyError).toBool());
  EXPECT_FALSE(panelData(path, "Plain", ProjectTreeModel::TreeHierarchyError).toBool());
}

TEST_F(EditorHierarchyTest, BurstOfRequestsWaitsUntilTheySettle)
{
  // Each request within the interval postpones the analysis; none runs while they keep coming.
  for (int round = 0; round < 3; ++round)
  {
    for (const char* tree : {"A", "B", "C", "A", "B", "C", "A", "B", "C", "A"})
    {
      emit views->treeIsShown({kFile, tree});
    }
    // qWait() keeps the event loop running, so an analysis that was due could run in these 25 ms.
    QTest::qWait(25);
    EXPECT_FALSE(marked("A")) << round;
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return marked("A"); }));
  EXPECT_TRUE(marked("B"));
}

TEST_F(EditorHierarchyTest, OnlySubTreeEditsAndShownOrValidatedTreesAskForAnalysis)
{
  // B lies on the cycle with A, so any analysis that runs marks it.
  const TreeID b{kFile, "B"};
  const auto action = std::make_shared<vantu::NodeInstance>(controller.modelLibrary()->at("AlwaysSuccess"));
  const auto subtree = std::make_shared<vantu::NodeInstance>(test_support::makeModel("A", BT::NodeType::SUBTREE));
  struct Case
  {
    const char* what;
    std::function<void()> emitIt;
    bool analysed;
  };
  const std::vector<Case> cases{
    {"ordinary node added", [&] { emit views->nodeAdded(b, 1, action); }, false},
    {"ordinary node deleted", [&] { emit views->nodeDeletedInTree(b, 7, BT::NodeType::ACTION); }, false},
    {"sub-tree node added", [&] { emit views->nodeAdded(b, 1, subtree); }, true},
    {"sub-tree node deleted", [&] { emit views->nodeDeletedInTree(b, 7, BT::NodeType::SUBTREE); }, true},
    {"validity changed", [&] { emit views->validityChanged(b, true); }, true},
    {"tree shown", [&] { emit views->treeIsShown(b); }, true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Clearing the mark by hand makes sure that a mark seen afterwards comes from this case and
    // not from the one before.
    projectWidget->setTreeHierarchyError(b, false);
    c.emitIt();
    if (c.analysed)
    {
      EXPECT_TRUE(QTest::qWaitFor([&] { return marked("B"); }));
    }
    else
    {
      // There is no event to wait for when nothing should happen, hence a fixed time. Both cases
      // of this kind come first in the list, so no analysis requested by an earlier case can mark
      // B meanwhile.
      QTest::qWait(120);
      EXPECT_FALSE(marked("B"));
    }
  }
}
}  // namespace
