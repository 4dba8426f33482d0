/*
 * Drives a scene as a user and its owner would: ports are pressed and drafts released, names
 * dropped, nodes selected, and many items changed within a batch. Results are read from signal
 * spies, from lookups by id or position, and from the scene's index and bounds. Requests that end
 * a draft arrive on a later turn of the event loop, so those tests wait for them, while a dropped
 * name is heard at once. Guards act through their lifetime, so the inner blocks of the batch tests
 * mark where a batch starts and ends.
 */
#include "bt_graphics/bt_connection_item.h"
#include "bt_graphics/bt_graphics_scene.h"
#include "bt_graphics/bt_node_item.h"
#include "bt_graphics/bt_scene_batch_guard.h"
#include "canvas_test_support.h"

#include <QGraphicsRectItem>
#include <QGraphicsSceneDragDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace BtGraphics;

namespace
{

// Parent 1 at (0, 0) and children 2 at (0, 200) and 3 at (300, 200), vertical layout, with the
// edge 1 -> 2 in place.
struct DraftFixture : ::testing::Test
{
  // The spies are members with initialisers and so already listen when this body runs. The ports
  // in use are the parent's Out at (50, 40), the child's In at (50, 200) and the other node's In
  // at (350, 200), which has no edge.
  DraftFixture()
  {
    parent = addNode(scene, 1, {0, 0});
    child = addNode(scene, 2, {0, 200});
    other = addNode(scene, 3, {300, 200});
    edge = addEdge(scene, parent, child);
  }

  // Counts what is really in the scene instead of asking draftConnection(), so a draft that was
  // forgotten but not removed is still found.
  [[nodiscard]] int draftItems() const
  {
    int drafts = 0;
    for (QGraphicsItem* item : scene.items())
    {
      // The type is compared first, because the static cast is valid only for connection items.
      if (item->type() == BtConnectionItem::Type && static_cast<BtConnectionItem*>(item)->isDraft())
      {
        ++drafts;
      }
    }
    return drafts;
  }

  // Declared before the spies, which need its address when they are built and are destroyed before
  // it. It owns the nodes and edges below, so these pointers dangle after clearScene().
  BtGraphicsScene scene;
  BtNodeItem* parent = nullptr;
  BtNodeItem* child = nullptr;
  BtNodeItem* other = nullptr;
  BtConnectionItem* edge = nullptr;
  QSignalSpy attempted{&scene, &BtGraphicsScene::connectionAttempted};
  QSignalSpy insert{&scene, &BtGraphicsScene::nodeInsertRequested};
  QSignalSpy disconnect{&scene, &BtGraphicsScene::disconnectRequested};
};

} // namespace

TEST_F(DraftFixture, DropOnInPortAttemptsConnectionOnALaterTurn)
{
  const QPointF parentOut(50, 40);
  const QPointF otherIn(350, 200);
  pressAt(scene, parentOut);
  ASSERT_NE(scene.draftConnection(), nullptr);
  // The draft takes the mouse, so the moves and the release that follow reach it wherever the
  // pointer goes.
  EXPECT_EQ(scene.mouseGrabberItem(), scene.draftConnection());
  EXPECT_EQ(scene.draftConnection()->pos(), parentOut);

  moveTo(scene, {200, 150});
  // The loose end is kept in the draft's coordinates, hence the mapping: the draft sits at (50,
  // 40), so (200, 150) in the scene is (150, 110) in the item.
  EXPECT_EQ(scene.draftConnection()->mapToScene(scene.draftConnection()->inPoint()), QPointF(200, 150));

  // At (350, 190) the release is 10 above the node and outside its rectangle; a drop near the port
  // counts as one on it.
  releaseAt(scene, otherIn + QPointF(0, -10));
  EXPECT_EQ(scene.draftConnection(), nullptr);
  EXPECT_EQ(draftItems(), 0) << "taken off the scene at once";
  EXPECT_EQ(attempted.count(), 0) << "queued";
  // Runs the event loop until the queued signal arrives. Its arguments are the node at the Out
  // end, then the one at the In end.
  ASSERT_TRUE(attempted.wait(1000));
  EXPECT_EQ(attempted.at(0).at(0).value<NodeId>(), 1u);
  EXPECT_EQ(attempted.at(0).at(1).value<NodeId>(), 3u);
  EXPECT_EQ(insert.count(), 0);
  EXPECT_EQ(disconnect.count(), 0);
}

