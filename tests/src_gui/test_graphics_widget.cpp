/*
 * Exercises the canvas that shows one behavior tree: its menus and actions, zooming, clipboard,
 * undo steps, error label, image export, painting and reloading. A test usually gets its canvas by
 * showing a tree through the fixture, acts on it as a user or the controller would, then reads the
 * result back from the graph model, the scene, the view or the undo stack. Tests that look at
 * painting or lazily made node widgets need a shown window and some turns of the event loop
 * between the act and the check. The controller's mode flags and the stored theme are shared by
 * the canvases of a test, so the point at which they are set matters.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFile>
#include <QImage>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneDragDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QSettings>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include <bt_graphics/bt_connection_item.h>
#include <bt_graphics/bt_connection_style.h>
#include <bt_graphics/bt_graphics_view.h>
#include <bt_graphics/bt_node_item.h>
#include <bt_graphics/bt_types.h>

#include "editor/tree_file_writer.h"
#include "event_counter.h"
#include "test_support.h"
#include "tree_views_fixture.h"
#include "widgets/node_widget.h"
#include "widgets/port_edit.h"
#include "utils/headless_file_answers.h"
#include "widgets/drop_graphics_scene.h"

namespace
{

// The region the paint events of the widgets it is installed on cover.
class PaintedRegion : public QObject
{
public:
  // What has been painted since the last take, in the coordinates of the watched widget. One
  // instance should watch one widget only, since the regions of two would be added up in different
  // coordinates.
  QRegion region;

  // Only listens: it returns false for each event, so the watched widget still receives its paint
  // event and draws as usual.
  bool eventFilter(QObject*, QEvent* event) override
  {
    if (event->type() == QEvent::Paint)
    {
      region += static_cast<QPaintEvent*>(event)->region();
    }
    return false;
  }

  // All that is painted until no paint comes for a while; empty when nothing was.
  QRegion paintedUntilIdle()
  {
    QRegion all;
    // The first pass takes what was gathered before the call. Each later pass needs a new paint
    // within 100 ms, so the loop ends at the first quiet 100 ms, and a widget that repaints
    // without pause would keep it going.
    do
    {
      // Taking the region also empties it, so the wait below sees only paints that come later.
      // Without that the condition would stay true after the first paint.
      all += std::exchange(region, {});
    } while (QTest::qWaitFor([this] { return !region.isEmpty(); }, 100));
    return all;
  }
};

class GraphicsWidgetTest : public TreeViewsTest
{
protected:
  // `count` nodes: sequences of 49 actions with three ports, under one sequence.
  TreeID insertLargeTree(std::size_t count)
  {
    auto move = std::make_shared<vantu::NodeModel>();
    move->name = "MoveTo";
    move->type = BT::NodeType::ACTION;
    move->ports = {{"goal", BT::PortDirection::INPUT, "", "std::string", ""},
                   {"speed", BT::PortDirection::INPUT, "", "double", ""},
                   {"result", BT::PortDirection::OUTPUT, "", "", ""}};
    EXPECT_TRUE(_data->addModel(move));
    const auto sequence = _data->findModel(QString("Sequence")).value();
    auto tree = std::make_shared<vantu::TreeInstance>();
    tree->tree_name = "Large";
    tree->models_library = _data->modelLibrary();
    // Links both ways, from child to parent and from parent to child, each time by uid and pointer
    // together. A parent has to be added before its children, so the node list runs from the top
    // down.
    const auto add = [&](const vantu::NodeModel::Ptr& model, const vantu::NodeInstance::Ptr& parent) {
      auto node = std::make_shared<vantu::NodeInstance>(model);
      if (parent)
      {
        node->parent = {parent->uid, parent};
        parent->children.push_back({node->uid, node});
      }
      tree->nodes.push_back(node);
      return node;
    };
    const auto top = add(sequence, nullptr);
    // The size is tested in both loops so that the tree gets exactly the number asked for. For
    // 300: the top is 1, five full groups of 50 make 251, the sixth sequence makes 252, and its
    // loop stops after 48 actions. A count of 0 or 1 still gives the top sequence alone.
    while (tree->nodes.size() < count)
    {
      const auto group = add(sequence, top);
      for (int i = 0; i < 49 && tree->nodes.size() < count; ++i)
      {
        // One value for each port declared above, in the same order, so each action has three port
        // fields to show.
        add(move, group)->port_values = {"{goal}", "1.5", "{out}"};
      }
    }
    const TreeID large{treesFile(), "Large"};
    _data->insertTree(large, tree);
    return large;
  }

  // A file whose tree is a sequence of `count` Sleep nodes named `prefix`_0, `prefix`_1, ...
  static void writeSleeps(const TreeID& tree, const QString& prefix, int count)
  {
    QByteArray xml = QString(R"(<root BRNCR_format="4"><BehaviorTree ID="%1"><Sequence>)").arg(tree.treeName).toUtf8();
    for (int i = 0; i < count; ++i)
    {
      // The index is used twice, in the name and as the port value: nap_39 has msec 39. A test can
      // therefore tell from a port field which node it belongs to.
      xml += QString(R"(<Sleep name="%1_%2" msec="%2"/>)").arg(prefix).arg(i).toUtf8();
    }
    xml += "</Sequence></BehaviorTree></root>";
    QFile out(tree.filePath);
    // A fatal assertion needs a function returning void and leaves only this helper, not the
    // calling test. The file is flushed and closed when it goes out of scope at the end, so it can
    // be read right after the call.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(xml);
  }

  // The tree of that file read and shown on a canvas of the exposed window; null when it is not.
  GraphicsWidget* showInWindow(const TreeID& tree)
  {
    // The order counts: the file is read before its tree is asked for, and the window has its size
    // and is on screen before the canvas is shown in it, so the canvas starts out visible and can
    // be painted. Callers have to check for null before they use the result.
    loadFile(tree.filePath);
    split().setGeometry(_window.rect());
    _window.show();
    return QTest::qWaitForWindowExposed(&_window) ? show(tree) : nullptr;
  }

  // The texts of the actions attached to the view itself, in the order they were added. Undo and
  // redo are not among them in the lists expected below; they are reached through accessors of the
  // canvas.
  QStringList actionTexts(const GraphicsWidget* canvas) const
  {
    QStringList texts;
    for (const QAction* action : canvas->view()->actions())
    {
      texts.append(action->text());
    }
    return texts;
  }

  static QStringList entries(const QMenu* menu)
  {
    QStringList texts;
    for (const QAction* action : menu->actions())
    {
      texts.append(action->text());
    }
    return texts;
  }

  // Looks at one level only and gives null when no entry has exactly this text, ampersands
  // included. Entries of a submenu are found by calling it again with the menu of the action it
  // returned.
  static QAction* entry(const QMenu* menu, const QString& text)
  {
    for (QAction* action : menu->actions())
    {
      if (action->text() == text)
      {
        return action;
      }
    }
    return nullptr;
  }

  // Includes the root node, which is not part of the tree's own nodes, so tests compare it with an
  // earlier count rather than with the number of nodes in the file.
  static std::size_t nodeCount(const GraphicsWidget* canvas) { return canvas->graphModel()->allNodeIds().size(); }
};

} // namespace

TEST_F(GraphicsWidgetTest, ActionsFollowTheModeFlagsOfTheMoment)
{
  GraphicsWidget* editor = show(mainTree());
  EXPECT_NE(editor->undoAction(), nullptr);
  EXPECT_NE(editor->redoAction(), nullptr);
  EXPECT_EQ(actionTexts(editor), (QStringList{"&Copy", "&Paste", "&Delete", "&Reorder", "&Save Image", "Zoom In",
                                              "Zoom Out", "Zoom to Fit"}));

  // Set after the first canvas is built and before the second. The two lists of actions thus show
  // the flags in force when each canvas was made, while the menus asked for afterwards follow the
  // new flags on both.
  _views->setModeFlags(kMonitorFlags);
  GraphicsWidget* monitor = show(otherTree());
  EXPECT_EQ(monitor->undoAction(), nullptr);
  EXPECT_EQ(monitor->redoAction(), nullptr);
  EXPECT_EQ(actionTexts(monitor), (QStringList{"&Save Image", "Zoom In", "Zoom Out", "Zoom to Fit"}));
  // Menus read the flags at the click: none in the monitor, also on the editor's canvas.
  EXPECT_EQ(editor->createNodeMenu(idOf(editor, "inv")), nullptr);
  EXPECT_EQ(monitor->createConnectionMenu({idOf(monitor, "other_seq"), idOf(monitor, "AlwaysSuccess")}), nullptr);
}

TEST_F(GraphicsWidgetTest, ErrorLabelListsErrorsInOrderOfValue)
{
  GraphicsWidget* canvas = show(mainTree());
  auto* label = canvas->findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  canvas->addError(CIRCULAR_DEPENDENCY);
  canvas->addError(NODE_NOT_CONNECTED);
  canvas->addError(SELF_REFERENCE);
  // Added out of order and one of them twice: the label still names three errors, sorted by their
  // value. A repeated error is therefore held once, and one removal is enough to take it away.
  canvas->addError(SELF_REFERENCE);
  EXPECT_EQ(label->text(), treeErrorsText({NODE_NOT_CONNECTED, SELF_REFERENCE, CIRCULAR_DEPENDENCY}));
  EXPECT_FALSE(label->isHidden());
  EXPECT_EQ(label->pos(), QPoint(10, 10));

  // Goes through the controller, which finds the canvas by its tree, whereas the next two removals
  // call the canvas directly. Both ways must update the same label.
  _views->removeTreeError(mainTree(), SELF_REFERENCE);
  EXPECT_EQ(label->text(), treeErrorsText({NODE_NOT_CONNECTED, CIRCULAR_DEPENDENCY}));
  canvas->removeError(NODE_NOT_CONNECTED);
  canvas->removeError(CIRCULAR_DEPENDENCY);
  EXPECT_TRUE(label->isHidden());
}

// Shown over the view, given another text and hidden, the error label repaints the view only where
// it lies (and where an added node lies), never the whole view: laying out the window again makes
// the tab widget around the canvas repaint all of itself.
TEST_F(GraphicsWidgetTest, TheErrorLabelRepaintsTheViewOnlyWhereItLies)
{
  QTemporaryDir dir;
  const TreeID tree{dir.filePath("naps.xml"), "Naps"};
  writeSleeps(tree, "nap", 3);
  GraphicsWidget* canvas = showInWindow(tree);
  ASSERT_NE(canvas, nullptr);
  BehaviorTreeInstanceGraphModel* model = canvas->graphModel();
  BtGraphics::BtGraphicsView* view = canvas->view();
  QWidget* viewport = view->viewport();
  const auto* label = canvas->findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  // The label is placed in the canvas, but the paint regions are in viewport coordinates, so its
  // position is mapped before the two are compared. It is measured afresh at each call because the
  // label changes size with its text.
  const auto labelArea = [&] { return QRect(viewport->mapFrom(canvas, label->pos()), label->size()); };
  const auto text = [](QRect r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
  };
  PaintedRegion painted;
  viewport->installEventFilter(&painted);
  (void)painted.paintedUntilIdle();

  struct Change
  {
    const char* what;
    std::function<QRect()> change;
  };
  // Run in this order on one canvas, each starting from what the one before left. A change returns
  // the area it touches apart from the label: the place of the new node in the viewport, or an
  // empty rectangle when only the label differs.
  const std::vector<Change> changes{
    {"an unconnected node added",
     [&] {
       const BtGraphics::NodeId added = model->addNode(QString("Sleep"));
       model->setNodePosition(added, view->mapToScene(viewport->rect().center()));
       return view->mapFromScene(model->getNodeInfo(added)->item->sceneBoundingRect()).boundingRect();
     }},
    {"a second error", [&] { canvas->addError(CIRCULAR_DEPENDENCY); return QRect(); }},
    {"no error left", [&] { canvas->clearAllErrors(); return QRect(); }},
  };
  for (const Change& c : changes)
  {
    // The label's area is taken before and after the change, since a label that shrinks or goes
    // away uncovers a part of the view that has to be drawn again. A hidden label counts as no
    // area.
    const QRect before = label->isVisible() ? labelArea() : QRect();
    const QRect changed = c.change();
    const QRect after = label->isVisible() ? labelArea() : QRect();
    // A change that painted nothing would leave an empty region, which lies inside any area, and
    // the check below would pass without proving anything. Waiting for a first paint rules that
    // out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !painted.region.isEmpty(); })) << c.what;
    const QRegion drawn = painted.paintedUntilIdle();
    QRegion near;
    for (const QRect& area : {before, after, changed})
    {
      // Smoothed edges reach a pixel or two beyond.
      near += area.adjusted(-2, -2, 2, 2);
    }
    EXPECT_TRUE(drawn.subtracted(near).isEmpty()) << c.what << ": " << text(drawn.boundingRect()) << " outside "
                                                  << text(near.boundingRect()) << " in "
                                                  << text(viewport->rect());
  }
}

TEST_F(GraphicsWidgetTest, ZoomMathsNeverDividesByAnEmptySize)
{
  GraphicsWidget* canvas = show(mainTree());
  // With no items left the bounds have no width and no height, so a scale computed from them would
  // be infinite or not a number. Fitting falls back to a scene rectangle 300 high instead.
  canvas->scene()->clearScene();
  canvas->zoomHome();
  EXPECT_DOUBLE_EQ(canvas->view()->sceneRect().height(), 300.0);

  double minimum = 0;
  double maximum = 0;
  canvas->view()->getScaleRange(minimum, maximum);
  // For an empty scene the range must come out exactly as it went in, hence the exact comparison
  // below instead of one with a tolerance.
  canvas->updateZoomRange();
  double afterMinimum = 0;
  double afterMaximum = 0;
  canvas->view()->getScaleRange(afterMinimum, afterMaximum);
  EXPECT_EQ(afterMinimum, minimum);
  EXPECT_EQ(afterMaximum, maximum);
}

TEST_F(GraphicsWidgetTest, ZoomRangeIsLoweredSoTheWholeTreeFits)
{
  GraphicsWidget* canvas = show(mainTree());
  canvas->view()->resize(400, 300);
  const QRectF bounds = canvas->scene()->itemsBoundingRect();
  // A range far above what the tree needs, so that a lowered minimum can only come from the
  // update. The maximum has to stay at 6.
  canvas->view()->setScaleRange(5.0, 6.0);
  canvas->updateZoomRange();
  double minimum = 0;
  double maximum = 0;
  canvas->view()->getScaleRange(minimum, maximum);
  // The whole tree takes at most three quarters of the width and half of the height. Bounds of
  // 1000 by 600 would give 0.3 and 0.25, and the smaller one, 0.25, is the minimum because both
  // directions must fit.
  EXPECT_DOUBLE_EQ(minimum, std::min(0.75 * 400 / bounds.width(), 0.5 * 300 / bounds.height()));
  EXPECT_DOUBLE_EQ(maximum, 6.0);
}

TEST_F(GraphicsWidgetTest, FittingShrinksATreeIntoTheViewButNeverEnlargesIt)
{
  _window.show();
  GraphicsWidget* canvas = show(otherTree());
  split().resize(_window.size());
  QTest::qWait(50);
  // Maps the visible area into the scene and asks whether it holds all items, so it checks the
  // outcome of a zoom whatever scale was chosen.
  const auto fitted = [canvas] {
    return canvas->view()->mapToScene(canvas->view()->viewport()->rect()).boundingRect().contains(
      canvas->scene()->itemsBoundingRect());
  };
  // Three ways to the same result: the tree is smaller than the view, so each must stop at scale 1
  // rather than blow it up to fill the space.
  for (const auto& [what, zoom] : std::vector<std::pair<const char*, std::function<void()>>>{
         {"zoom to fit", [canvas] { canvas->zoomHome(); }},
         {"first view", [canvas] { canvas->zoomToStart(); }},
         {"auto-arrange", [canvas] { canvas->reorder(true); }},
       })
  {
    SCOPED_TRACE(what);
    zoom();
    EXPECT_DOUBLE_EQ(canvas->view()->getScale(), 1.0);
    EXPECT_TRUE(fitted());
  }
  // A view too small for the tree still shrinks it.
  canvas->view()->resize(120, 90);
  QCoreApplication::processEvents();
  canvas->zoomHome();
  EXPECT_LT(canvas->view()->getScale(), 1.0);
  EXPECT_TRUE(fitted());
}

TEST_F(GraphicsWidgetTest, AThemeSwitchRecoloursTheConnectionsAtOnce)
{
  const auto connectionColours = [](const GraphicsWidget* canvas) {
    // A set, so that comparing it with a single colour checks all connections at once: one left in
    // the old colour would make a second member.
    std::set<QRgb> colours;
    for (QGraphicsItem* item : canvas->scene()->items())
    {
      if (const auto* connection = qgraphicsitem_cast<BtGraphics::BtConnectionItem*>(item))
      {
        colours.insert(connection->style().NormalColor.rgb());
      }
    }
    return colours;
  };
  QSettings().setValue("Settings::node_editor_theme", "dark");
  // The setting has to be written before the style is updated, and both before the canvas is made,
  // so that the test starts from dark connections whatever was stored earlier.
  _views->updateStyle(true);
  GraphicsWidget* canvas = show(mainTree());
  const QRgb dark = BtGraphics::defaultConnectionStyle().NormalColor.rgb();
  ASSERT_EQ(connectionColours(canvas), std::set<QRgb>{dark});

  QSettings().setValue("Settings::node_editor_theme", "light");
  _views->updateStyle(true);
  QCoreApplication::processEvents();
  const QRgb light = BtGraphics::defaultConnectionStyle().NormalColor.rgb();
  // If both themes had the same colour, the last check would also hold for connections that were
  // never recoloured.
  ASSERT_NE(light, dark);
  EXPECT_EQ(connectionColours(canvas), std::set<QRgb>{light});
}

TEST_F(GraphicsWidgetTest, EachTabKeepsItsViewport)
{
  _window.show();
  GraphicsWidget* first = show(mainTree());
  first->view()->scale(2.5, 2.5);
  const QTransform zoomed = first->view()->transform();
  GraphicsWidget* second = show(otherTree());
  // A different scale for the second tab: if the two shared one transform, going back to the first
  // would show this one instead of 2.5.
  second->view()->scale(0.5, 0.5);
  show(mainTree());
  EXPECT_EQ(first->view()->transform(), zoomed);
}

TEST_F(GraphicsWidgetTest, InsertRequestsForOtherTreesChangeNothing)
{
  GraphicsWidget* canvas = show(mainTree());
  const std::size_t before = nodeCount(canvas);
  // The signal reaches a canvas whatever tree it names, so the canvas itself has to compare the
  // tree with its own. The second request differs only in the tree and does add a node.
  emit _views->insertNodeRequested(otherTree(), "AlwaysSuccess", QPoint(10, 10));
  EXPECT_EQ(nodeCount(canvas), before);
  emit _views->insertNodeRequested(mainTree(), "AlwaysSuccess", QPoint(10, 10));
  EXPECT_EQ(nodeCount(canvas), before + 1);
}

TEST_F(GraphicsWidgetTest, NodeMenuOffersRemoveAndConnectOnlyBetweenOneParentAndOneChild)
{
  GraphicsWidget* canvas = show(mainTree());
  struct Case
  {
    const char* node;
    bool smart;
  };
  // The entry needs exactly one child to put in the place of the removed node. The sequence has
  // several children, among them fail and nap, and the leaf has none.
  const Case cases[] = {{"inv", true}, {"seq", false}, {"leaf", false}};
  for (const auto& c : cases)
  {
    std::unique_ptr<QMenu> menu(canvas->createNodeMenu(idOf(canvas, c.node)));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(entry(menu.get(), "Remove and Connect") != nullptr, c.smart) << c.node;
  }
  // The root holds one child only and has no parent.
  std::unique_ptr<QMenu> rootMenu(canvas->createNodeMenu(canvas->graphModel()->getRootNodeId()));
  ASSERT_NE(rootMenu, nullptr);
  EXPECT_EQ(entry(rootMenu.get(), "Remove and Connect"), nullptr);

  std::unique_ptr<QMenu> menu(canvas->createNodeMenu(idOf(canvas, "leaf")));
  EXPECT_EQ(entries(menu.get()), (QStringList{"Morph Into...", "Remove", "Create subtree here", "&Copy"}));
  // The leaf is an AlwaysSuccess, so its own model is left out, and so is Sequence, which is a
  // control and not an action. What remains is sorted by name.
  const QStringList morphs = entries(entry(menu.get(), "Morph Into...")->menu());
  EXPECT_TRUE(morphs.contains("AlwaysFailure"));
  EXPECT_FALSE(morphs.contains("AlwaysSuccess"));
  EXPECT_FALSE(morphs.contains("Sequence"));
  EXPECT_TRUE(std::is_sorted(morphs.begin(), morphs.end()));
}

TEST_F(GraphicsWidgetTest, ConnectionMenuListsDecoratorsAndControls)
{
  GraphicsWidget* canvas = show(mainTree());
  // A connection is given as parent first, then child. The menu belongs to the caller, which is
  // why it is held in a unique pointer here.
  std::unique_ptr<QMenu> menu(canvas->createConnectionMenu({idOf(canvas, "seq"), idOf(canvas, "fail")}));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(entries(menu.get()), (QStringList{"Insert DecoratorNode", "Insert ControlNode"}));
  const QStringList controls = entries(entry(menu.get(), "Insert ControlNode")->menu());
  EXPECT_TRUE(controls.contains("Fallback"));
  EXPECT_FALSE(controls.contains("Inverter"));

  const std::size_t before = nodeCount(canvas);
  // Putting a node into an edge changes the edges as well as the nodes, yet the stack may grow by
  // one only, so that a single undo takes back the whole insertion.
  const int steps = canvas->graphModel()->undoStack()->count();
  entry(entry(menu.get(), "Insert DecoratorNode")->menu(), "Inverter")->trigger();
  EXPECT_EQ(nodeCount(canvas), before + 1);
  EXPECT_EQ(canvas->graphModel()->undoStack()->count(), steps + 1);
}

TEST_F(GraphicsWidgetTest, RemoveFromTheNodeMenuIsOneUndoableStep)
{
  GraphicsWidget* canvas = show(mainTree());
  const std::size_t before = nodeCount(canvas);
  std::unique_ptr<QMenu> menu(canvas->createNodeMenu(idOf(canvas, "inv")));
  entry(menu.get(), "Remove and Connect")->trigger();
  EXPECT_EQ(nodeCount(canvas), before - 1);
  // Exactly one step also means that showing the tree left nothing on the stack. It is fatal
  // because the undo below would otherwise revert something else or nothing.
  ASSERT_EQ(canvas->graphModel()->undoStack()->count(), 1);
  canvas->graphModel()->undoStack()->undo();
  EXPECT_EQ(nodeCount(canvas), before);
}

TEST_F(GraphicsWidgetTest, DeletingTheSelectionIsOneStepThatUndoRevertsAndRedoRepeats)
{
  GraphicsWidget* canvas = show(mainTree());
  const std::size_t before = nodeCount(canvas);
  // With nothing selected there must be no empty step on the stack, which would cost the user an
  // undo without effect.
  canvas->onDeleteSelection();
  EXPECT_EQ(canvas->graphModel()->undoStack()->count(), 0);

  canvas->scene()->selectNode(idOf(canvas, "fail"), true);
  // The flag true adds to the selection instead of replacing it: both nodes are gone after the one
  // deletion.
  canvas->scene()->selectNode(idOf(canvas, "nap"), true);
  canvas->onDeleteSelection();
  EXPECT_EQ(nodeCount(canvas), before - 2);
  ASSERT_EQ(canvas->graphModel()->undoStack()->count(), 1);
  canvas->graphModel()->undoStack()->undo();
  EXPECT_EQ(nodeCount(canvas), before);
  canvas->graphModel()->undoStack()->redo();
  EXPECT_EQ(nodeCount(canvas), before - 2);
}

// The canvas keeps the measure of its tree between edits; after each it is what the items measure
// afresh.
TEST_F(GraphicsWidgetTest, TheKeptTreeBoundsFollowADeletionItsUndoAndItsRedo)
{
  GraphicsWidget* canvas = show(mainTree());
  DropGraphicsScene* scene = canvas->scene();
  // Measures nodes and connections from their items and leaves out other kinds, such as the
  // widgets embedded in nodes. This is the reference for the value the scene keeps.
  const auto measured = [scene] {
    QRectF bounds;
    for (const QGraphicsItem* item : scene->items())
    {
      if (item->type() == BtGraphics::BtNodeItem::Type || item->type() == BtGraphics::BtConnectionItem::Type)
      {
        bounds |= item->sceneBoundingRect();
      }
    }
    return bounds;
  };
  const QRectF whole = scene->treeBoundingRect();
  ASSERT_EQ(whole, measured());
  // The node furthest down: without it the tree is shorter.
  BtGraphics::BtNodeItem* lowest = nullptr;
  // Taking away a node inside the outline would leave the bounds as they were, and a stale kept
  // value would go unnoticed. The lowest node makes up the bottom edge, so its removal has to
  // change them.
  for (const BtGraphics::NodeId id : canvas->graphModel()->allNodeIds())
  {
    BtGraphics::BtNodeItem* item = scene->nodeItem(id);
    if (item != nullptr && (lowest == nullptr || item->sceneBoundingRect().bottom() > lowest->sceneBoundingRect().bottom()))
    {
      lowest = item;
    }
  }
  ASSERT_NE(lowest, nullptr);
  scene->selectNode(lowest->nodeId(), false);
  canvas->onDeleteSelection();
  // Makes sure that the deletion really changed the outline before the kept value is compared with
  // it. The same is checked again after the redo.
  ASSERT_NE(measured(), whole);
  EXPECT_EQ(scene->treeBoundingRect(), measured()) << "deleted";
  canvas->graphModel()->undoStack()->undo();
  EXPECT_EQ(measured(), whole);
  EXPECT_EQ(scene->treeBoundingRect(), whole) << "undone";
  canvas->graphModel()->undoStack()->redo();
  EXPECT_NE(measured(), whole);
  EXPECT_EQ(scene->treeBoundingRect(), measured()) << "redone";
}

TEST_F(GraphicsWidgetTest, CopyPutsTheGraphAndItsIdentityOnTheClipboard)
{
  GraphicsWidget* canvas = show(mainTree());
  canvas->copyItems({idOf(canvas, "leaf")}, {});
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->hasFormat("nodedata"));
  // Parsing gives a null id for text that is not one, so this shows that the copy carries a real
  // identity.
  EXPECT_FALSE(QUuid::fromString(QString::fromLatin1(mime->data("uid"))).isNull());
  EXPECT_EQ(mime->data("source"), mainTree().toFullName().toUtf8());
  // The plain text gives the node's name with its model in brackets. When both are the same, as
  // for the node of the other tree below, the name stands alone.
  EXPECT_EQ(mime->text(), "leaf [AlwaysSuccess]");

  GraphicsWidget* other = show(otherTree());
  other->copyItems({idOf(other, "AlwaysSuccess")}, {});
  EXPECT_EQ(QApplication::clipboard()->text(), "AlwaysSuccess");
}

TEST_F(GraphicsWidgetTest, PastingAwayFromTheCanvasOffsetsEachPasteOfOneCopy)
{
  GraphicsWidget* canvas = show(mainTree());
  // Puts the pointer outside the view, so that a paste has no position under the cursor to use and
  // is placed relative to the copied node.
  QCursor::setPos(canvas->view()->mapToGlobal(QPoint(-500, -500)));
  const BtGraphics::NodeId leaf = idOf(canvas, "leaf");
  const QPointF copied = canvas->graphModel()->nodePosition(leaf);

  const auto pastedOffsets = [&](int pastes) {
    std::vector<QPointF> offsets;
    for (int i = 0; i < pastes; ++i)
    {
      // Taken anew before each paste, so that only the node from this paste is recorded and not
      // those of earlier ones.
      const auto before = canvas->graphModel()->allNodeIds();
      canvas->onPaste();
      for (const auto id : canvas->graphModel()->allNodeIds())
      {
        if (!before.contains(id))
        {
          offsets.push_back(canvas->graphModel()->nodePosition(id) - copied);
        }
      }
    }
    return offsets;
  };
  canvas->copyItems({leaf}, {});
  // Each paste goes 50 further in both directions than the one before, so the third lands at 150,
  // 150 from the original and none hides another. A new copy, even of the same node, starts again
  // at 50.
  EXPECT_EQ(pastedOffsets(3), (std::vector<QPointF>{{50, 50}, {100, 100}, {150, 150}}));
  canvas->copyItems({leaf}, {});
  EXPECT_EQ(pastedOffsets(1), (std::vector<QPointF>{{50, 50}}));
}

TEST_F(GraphicsWidgetTest, CopyAndPasteOfThreeNodesAndTwoEdgesIsOneStep)
{
  GraphicsWidget* canvas = show(mainTree());
  const auto seq = idOf(canvas, "seq");
  const auto fail = idOf(canvas, "fail");
  const auto nap = idOf(canvas, "nap");
  // The edges are passed along with the nodes. Three nodes and two edges come back in one paste
  // and must make a single undo step.
  canvas->copyItems({seq, fail, nap}, {{seq, fail}, {seq, nap}});
  const std::size_t before = nodeCount(canvas);
  const int steps = canvas->graphModel()->undoStack()->count();
  canvas->onPaste();
  EXPECT_EQ(nodeCount(canvas), before + 3);
  EXPECT_EQ(canvas->graphModel()->undoStack()->count(), steps + 1);

  QMimeData* text = new QMimeData;
  text->setText("not nodes");
  // The clipboard takes ownership of the data, which is why it is made with new and not deleted
  // here.
  QApplication::clipboard()->setMimeData(text);
  canvas->onPaste();
  EXPECT_EQ(nodeCount(canvas), before + 3);
}

TEST_F(GraphicsWidgetTest, DropSceneAcceptsOnlyModelNamesAndOnlyInModesThatDropNodes)
{
  GraphicsWidget* canvas = show(mainTree());
  QMimeData model;
  model.setData("ModelNameID", "AlwaysFailure");
  QMimeData file;
  file.setUrls({QUrl::fromLocalFile("/tmp/x.xml")});

  const auto drop = [&](const QMimeData* data) {
    QGraphicsSceneDragDropEvent event(QEvent::GraphicsSceneDrop);
    event.setMimeData(data);
    event.setScenePos(QPointF(30, 30));
    // Events start out accepted, so without this the result would be true even if the scene
    // ignored the drop.
    event.ignore();
    QApplication::sendEvent(canvas->scene(), &event);
    return event.isAccepted();
  };
  const std::size_t before = nodeCount(canvas);
  EXPECT_FALSE(drop(&file));
  EXPECT_TRUE(drop(&model));
  EXPECT_EQ(nodeCount(canvas), before + 1);
  EXPECT_EQ(canvas->graphModel()->undoStack()->count(), 1);

  _views->setModeFlags(kMonitorFlags);
  // Only the number of nodes is checked here: in a mode without editing the drop must not change
  // the tree.
  drop(&model);
  EXPECT_EQ(nodeCount(canvas), before + 1);
}

TEST_F(GraphicsWidgetTest, SaveImageAppendsSvgRemembersThePathAndReportsFailures)
{
  GraphicsWidget* canvas = show(mainTree());
  QTemporaryDir dir;
  // The answer has to be set before saving, since the file dialog asks for it during the call. The
  // name has no suffix, so the saved file is expected with .svg added.
  PresetFileDialogAnswer(dir.filePath("tree"));
  canvas->saveImage();
  EXPECT_TRUE(QFile::exists(dir.filePath("tree.svg")));
  // Node widgets are otherwise made only as nodes come into sight, so the export has to make the
  // rest before it draws.
  EXPECT_EQ(canvas->graphModel()->nodeWidgetCount(), nodeCount(canvas)) << "the picture shows every node's widget";
  EXPECT_EQ(QSettings().value("GraphicsWidget::saveDir").toString(), dir.filePath("tree.svg"));

  test_support::LogCapture log;
  // The directory does not exist, so writing fails. The name keeps its own suffix, the failure is
  // reported in the log together with the path, and the path is still remembered for the next
  // dialog.
  PresetFileDialogAnswer(dir.filePath("missing/tree.png"));
  canvas->saveImage();
  EXPECT_TRUE(log.contains("[headless]"));
  EXPECT_TRUE(log.contains("missing/tree.png"));
  EXPECT_EQ(QSettings().value("GraphicsWidget::saveDir").toString(), dir.filePath("missing/tree.png"));
}

TEST_F(GraphicsWidgetTest, DoubleClickOnEmptySpaceAsksForTheInsertPopup)
{
  _window.show();
  GraphicsWidget* canvas = show(mainTree());
  QSignalSpy popup(_views, &ViewController::insertNodePopupRequested);
  const auto doubleClick = [&](QPoint viewPos) {
    // The event is sent to the canvas and not to the view, so the position is translated from view
    // to canvas coordinates first.
    const QPoint pos = canvas->view()->mapTo(canvas, viewPos);
    QMouseEvent event(QEvent::MouseButtonDblClick, pos, canvas->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(canvas, &event);
  };
  const auto* leaf = canvas->graphModel()->getNodeInfo(idOf(canvas, "leaf"));
  doubleClick(canvas->view()->mapFromScene(leaf->item->sceneBoundingRect().center()));
  EXPECT_EQ(popup.count(), 0);

  // The corner of the view, where no node lies. The request then carries the tree of this canvas
  // and an invalid node id, as there is no node to attach the new one to.
  doubleClick(QPoint(2, 2));
  ASSERT_EQ(popup.count(), 1);
  EXPECT_EQ(popup.first().at(0).value<TreeID>(), mainTree());
  EXPECT_EQ(popup.first().at(2).value<BtGraphics::NodeId>(), BtGraphics::InvalidNodeId);
}

TEST_F(GraphicsWidgetTest, ATreeShownBeforeTheWindowIsFittedAgainWhenShown)
{
  GraphicsWidget* canvas = show(mainTree());
  _window.show();
  QCoreApplication::processEvents();
  const QTransform shown = canvas->view()->transform();
  // Fitting once more must change nothing, which shows that the canvas was already fitted to its
  // final size when the window appeared.
  canvas->zoomHome();
  EXPECT_EQ(canvas->view()->transform(), shown);
}

TEST_F(GraphicsWidgetTest, DraggingANodeIsOneMoveStepThatUndoPutsBack)
{
  _window.show();
  GraphicsWidget* canvas = show(mainTree());
  QCoreApplication::processEvents();
  // Looks the item up at each call, so it reads the present position after the drag and after the
  // undo.
  const auto position = [&] { return canvas->graphModel()->getNodeInfo(idOf(canvas, "leaf"))->item->pos(); };
  const QPointF start = position();
  const auto* leaf = canvas->graphModel()->getNodeInfo(idOf(canvas, "leaf"));
  // The caption, where neither a port nor the node's widget takes the press.
  const QPoint from = canvas->view()->mapFromScene(leaf->item->mapToScene(leaf->item->geometry().captionRect().center()));
  QWidget* viewport = canvas->view()->viewport();
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
  // The points are offsets from the press, not from each other, so the pointer travels to 10, 30
  // and then 60. Several moves in one drag must still be merged into a single step when the button
  // is released.
  for (const QPoint step : {QPoint(10, 5), QPoint(30, 15), QPoint(60, 30)})
  {
    QTest::mouseMove(viewport, from + step);
  }
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from + QPoint(60, 30));

  const QUndoStack* stack = canvas->graphModel()->undoStack();
  ASSERT_EQ(stack->count(), 1);
  EXPECT_EQ(stack->text(0), "Move node");
  // Only the direction is checked, because the distance in the scene depends on the zoom. Undo, in
  // contrast, has to restore the position exactly.
  EXPECT_GT(position().x(), start.x());
  canvas->graphModel()->undoStack()->undo();
  EXPECT_EQ(position(), start);
}

TEST_F(GraphicsWidgetTest, ALargeTreeFirstShowsItsRootReadablyAndZoomHomeStillFitsItWhole)
{
  const TreeID large = insertLargeTree(2000);
  // On the dark canvas the program starts with, whatever theme an earlier test left, the white
  // port fields stand out.
  QSettings().setValue("Settings::node_editor_theme", "dark");
  _views->updateStyle(true);
  _window.show();
  GraphicsWidget* canvas = show(large);
  ASSERT_NE(canvas, nullptr);
  // The view asked for before the canvas had its size comes once it has it.
  split().resize(_window.size());

  // The white fields of port editors; a zoomed-out box, a pixel or two across or framed by a
  // pixel of white, holds no white square of three pixels.
  const auto editorPixels = [canvas] {
    const QImage image = canvas->view()->viewport()->grab().toImage();
    const auto whiteSquare = [&image](int left, int top) {
      for (int y = top; y < top + 3; ++y)
      {
        for (int x = left; x < left + 3; ++x)
        {
          if (image.pixelColor(x, y) != QColor(Qt::white))
          {
            return false;
          }
        }
      }
      return true;
    };
    int count = 0;
    for (int y = 0; y + 2 < image.height(); y += 2)
    {
      // Steps of two make overlapping squares count, so the number grows with the white area. A
      // white field of 20 by 10 pixels starting at an even position gives 9 times 4, or 36, and
      // about 14 such fields pass the 500 asked for below. The bounds keep each square inside the
      // image.
      for (int x = 0; x + 2 < image.width(); x += 2)
      {
        count += whiteSquare(x, y) ? 1 : 0;
      }
    }
    return count;
  };
  // The port editors are drawn: their fields are white. Their widgets come over a few turns.
  EXPECT_TRUE(QTest::qWaitFor([&] { return editorPixels() > 500; })) << editorPixels();
  EXPECT_DOUBLE_EQ(canvas->view()->getScale(), 0.5);
  const auto* root = canvas->graphModel()->getNodeInfo(canvas->graphModel()->getRootNodeId());
  EXPECT_TRUE(canvas->view()->viewport()->rect().contains(
      canvas->view()->mapFromScene(root->item->sceneBoundingRect()).boundingRect()));

  canvas->zoomHome();
  // Fitting 2000 nodes pushes the scale below the one at which node details are drawn, so not one
  // white field may be left.
  EXPECT_LT(canvas->view()->getScale(), BtGraphics::MinimumDetailScale);
  EXPECT_TRUE(canvas->view()->mapToScene(canvas->view()->viewport()->rect())
                  .boundingRect()
                  .contains(canvas->scene()->itemsBoundingRect()));
  EXPECT_EQ(editorPixels(), 0);

  // Arranged anew, it takes the first view again rather than a thin line of the whole tree.
  canvas->reorder(true);
  EXPECT_DOUBLE_EQ(canvas->view()->getScale(), 0.5);
  EXPECT_TRUE(canvas->view()->viewport()->rect().contains(
      canvas->view()->mapFromScene(root->item->sceneBoundingRect()).boundingRect()));
}


// A large tree is built over turns of the event loop; a shown canvas must not be drawn half built,
// when its edges still reach to nodes not yet arranged.
TEST_F(GraphicsWidgetTest, AShownCanvasIsNotDrawnWhileItsLargeTreeIsBuiltAgain)
{
  const TreeID large = insertLargeTree(300);
  _window.show();
  GraphicsWidget* canvas = show(large);
  ASSERT_NE(canvas, nullptr);
  split().resize(_window.size());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&_window));
  // Lets the paints caused by showing the window run out, so that the counter starts on a canvas
  // at rest.
  QTest::qWait(50);

  EventCounter paints(QEvent::Paint);
  canvas->view()->viewport()->installEventFilter(&paints);
  // Runs the event loop while it builds but returns only when all 300 nodes are there. A paint let
  // through during those turns would already be counted when it returns.
  canvas->loadFromTree(large);
  EXPECT_EQ(paints.count, 0);
  EXPECT_EQ(canvas->graphModel()->thisTreeNodeIds().size(), 300u);
  QTest::qWait(50);
  EXPECT_GT(paints.count, 0) << "drawn once built";
}

TEST_F(GraphicsWidgetTest, ANodeScrolledIntoViewGetsItsWidgetAndAValueTypedIntoItIsSaved)
{
  QTemporaryDir dir;
  const TreeID tree{dir.filePath("long.xml"), "Long"};
  writeSleeps(tree, "nap", 40);
  GraphicsWidget* canvas = showInWindow(tree);
  ASSERT_NE(canvas, nullptr);
  const QString& file = tree.filePath;
  BehaviorTreeInstanceGraphModel* model = canvas->graphModel();
  BtGraphics::BtGraphicsView* view = canvas->view();
  const auto* first = model->getNodeInfo(idOf(canvas, "nap_0"));
  const auto* last = model->getNodeInfo(idOf(canvas, "nap_39"));
  QCoreApplication::processEvents();
  // The events before this are handled first, so that a pending first view cannot replace the
  // scale. At full size, 40 nodes do not fit in the view, and the last one stays out of sight.
  view->setupScale(1.0);
  view->centerOn(first->item);
  // The node's entry stays the same while its widget is made during later turns of the event loop,
  // so the pointer is kept and only its widget field is read again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->widget != nullptr; }));
  EXPECT_EQ(last->widget, nullptr) << "far out of sight";

  view->centerOn(last->item);
  ASSERT_TRUE(QTest::qWaitFor([&] { return last->widget != nullptr; }));
  auto* goal = last->widget->findChild<PortEdit*>();
  ASSERT_NE(goal, nullptr);
  EXPECT_EQ(goal->text(), "39");
  goal->selectAll();
  QTest::keyClicks(goal, "{target}");
  // Return finishes the entry. The typed text replaces the old value because all of it was
  // selected first.
  QTest::keyClick(goal, Qt::Key_Return);

  const auto saved = [&] {
    // Writes the trees to text in memory as a save would, without touching the file. A failed
    // write gives an empty text, which contains no expected value and so cannot pass the check
    // that waits for the new one.
    return TreeFileToXML(_data->instance().trees(), file, TreeFileHeader{}, TreeFileWriteSettings{}).value_or("");
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return saved().contains(R"(msec="{target}")"); })) << saved().toStdString();
  EXPECT_FALSE(saved().contains(R"(msec="39")"));
  // The nine characters typed count as one change of the value, and making the widget leaves no
  // step of its own.
  EXPECT_EQ(model->undoStack()->count(), 1);
}

// Read again while its canvas is shown, a tree replaces everything the canvas held of it: nothing
// of the content before stays (nodes, edges, selection, node widgets, undo steps), and the canvas
// is drawn again as it changes afterwards.
TEST_F(GraphicsWidgetTest, ATreeReadAgainWhileShownKeepsNothingOfTheContentBefore)
{
  QTemporaryDir dir;
  const TreeID tree{dir.filePath("again.xml"), "Again"};
  // Both built over turns of the event loop, as large trees are.
  writeSleeps(tree, "old", 130);
  GraphicsWidget* canvas = showInWindow(tree);
  ASSERT_NE(canvas, nullptr);
  BehaviorTreeInstanceGraphModel* model = canvas->graphModel();
  BtGraphics::BtGraphicsScene* scene = canvas->scene();
  const auto* shown = model->getNodeInfo(idOf(canvas, "old_0"));
  canvas->view()->setupScale(1.0);
  canvas->view()->centerOn(shown->item);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown->widget != nullptr; }));
  // Together with the widget waited for above, this leaves something of each kind that a reload
  // has to clear: an undo step from the deletion and a selected node. The entry held for old_0
  // must not be used once the tree is read again.
  scene->selectNode(idOf(canvas, "old_1"), false);
  canvas->onDeleteSelection();
  scene->selectNode(idOf(canvas, "old_2"), false);
  ASSERT_EQ(model->undoStack()->count(), 1);

  writeSleeps(tree, "new", 110);
  // The file has the same path and tree name but new content. Reading it changes the data, and the
  // call after it tells the views, which bring the open canvas up to date.
  loadFile(tree.filePath);
  _views->onFileLoaded(tree.filePath, {tree.treeName});

  std::size_t renewed = 0;
  for (const BtGraphics::NodeId id : model->allNodeIds())
  {
    const std::string& name = model->getNodeInfo(id)->instance->instance_name;
    EXPECT_FALSE(name.starts_with("old_")) << name;
    renewed += name.starts_with("new_") ? 1 : 0;
  }
  EXPECT_EQ(renewed, 110u);
  // The root, the sequence and its children, each but the root under one edge.
  const std::size_t nodes = 110 + 2;
  EXPECT_EQ(model->allNodeIds().size(), nodes);
  EXPECT_EQ(model->sortedConnectionIds().size(), nodes - 1);
  std::size_t nodeItems = 0;
  std::size_t edgeItems = 0;
  std::size_t proxies = 0;
  for (const QGraphicsItem* item : scene->items())
  {
    nodeItems += item->type() == BtGraphics::BtNodeItem::Type ? 1 : 0;
    edgeItems += item->type() == BtGraphics::BtConnectionItem::Type ? 1 : 0;
    // Each node widget sits in the scene in one proxy, so as many proxies as widgets means that
    // none of the old content is left behind.
    proxies += dynamic_cast<const QGraphicsProxyWidget*>(item) != nullptr ? 1 : 0;
  }
  EXPECT_EQ(nodeItems, nodes);
  EXPECT_EQ(edgeItems, nodes - 1);
  EXPECT_EQ(proxies, model->nodeWidgetCount());
  EXPECT_TRUE(scene->selectedItems().isEmpty());
  EXPECT_EQ(model->undoStack()->count(), 0);
  ASSERT_NE(model->currentState(), nullptr);
  // The state that undo steps are measured against must be the new tree too, or the next undo
  // could bring old nodes back.
  EXPECT_FALSE(model->currentState()->toJson().contains("old_"));

  const BtGraphics::NodeId first = idOf(canvas, "new_0");
  canvas->view()->centerOn(model->getNodeInfo(first)->item);
  // Scrolling paints the view and may bring node widgets with it. Those paints have to pass before
  // counting, so that the ones counted come from the selection.
  QTest::qWait(50);
  EventCounter paints(QEvent::Paint);
  canvas->view()->viewport()->installEventFilter(&paints);
  scene->selectNode(first, false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count > 0; }, 2000)) << "a selection is drawn";
}