TEST_F(DraftFixture, DropOnOwnInPortIsStillAttempted)
{
  pressAt(scene, {50, 40});
  // 2 below the parent's own In port at (50, 0). The scene passes on even a link from a node to
  // itself and leaves the judgement to whoever hears the signal.
  releaseAt(scene, {50, 2});
  ASSERT_TRUE(attempted.wait(1000));
  EXPECT_EQ(attempted.at(0).at(0).value<NodeId>(), 1u);
  EXPECT_EQ(attempted.at(0).at(1).value<NodeId>(), 1u);
}

TEST_F(DraftFixture, DropElsewhereRequestsInsertAfterTheDraftIsGone)
{
  bool draftGoneWhenHeard = false;
  // Runs when the signal is emitted, so it sees the scene as a real receiver would. A draft still
  // present at that moment would be deleted by the clearing below while it was in use.
  QObject::connect(&scene, &BtGraphicsScene::nodeInsertRequested, [this, &draftGoneWhenHeard] {
    draftGoneWhenHeard = scene.draftConnection() == nullptr && draftItems() == 0;
    // A receiver may rebuild the whole scene, as the insert popup does.
    scene.clearScene();
  });
  pressAt(scene, {50, 40});
  releaseAt(scene, {600, 600});
  EXPECT_EQ(insert.count(), 0) << "queued, not emitted inside the release handler";
  ASSERT_TRUE(insert.wait(1000));
  EXPECT_EQ(insert.at(0).at(0).toPointF(), QPointF(600, 600));
  EXPECT_EQ(insert.at(0).at(1).value<NodeId>(), 1u);
  EXPECT_TRUE(draftGoneWhenHeard);
  EXPECT_TRUE(scene.items().isEmpty());
  // One more turn of the loop, in which anything still queued for the cleared items would run and
  // show itself.
  QCoreApplication::processEvents();
}

TEST_F(DraftFixture, GrabbingAnEdgesLowerEndDetachesAndRedraws)
{
  // This In port already has an edge, so the press takes hold of that edge's end instead of
  // starting a new draft at the child.
  pressAt(scene, {50, 200});
  ASSERT_NE(scene.draftConnection(), nullptr);
  EXPECT_EQ(scene.draftConnection()->connectionId(), (ConnectionId{1, InvalidNodeId}));
  EXPECT_EQ(scene.draftConnection()->pos(), QPointF(50, 40)) << "drawn from the parent";
  EXPECT_EQ(disconnect.count(), 0);
  releaseAt(scene, {700, 500});
  ASSERT_TRUE(insert.wait(1000));
  ASSERT_EQ(disconnect.count(), 1) << "queued before the insert request";
  // The disconnect request names the end that was let go, the child's In port, while the insert
  // request names the parent, from which the new draft hangs.
  EXPECT_EQ(disconnect.at(0).at(0).value<NodeId>(), 2u);
  EXPECT_EQ(disconnect.at(0).at(1).value<PortType>(), PortType::In);
  EXPECT_EQ(insert.at(0).at(1).value<NodeId>(), 1u);
}

TEST_F(DraftFixture, InPortWithoutEdgeAndNullItemDoNothing)
{
  // Three ways to nothing: an In port with no edge to detach, a press without a node, and a finish
  // without a draft. The loop then turns once, so a wrongly queued request would be counted.
  pressAt(scene, {350, 200});
  scene.handlePortPress(nullptr, PortType::Out);
  scene.finishDraftConnection({0, 0});
  QCoreApplication::processEvents();
  EXPECT_EQ(scene.draftConnection(), nullptr);
  EXPECT_EQ(disconnect.count() + insert.count() + attempted.count(), 0);
}

TEST_F(DraftFixture, ClearSceneDuringADraftDeletesEverything)
{
  pressAt(scene, {50, 40});
  // Guarded pointers turn null when their object is deleted, which tells deletion apart from mere
  // removal from the scene.
  QPointer<BtConnectionItem> draft = scene.draftConnection();
  QPointer<BtNodeItem> guardedParent = parent;
  ASSERT_FALSE(draft.isNull());
  scene.clearScene();
  EXPECT_TRUE(draft.isNull());
  EXPECT_TRUE(guardedParent.isNull());
  EXPECT_EQ(scene.draftConnection(), nullptr);
  EXPECT_EQ(scene.nodeItem(1), nullptr);
  // The button may come up after the scene was cleared in the middle of a drag. Neither this nor a
  // second reset may touch the deleted draft.
  releaseAt(scene, {50, 40});
  scene.resetDraftConnection();
}

TEST(SceneDrop, AcceptsOnlyModelNames)
{
  BtGraphicsScene scene;
  QSignalSpy dropped(&scene, &BtGraphicsScene::nodeDropRequested);
  const auto send = [&scene](QEvent::Type type, const QMimeData& data) {
    QGraphicsSceneDragDropEvent event(type);
    event.setMimeData(&data);
    event.setScenePos({12, 34});
    event.setPossibleActions(Qt::CopyAction);
    event.setProposedAction(Qt::CopyAction);
    // Cleared before sending, so an accepted event can only have been accepted by the scene.
    event.setAccepted(false);
    QApplication::sendEvent(&scene, &event);
    return event.isAccepted();
  };

  QMimeData model;
  // The name travels as UTF-8 bytes. Its accented letter takes two of them and would come out
  // wrong if the bytes were read as Latin-1.
  model.setData("ModelNameID", QString("Ré-try").toUtf8());
  QMimeData text;
  text.setText("Sequence");
  EXPECT_TRUE(send(QEvent::GraphicsSceneDragEnter, model));
  EXPECT_TRUE(send(QEvent::GraphicsSceneDragMove, model));
  EXPECT_FALSE(send(QEvent::GraphicsSceneDragMove, text));
  // Leaving is accepted whatever is being dragged; only entering, moving and dropping depend on
  // the format.
  EXPECT_TRUE(send(QEvent::GraphicsSceneDragLeave, text));
  EXPECT_FALSE(send(QEvent::GraphicsSceneDrop, text));
  EXPECT_EQ(dropped.count(), 0);
  EXPECT_TRUE(send(QEvent::GraphicsSceneDrop, model));
  // No waiting here: unlike the requests that end a draft, this signal is emitted while the drop
  // is handled.
  ASSERT_EQ(dropped.count(), 1);
  EXPECT_EQ(dropped.at(0).at(0).toString(), QString("Ré-try"));
  EXPECT_EQ(dropped.at(0).at(1).toPointF(), QPointF(12, 34));
}

TEST(SceneSelection, SelectNodeKeepsOrReplaces)
{
  BtGraphicsScene scene;
  addNode(scene, 1, {0, 0});
  BtNodeItem* b = addNode(scene, 2, {200, 0});
  BtNodeItem* c = addNode(scene, 3, {400, 0});
  auto* edge = new BtConnectionItem({1, 2}, scene.nodeItem(1), b);
  scene.addItem(edge);

  // The second argument tells whether the present selection is kept. Here false starts with node 1
  // alone, and true then adds node 2.
  scene.selectNode(1, false);
  scene.selectNode(2, true);
  EXPECT_EQ(scene.selectedNodeIds().size(), 2u);
  scene.selectNode(2, true);
  EXPECT_EQ(scene.selectedNodeIds().size(), 2u) << "already selected, selection kept";
  scene.selectNode(2, false);
  EXPECT_EQ(scene.selectedNodeIds(), std::vector<NodeId>{2});
  // The id is looked up before anything is deselected, so an unknown one does not empty the
  // selection even though it asks to replace it.
  scene.selectNode(99, false);
  EXPECT_EQ(scene.selectedNodeIds(), std::vector<NodeId>{2}) << "unknown ids change nothing";

  // Changes one node and leaves the rest: node 2 stays selected beside node 3. The edge selected
  // next is listed apart from the nodes.
  scene.setNodeSelected(3, true);
  edge->setSelected(true);
  EXPECT_EQ(scene.selectedNodes().size(), 2u);
  EXPECT_EQ(scene.selectedConnections(), std::vector<BtConnectionItem*>{edge});
  scene.setNodeSelected(2, false);
  EXPECT_EQ(scene.selectedNodes(), std::vector<BtNodeItem*>{c});
}

TEST(SceneSelection, LookupsFollowItemsInAndOutOfTheScene)
{
  BtGraphicsScene scene;
  BtNodeItem* a = addNode(scene, 5, {0, 0});
  EXPECT_EQ(scene.nodeItem(5), a);
  // Removal hands the node back to the caller, who must delete it or give it to another scene, as
  // happens below.
  scene.removeItem(a);
  EXPECT_EQ(scene.nodeItem(5), nullptr);
  scene.selectNode(5, false);
  EXPECT_FALSE(a->isSelected());

  BtGraphicsScene second;
  second.addItem(a);
  EXPECT_EQ(second.nodeItem(5), a);
  // Deleted while still in the second scene: the lookup must forget the item by itself, or the
  // next line would return a dangling pointer.
  delete a;
  EXPECT_EQ(second.nodeItem(5), nullptr);

  // Two items with one id: the upper one counts.
  BtNodeItem* lower = addNode(scene, 6, {0, 0});
  BtNodeItem* upper = addNode(scene, 6, {0, 0});
  upper->setZValue(5);
  EXPECT_EQ(scene.nodeItem(6), upper);
  EXPECT_EQ(scene.nodeAtPosition({50, 20}), upper);
  EXPECT_EQ(scene.nodeAtPosition({50, 60}), nullptr);
  // The order is judged at the time of the lookup. With 10 against 5 the item named lower is now
  // on top, and so it is the one that gets selected.
  lower->setZValue(10);
  scene.setNodeSelected(6, true);
  EXPECT_TRUE(lower->isSelected());
  EXPECT_FALSE(upper->isSelected());
}

TEST(SceneBatchGuard, NestedGuardsSwitchTheIndexOnce)
{
  BtGraphicsScene scene;
  BtNodeItem* node = addNode(scene, 1, {0, 0});
  node->setSelected(true);
  // A scene without a shown view is not active, and an inactive scene reports no focus item. This
  // event makes it active, so the focus the guard must clear exists at all.
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&scene, &activate);
  scene.setFocusItem(node);
  ASSERT_EQ(scene.focusItem(), node);
  ASSERT_EQ(scene.itemIndexMethod(), QGraphicsScene::BspTreeIndex);
  {
    BtSceneBatchGuard outer(&scene);
    EXPECT_EQ(scene.itemIndexMethod(), QGraphicsScene::NoIndex);
    EXPECT_TRUE(scene.selectedItems().isEmpty());
    EXPECT_EQ(scene.focusItem(), nullptr);
    {
      BtSceneBatchGuard inner(&scene);
      // Selected after the inner guard began, so a second clearing when that guard ends would
      // show.
      node->setSelected(true);
    }
    EXPECT_EQ(scene.itemIndexMethod(), QGraphicsScene::NoIndex) << "only the outer guard restores";
    EXPECT_TRUE(node->isSelected()) << "the inner guard leaves the selection alone";
  }
  EXPECT_EQ(scene.itemIndexMethod(), QGraphicsScene::BspTreeIndex);

  // Starting without an index shows that the guard returns to the method it found instead of
  // always choosing the tree.
  scene.setItemIndexMethod(QGraphicsScene::NoIndex);
  {
    BtSceneBatchGuard guard(&scene);
  }
  EXPECT_EQ(scene.itemIndexMethod(), QGraphicsScene::NoIndex) << "the saved method comes back";
}

TEST(SceneBatchGuard, ASmallBatchKeepsTheIndexButNotTheSelection)
{
  BtGraphicsScene scene;
  for (NodeId id = 0; id < 40; ++id)
  {
    addNode(scene, id, {150.0 * id, 0});
  }
  scene.nodeItem(3)->setSelected(true);
  {
    // The second argument is the size of the batch. With 40 nodes, 9 is less than a quarter and
    // keeps the index, while 10 is exactly a quarter and switches it off.
    BtSceneBatchGuard small(&scene, 9);
    EXPECT_EQ(scene.itemIndexMethod(), QGraphicsScene::BspTreeIndex) << "rebuilding it would cost more";
    EXPECT_TRUE(scene.selectedItems().isEmpty());
    {
      BtSceneBatchGuard large(&scene, 10);
      EXPECT_EQ(scene.itemIndexMethod(), QGraphicsScene::NoIndex) << "a quarter of the nodes";
    }
    // The inner batch switched the index off, but it comes back only when the outermost guard
    // ends, even though that one had left it on.
    EXPECT_EQ(scene.itemIndexMethod(), QGraphicsScene::NoIndex) << "back when the outer batch ends";
  }
  EXPECT_EQ(scene.itemIndexMethod(), QGraphicsScene::BspTreeIndex);
}

// A box that counts how often a lookup measures it.
struct CountedBox : QGraphicsRectItem
{
  explicit CountedBox(QPointF pos, int* measures)
    : QGraphicsRectItem(0, 0, 100, 50), _measures(measures)
  {
    setPos(pos);
  }
  QRectF boundingRect() const override
  {
    // Counted through a pointer, since this method is const and all boxes share one counter.
    ++*_measures;
    return QGraphicsRectItem::boundingRect();
  }
  int* _measures;
};

// After a batch, the index is built again; on a scene whose rectangle was set before, a lookup of
// a small area still measures only the items near it rather than every item of the scene.
TEST(SceneBatchGuard, ALookupAfterABatchMeasuresOnlyTheItemsNearIt)
{
  for (const bool growing : {false, true})
  {
    SCOPED_TRACE(growing ? "growing rectangle" : "rectangle set");
    BtGraphicsScene scene;
    int measures = 0;
    for (int i = 0; i < 1000; ++i)
    {
      // 40 columns 200 apart and 25 rows 100 apart, with boxes of 100 by 50, so none of them
      // touch.
      scene.addItem(new CountedBox(QPointF(200.0 * (i % 40), 100.0 * (i / 40)), &measures));
    }
    if (!growing)
    {
      scene.setSceneRect(scene.itemsBoundingRect());
    }
    // Announced, as a shown view asks for it.
    (void)scene.sceneRect();
    {
      BtSceneBatchGuard batch(&scene);
    }
    ASSERT_EQ(scene.itemIndexMethod(), QGraphicsScene::BspTreeIndex);
    const QRectF corner(0, 0, 250, 120);
    // Columns at 0 and 200 and rows at 0 and 100 start inside the 250 by 120 corner, which makes 2
    // * 2 = 4 boxes. This first lookup may also fill the index, which measures many boxes, so
    // counting starts after it.
    EXPECT_EQ(scene.items(corner).size(), 4);
    measures = 0;
    EXPECT_EQ(scene.items(corner).size(), 4);
    // The limit is loose, because a tree also measures neighbours in the same cells, but it lies
    // far below the 1000 that a search through every box would need.
    EXPECT_LT(measures, 100);
  }
}

TEST(SceneBatchGuard, OutlivingItsSceneOrHavingNoneIsHarmless)
{
  BtGraphicsScene kept;
  auto doomed = std::make_unique<BtGraphicsScene>();
  // Held by pointer so that the test can end it at a chosen moment, after its scene is gone.
  auto late = std::make_unique<BtSceneBatchGuard>(doomed.get());
  {
    BtSceneBatchGuard none(nullptr);
    BtSceneBatchGuard keptGuard(&kept);
    doomed.reset();
    // This guard ends after its scene and while another scene's batch is still open. It must
    // neither touch the deleted scene nor end the other batch.
    late.reset();
    EXPECT_EQ(kept.itemIndexMethod(), QGraphicsScene::NoIndex);
  }
  EXPECT_EQ(kept.itemIndexMethod(), QGraphicsScene::BspTreeIndex);
}

TEST(SceneBatchGuard, EdgesFollowTheirNodesOnceTheBatchEnds)
{
  BtGraphicsScene scene;
  BtNodeItem* parent = addNode(scene, 1, {0, 0});
  BtNodeItem* child = addNode(scene, 2, {300, 200});
  BtConnectionItem* edge = addEdge(scene, parent, child);
  const QPainterPath before = edge->shape();
  {
    BtSceneBatchGuard batch(&scene);
    child->setPos(600, 400);
    child->setPos(300, 600);
    // Within a batch an edge keeps its old shape, so code that reads it there gets the state from
    // before the moves.
    EXPECT_EQ(edge->shape(), before) << "drawn once, at the end";
  }
  // A second scene with the nodes placed at their final spots from the start gives the shape that
  // the batched edge has to end up with.
  BtGraphicsScene other;
  BtNodeItem* a = addNode(other, 1, {0, 0});
  BtNodeItem* b = addNode(other, 2, {300, 600});
  const BtConnectionItem* direct = addEdge(other, a, b);
  EXPECT_NE(edge->shape(), before);
  EXPECT_EQ(edge->shape(), direct->shape());
}

TEST(SceneBounds, TreeBoundsAreTheItemsBoundsWithEdgesThatBulgePastTheirNodes)
{
  BtGraphicsScene scene;
  EXPECT_TRUE(scene.treeBoundingRect().isNull());
  BtNodeItem* root = addNode(scene, 1, {0, 0});
  BtNodeItem* left = addNode(scene, 2, {-400, 200});
  BtNodeItem* right = addNode(scene, 3, {400, 200});
  // A child above its parent: the edge curves back past both nodes.
  BtNodeItem* back = addNode(scene, 4, {600, -300});
  addEdge(scene, root, left);
  addEdge(scene, root, right);
  BtConnectionItem* backward = addEdge(scene, right, back);
  QRectF nodes;
  for (const BtNodeItem* node : {root, left, right, back})
  {
    nodes |= node->sceneBoundingRect();
  }
  // Makes sure the example can fail: if the nodes alone covered this edge, bounds that ignored
  // edges would pass as well.
  ASSERT_FALSE(nodes.contains(backward->sceneBoundingRect()));
  EXPECT_EQ(scene.treeBoundingRect(), scene.itemsBoundingRect());
}

// Each step changes the tree's bounds in one way only; the kept bounds must then be those
// measured afresh.
TEST(SceneBounds, KeptBoundsFollowEveryChangeOfTheTree)
{
  BtGraphicsScene scene;
  BtNodeItem* root = addNode(scene, 1, {0, 0});
  BtNodeItem* child = addNode(scene, 2, {0, 200});
  addEdge(scene, root, child);
  BtNodeItem* loose = nullptr;
  BtConnectionItem* edge = nullptr;
  const auto removeNode = [&](BtNodeItem* node) {
    // After removal the scene no longer owns the node, so deleting it is left to this helper.
    scene.removeItem(node);
    delete node;
  };
  struct Step
  {
    const char* what;
    std::function<void()> change;
  };
  // The order matters: the first step sets the loose node, a later one sets the edge, and the
  // steps after them use both through references.
  const std::vector<Step> steps{
    {"a node added", [&] { loose = addNode(scene, 3, {500, 500}); }},
    {"an edgeless node moved", [&] { loose->setPos(-700, 300); }},
    {"an edgeless node resized",
     [&] {
       loose->setContentSize({400, 300});
       loose->recomputeGeometry();
     }},
    {"a wider status border", [&] { loose->setStatusBorderColor(Qt::red, 30); }},
    {"the status border cleared", [&] { loose->clearStatusBorder(); }},
    {"larger ports",
     [&] {
       BtNodeStyle style = loose->style();
       style.ConnectionPointDiameter *= 5;
       loose->setStyle(style);
     }},
    // Backwards, from below its child: the edge bulges past both nodes.
    {"an edge added", [&] { edge = addEdge(scene, loose, child); }},
    {"an edge restyled",
     [&] {
       BtConnectionStyle style = edge->style();
       style.PointDiameter *= 10;
       edge->setStyle(style);
     }},
    {"edges laid again when a batch ends, measured within it",
     [&] {
       // Asking for the bounds inside the batch stores a result in which the edge still has its
       // old shape. The end of the batch lays the edge again and must discard that result.
       BtSceneBatchGuard batch(&scene);
       loose->setPos(-2000, -2000);
       (void)scene.treeBoundingRect();
     }},
    {"an edge moved with a selection", [&] { edge->setPos(0, -900); }},
    {"an edge removed", [&] { delete edge; }},
    {"an edgeless node removed", [&] { removeNode(loose); }},
    {"a node deleted with its edge", [&] { removeNode(child); }},
    {"the deleted node and its edge put back, as undo does",
     [&] {
       child = addNode(scene, 2, {-300, 900});
       addEdge(scene, root, child);
     }},
  };
  for (const Step& step : steps)
  {
    // Reading the bounds first makes sure a stored result exists, which the change then has to
    // replace.
    const QRectF before = scene.treeBoundingRect();
    step.change();
    const QRectF measured = scene.itemsBoundingRect();
    // A step that left the bounds alone would also pass with a stale result. Failing here ends the
    // test, since later steps build on this one.
    ASSERT_NE(measured, before) << step.what << " must change the bounds";
    EXPECT_EQ(scene.treeBoundingRect(), measured) << step.what;
  }
}
