/*
 * Checks how a node answers mouse, hover and menu events, how it shares its lifetime with edges
 * and an embedded widget, and how style and status shape its bounds and its pixels. Most input
 * enters through the scene, so its search for the item under the pointer and its mouse grabbing
 * take part, while hover events go straight to an item. Signals are counted by spies and colours
 * are read from an image painted without a view. Where the bounds change, a scene filled with
 * other nodes shows whether its index has followed. Unless a test says otherwise, nodes are 100 x
 * 40 with In at the middle of the top edge and Out at the middle of the bottom edge.
 */
#include "bt_graphics/bt_connection_item.h"
#include "bt_graphics/bt_graphics_scene.h"
#include "bt_graphics/bt_node_item.h"
#include "canvas_test_support.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QWindow>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace BtGraphics;

namespace
{

// Watches the signals that a locked node must hold back. hovered is left out on purpose, since a
// locked node still reports that. Signals emitted before the spies are built are not counted.
struct AllSignals
{
  explicit AllSignals(BtNodeItem* node)
    : moved(node, &BtNodeItem::moved)
    , clicked(node, &BtNodeItem::clicked)
    , doubleClicked(node, &BtNodeItem::doubleClicked)
    , selected(node, &BtNodeItem::selected)
    , contextMenu(node, &BtNodeItem::contextMenuRequested)
  {
  }

  [[nodiscard]] qsizetype total() const
  {
    return moved.count() + clicked.count() + doubleClicked.count() + selected.count() + contextMenu.count();
  }

  QSignalSpy moved;
  QSignalSpy clicked;
  QSignalSpy doubleClicked;
  QSignalSpy selected;
  QSignalSpy contextMenu;
};

// Only the scene position is set, as the scene uses it to find the item that gets the event.
void sendContextMenu(QGraphicsScene& scene, QPointF scenePos)
{
  QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
  event.setScenePos(scenePos);
  QApplication::sendEvent(&scene, &event);
}

// Skips the scene's search for the item under the pointer, so a test picks the hovered node even
// where nodes overlap. The item must already be in a scene.
void sendHover(QGraphicsItem* item, QEvent::Type type)
{
  QGraphicsSceneHoverEvent event(type);
  item->scene()->sendEvent(item, &event);
}

// Paints the node directly into an image, without cache or zoom, and returns one pixel in the
// node's own coordinates. These may be negative, down to -20, to look at the margin. Where nothing
// is drawn the result is black.
QColor pixelAt(BtNodeItem& node, QPoint local)
{
  // The node is drawn at (20, 20) so that its margins fit.
  QImage image(node.geometry().size() + QSize(40, 40), QImage::Format_ARGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.translate(20, 20);
  node.paintFull(&painter);
  painter.end();
  return image.pixelColor(local + QPoint(20, 20));
}

} // namespace

TEST(NodeItem, FlagsFollowLockAndRoot)
{
  BtNodeItem node(7);
  // Qt reserves item types from UserType, 65536, for applications, so this is UserType + 1.
  EXPECT_EQ(node.type(), 65537);
  EXPECT_EQ(node.nodeId(), 7u);
  const auto flags = QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemIsFocusable;
  EXPECT_EQ(node.flags() & flags, flags);
  // Without this flag Qt does not tell an item about changes of its scene position.
  EXPECT_TRUE(node.flags() & QGraphicsItem::ItemSendsScenePositionChanges);
  EXPECT_EQ(node.cacheMode(), QGraphicsItem::DeviceCoordinateCache);
  EXPECT_TRUE(node.acceptHoverEvents());

  node.setLocked(true);
  EXPECT_EQ(node.flags() & flags, 0);
  node.setLocked(false);
  EXPECT_EQ(node.flags() & flags, flags);

  node.setRoot(true);
  EXPECT_FALSE(node.flags() & QGraphicsItem::ItemIsMovable);
  EXPECT_FALSE(node.flags() & QGraphicsItem::ItemIsSelectable);
  EXPECT_TRUE(node.flags() & QGraphicsItem::ItemIsFocusable);
  // Unlocking must not simply switch the flags back on, or a root that was locked once would
  // become movable and selectable.
  node.setLocked(true);
  node.setLocked(false);
  EXPECT_FALSE(node.flags() & QGraphicsItem::ItemIsSelectable) << "a root keeps its flags through locking";
}

TEST(NodeItem, LockedNodeEmitsNothingButHovers)
{
  BtGraphicsScene scene;
  BtNodeItem* node = addNode(scene, 1, {0, 0});
  // Locked before the spies are attached, so whatever locking itself may emit stays out of the
  // count.
  node->setLocked(true);
  AllSignals spies(node);
  QSignalSpy hovered(node, &BtNodeItem::hovered);

  pressAt(scene, {50, 20});
  moveTo(scene, {80, 60});
  releaseAt(scene, {80, 60});
  sendSceneMouse(scene, QEvent::GraphicsSceneMouseDoubleClick, {50, 20});
  sendContextMenu(scene, {50, 20});
  // (50, 40) is the centre of the Out port, where a press on an unlocked node would start a draft
  // connection.
  pressAt(scene, {50, 40});
  releaseAt(scene, {50, 40});

  EXPECT_EQ(spies.total(), 0);
  EXPECT_EQ(node->pos(), QPointF(0, 0));
  EXPECT_FALSE(node->isSelected());
  EXPECT_EQ(scene.draftConnection(), nullptr) << "a locked node's ports start nothing";

  // The scene hovers the item before each press.
  EXPECT_GE(hovered.count(), 1);
  EXPECT_TRUE(node->isHovered());
}

TEST(NodeItem, ClickWithoutMovingEmitsClickedOnly)
{
  BtGraphicsScene scene;
  BtNodeItem* node = addNode(scene, 3, {0, 0});
  AllSignals spies(node);

  // The middle of the node, 20 units from either port and so outside their hit radius of 16. The
  // press cannot be taken for the start of a connection.
  pressAt(scene, {50, 20});
  releaseAt(scene, {50, 20});
  EXPECT_EQ(spies.moved.count(), 0);
  EXPECT_EQ(spies.clicked.count(), 1);
  EXPECT_EQ(spies.clicked.at(0).at(0).value<NodeId>(), 3u);
  EXPECT_EQ(spies.selected.count(), 2) << "press and release both leave it selected";
}

TEST(NodeItem, DragMovesNodeAndItsEdgesAndGrowsTheScene)
{
  BtGraphicsScene scene;
  BtNodeItem* parent = addNode(scene, 1, {0, 0});
  BtNodeItem* child = addNode(scene, 2, {0, 200});
  auto* edge = addEdge(scene, parent, child);
  // Ends at x = 250, so the dragged child, which ends up between x = 500 and 600, is outside
  // unless the scene grows.
  scene.setSceneRect(-50, -50, 300, 400);
  AllSignals spies(child);

  pressAt(scene, {50, 220});
  // The pointer moves by (500, 100), which takes the child from (0, 200) to (500, 300).
  moveTo(scene, {550, 320});
  releaseAt(scene, {550, 320});

  EXPECT_EQ(child->pos(), QPointF(500, 300));
  ASSERT_EQ(spies.moved.count(), 1);
  EXPECT_EQ(spies.moved.at(0).at(1).toPointF(), QPointF(500, 300));
  // A drag ends with clicked as well, so a receiver cannot take that signal as proof that the node
  // stayed in place.
  EXPECT_EQ(spies.clicked.count(), 1);
  // The edge keeps its end points in its own coordinates. Mapped to the scene, the moved end must
  // be at the middle of the child's top edge, while the other end stays at the middle of the
  // parent's bottom edge.
  EXPECT_EQ(edge->mapToScene(edge->inPoint()), QPointF(550, 300));
  EXPECT_EQ(edge->mapToScene(edge->outPoint()), QPointF(50, 40));
  EXPECT_TRUE(scene.sceneRect().contains(child->sceneBoundingRect()));
}

TEST(NodeItem, DraggingAnUnselectedNodeReplacesTheSelectionUnlessControl)
{
  BtGraphicsScene scene;
  BtNodeItem* a = addNode(scene, 1, {0, 0});
  BtNodeItem* b = addNode(scene, 2, {300, 0});
  for (const bool control : {false, true})
  {
    // Each pass starts again with only a selected, whatever the pass before left behind.
    a->setSelected(true);
    b->setSelected(false);
    QSignalSpy selected(b, &BtNodeItem::selected);
    // A move without a press first reaches the grabber only; grab b explicitly.
    b->grabMouse();
    moveTo(scene, {360, 30}, control ? Qt::ControlModifier : Qt::NoModifier);
    // Gives the mouse back, so that the next pass can grab it afresh.
    b->ungrabMouse();
    EXPECT_TRUE(b->isSelected());
    EXPECT_EQ(a->isSelected(), control);
    EXPECT_GE(selected.count(), 1);
  }
}

TEST(NodeItem, PortPressInsideMarginStartsDraftBeyondItReachesNothing)
{
  BtGraphicsScene scene;
  addNode(scene, 1, {0, 0}, {100, 40});
  // Vertical layout: the Out port is at (50, 40); the margin below the node is 11 units.
  pressAt(scene, {50, 48});
  ASSERT_NE(scene.draftConnection(), nullptr);
  // The draft knows its source, node 1, and holds InvalidNodeId for the end that is still open.
  EXPECT_EQ(scene.draftConnection()->connectionId(), (ConnectionId{1, InvalidNodeId}));
  releaseAt(scene, {50, 48});
  EXPECT_EQ(scene.draftConnection(), nullptr);

  // 13 units below the edge is within the port's hit radius of 16 but beyond the margin of 11. The
  // scene offers a press only to items whose area contains it, so the bounds and not the radius
  // set the limit here.
  pressAt(scene, {50, 53});
  EXPECT_EQ(scene.draftConnection(), nullptr) << "within the hit radius but outside the item";
}

TEST(NodeItem, ContextMenuOnlyForUnlockedNonRoot)
{
  BtGraphicsScene scene;
  BtNodeItem* node = addNode(scene, 4, {0, 0});
  QSignalSpy menu(node, &BtNodeItem::contextMenuRequested);
  sendContextMenu(scene, {30, 10});
  ASSERT_EQ(menu.count(), 1);
  EXPECT_EQ(menu.at(0).at(1).toPointF(), QPointF(30, 10));
  // The same click on a root adds nothing, so the count stays at 1.
  node->setRoot(true);
  sendContextMenu(scene, {30, 10});
  EXPECT_EQ(menu.count(), 1);
}

TEST(NodeItem, DoubleClickEmitsAfterPress)
{
  BtGraphicsScene scene;
  BtNodeItem* node = addNode(scene, 4, {0, 0});
  QSignalSpy doubleClicked(node, &BtNodeItem::doubleClicked);
  // Follows the order in which Qt delivers a double click: a press and a release come before the
  // double click event.
  pressAt(scene, {30, 10});
  releaseAt(scene, {30, 10});
  sendSceneMouse(scene, QEvent::GraphicsSceneMouseDoubleClick, {30, 10});
  EXPECT_EQ(doubleClicked.count(), 1);
}

TEST(NodeItem, HoverRaisesTheNodeAndLowersOtherHoveredOnes)
{
  BtGraphicsScene scene;
  BtNodeItem* a = addNode(scene, 1, {0, 0});
  BtNodeItem* b = addNode(scene, 2, {50, 10});
  BtNodeItem* far = addNode(scene, 3, {500, 0});
  // Raised by hand, as if both nodes had been hovered before. Only a overlaps b, which starts at
  // (50, 10), so only a may be lowered.
  a->setZValue(1);
  far->setZValue(1);
  QSignalSpy left(b, &BtNodeItem::hoverLeft);

  sendHover(b, QEvent::GraphicsSceneHoverEnter);
  EXPECT_EQ(b->zValue(), 1);
  EXPECT_EQ(a->zValue(), 0) << "overlapping, so put back";
  EXPECT_EQ(far->zValue(), 1) << "not overlapping";

  // Leaving puts b back to 0 but does not raise a again.
  sendHover(b, QEvent::GraphicsSceneHoverLeave);
  EXPECT_EQ(b->zValue(), 0);
  EXPECT_FALSE(b->isHovered());
  EXPECT_EQ(left.count(), 1);
}

// The node takes over the widget it is given and wraps it in a proxy, its only child item. The
// QPointers turn null when a widget is deleted, which shows when ownership ends: on replacement
// and on destruction of the node, here without a scene.
TEST(NodeItem, EmbeddedWidgetIsOwnedAndSizesTheNode)
{
  auto node = std::make_unique<BtNodeItem>(1);
  node->setHasInputPort(true);
  node->setStyle(BtNodeStyle{});
  auto* first = new QWidget;
  // The minimum size decides the room: 120 + 8 by 50 + 8 gives 128 x 58.
  first->setMinimumSize(120, 50);
  QPointer<QWidget> firstGuard(first);
  node->setEmbeddedWidget(first);
  ASSERT_EQ(node->embeddedWidget(), first);
  EXPECT_EQ(node->geometry().size(), QSize(128, 58));
  ASSERT_EQ(node->childItems().size(), 1);
  const auto* proxy = static_cast<QGraphicsProxyWidget*>(node->childItems().first());
  EXPECT_EQ(proxy->pos(), node->geometry().widgetPosition());
  // With this flag a node drawn half transparent does not fade its widget along with it.
  EXPECT_TRUE(proxy->flags() & QGraphicsItem::ItemIgnoresParentOpacity);

  node->setEmbeddedWidget(nullptr);
  EXPECT_EQ(node->embeddedWidget(), first) << "a null widget changes nothing";

  auto* second = new QWidget;
  second->setMinimumSize(60, 20);
  // A widget that expands vertically is to fill the node. Without a caption its proxy gets the
  // full node height of 20 + 8 = 28 as its minimum.
  second->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  QPointer<QWidget> secondGuard(second);
  node->setEmbeddedWidget(second);
  EXPECT_TRUE(firstGuard.isNull()) << "replaced widgets are deleted with their proxy";
  EXPECT_EQ(node->geometry().size(), QSize(68, 28));
  const auto* secondProxy = static_cast<QGraphicsProxyWidget*>(node->childItems().first());
  EXPECT_EQ(secondProxy->minimumHeight(), 28);

  node.reset();
  EXPECT_TRUE(secondGuard.isNull());
}

// The window an embedded widget gets is never shown: it carries no copy of the application's icon.
TEST(NodeItem, AnEmbeddedWidgetsHiddenWindowLeavesTheApplicationIconOut)
{
  QPixmap large(256, 256);
  large.fill(Qt::red);
  // The icon belongs to the whole application, so it is kept here and put back at the end.
  const QIcon before = QApplication::windowIcon();
  QApplication::setWindowIcon(QIcon(large));
  BtGraphicsScene scene;
  auto* node = new BtNodeItem(1);
  scene.addItem(node);
  auto* widget = new QWidget;
  node->setEmbeddedWidget(widget);
  // The hidden window must exist, or there would be no icon to look at.
  ASSERT_NE(widget->windowHandle(), nullptr);
  const QList<QSize> sizes = widget->windowHandle()->icon().availableSizes();
  // An empty icon would not do, because a window without an icon of its own reports the
  // application's. The window must therefore carry one, of no more than a single pixel.
  EXPECT_FALSE(sizes.isEmpty());
  for (const QSize size : sizes)
  {
    EXPECT_LE(size.width() * size.height(), 1) << size.width() << "x" << size.height();
  }
  QApplication::setWindowIcon(before);
}

// Counts the repaints that reach a widget later, through the event loop.
class LateRepaints : public QObject
{
public:
  int count = 0;

protected:
  // Only counts. The base class returns false, so the event still reaches the widget and its
  // behaviour is not changed by being watched.
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    count += event->type() == QEvent::UpdateLater || event->type() == QEvent::UpdateRequest ? 1 : 0;
    return QObject::eventFilter(watched, event);
  }
};

// A repaint that an embedded widget leaves for the next turn marks its proxy only then, and costs
// the scene a second pass over all of its items.
TEST(NodeItem, AnEmbeddedWidgetLeavesNoRepaintForTheNextTurn)
{
  BtGraphicsScene scene;
  auto* node = new BtNodeItem(1);
  scene.addItem(node);
  auto* widget = new QWidget;
  auto* layout = new QVBoxLayout(widget);
  layout->addWidget(new QLabel("name"));
  layout->addWidget(new QLineEdit("value"));
  node->setEmbeddedWidget(widget);
  // Installed only after embedding, so repaints done on the spot do not count. What the filter
  // sees is what was still queued when setEmbeddedWidget returned.
  LateRepaints repaints;
  widget->installEventFilter(&repaints);
  // A filter sees only the events of the object it is installed on, so the label and the line edit
  // need it too.
  for (QWidget* child : widget->findChildren<QWidget*>())
  {
    child->installEventFilter(&repaints);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(repaints.count, 0);
  // A hidden widget would have no repaints either, so this rules out passing for that reason.
  EXPECT_TRUE(widget->isVisible());
}

TEST(NodeItem, DeletedInASceneTakesItsWidgetAndLeavesNothingBehind)
{
  BtGraphicsScene scene;
  std::vector<QPointer<QWidget>> widgets;
  std::vector<BtNodeItem*> nodes;
  for (NodeId id : {1, 2, 3})
  {
    auto* node = new BtNodeItem(id);
    auto* widget = new QWidget;
    widgets.emplace_back(widget);
    // Here the widget is embedded before the node joins the scene, so the proxy enters the scene
    // together with its node.
    node->setEmbeddedWidget(widget);
    scene.addItem(node);
    nodes.push_back(node);
  }

  // Deletes node 2 directly while it is in the scene. It has to leave the scene's items and its
  // lookup by id as well, or nodeItem would return a dangling pointer.
  delete nodes[1];
  EXPECT_TRUE(widgets[1].isNull());
  EXPECT_EQ(scene.items().size(), 4) << "two nodes and their proxies";
  EXPECT_EQ(scene.nodeItem(2), nullptr);

  scene.clearScene();
  EXPECT_TRUE(widgets[0].isNull());
  EXPECT_TRUE(widgets[2].isNull());
  EXPECT_TRUE(scene.items().isEmpty());
}

// Nodes list their edges, and edges point to their nodes, without either owning the other.
// Whichever side is deleted first must take itself out of the other one.
TEST(NodeItem, ConnectionListNeverDangles)
{
  BtGraphicsScene scene;
  BtNodeItem* parent = addNode(scene, 1, {0, 0});
  BtNodeItem* child = addNode(scene, 2, {0, 200});
  auto* edge = new BtConnectionItem({1, 2}, parent, child);
  scene.addItem(edge);
  parent->addConnection(edge);
  // Added twice on purpose: the list keeps both entries, so deleting the edge must remove each of
  // them and not just the first.
  parent->addConnection(edge);
  child->addConnection(edge);
  EXPECT_EQ(parent->findConnection(PortType::Out), edge);
  EXPECT_EQ(parent->findConnection(PortType::In), nullptr);
  EXPECT_EQ(child->findConnection(PortType::In), edge);
  EXPECT_EQ(child->findConnection(PortType::None), nullptr);
  EXPECT_EQ(parent->connections().size(), 2) << "duplicates are kept";

  delete edge;
  EXPECT_TRUE(parent->connections().isEmpty());
  EXPECT_EQ(child->findConnection(PortType::In), nullptr);
  // Moving and locking reach the attached edges through the list, so an entry left behind would be
  // used here after its edge was deleted.
  parent->setPos(10, 10);
  parent->setLocked(true);

  auto* second = new BtConnectionItem({1, 2}, parent, child);
  scene.addItem(second);
  parent->addConnection(second);
  parent->removeConnection(second);
  EXPECT_TRUE(parent->connections().isEmpty());
  // The child never had this edge added to its list, yet the edge must still learn that its target
  // is gone.
  delete child;
  EXPECT_EQ(second->targetNode(), nullptr);
  // Must cope with an edge that has lost one of its nodes.
  second->updateEndpoints();
  delete second;
}

TEST(NodeItem, LockPassesToAttachedEdges)
{
  BtGraphicsScene scene;
  BtNodeItem* parent = addNode(scene, 1, {0, 0});
  BtNodeItem* child = addNode(scene, 2, {0, 200});
  auto* edge = new BtConnectionItem({1, 2}, parent, child);
  scene.addItem(edge);
  // Only the parent lists the edge, so the lock can reach it just from there. One locked end is
  // enough to lock the edge and make it unselectable.
  parent->addConnection(edge);
  parent->setLocked(true);
  EXPECT_TRUE(edge->isLocked());
  EXPECT_FALSE(edge->flags() & QGraphicsItem::ItemIsSelectable);
}

TEST(NodeItem, StatusBorderWidensBoundsAndSelectionWinsItsColour)
{
  BtGraphicsScene scene;
  BtNodeItem* node = addNode(scene, 1, {0, 0}, {100, 40});
  // The margin of 11 applies above and below only, as the ports lie there: 40 + 2 x 11 = 62.
  EXPECT_EQ(node->boundingRect(), QRectF(0, -11, 100, 62));
  node->setStatusBorderColor(Qt::green, 6.0);
  // pen 6 x 1.5 / 1 = 9; margin int(9.6 + 9) = 18
  EXPECT_EQ(node->boundingRect(), QRectF(0, -18, 100, 76));
  // (20, 2) lies 2 units inside the top edge, where a border 6 wide reaches and one of normal
  // width does not. It is also far enough from the port dots.
  EXPECT_EQ(pixelAt(*node, {20, 2}), QColor(Qt::green));
  node->setSelected(true);
  EXPECT_EQ(pixelAt(*node, {20, 2}), QColor(255, 165, 0)) << "drawn at the status width";
  node->clearStatusBorder();
  EXPECT_EQ(node->boundingRect(), QRectF(0, -11, 100, 62));
  // The node is still selected, but without the status its border has the normal width again and
  // no longer covers this point.
  EXPECT_NE(pixelAt(*node, {20, 2}), QColor(255, 165, 0));
}

TEST(NodeItem, PaintsFillMarkerAndPortDotsFromItsStyle)
{
  BtGraphicsScene scene;
  BtNodeItem* node = addNode(scene, 1, {0, 0}, {100, 40});
  const QPoint top(20, 3);
  const QPoint bottom(20, 37);
  EXPECT_NE(pixelAt(*node, top), pixelAt(*node, bottom)) << "default fill is a gradient";

  BtNodeStyle flat;
  // The same colour at all four stops makes the fill uniform, so exact colours can be compared at
  // any height.
  flat.GradientColor0 = flat.GradientColor1 = flat.GradientColor2 = flat.GradientColor3 = QColor(10, 20, 30);
  node->setStyle(flat);
  EXPECT_EQ(pixelAt(*node, top), QColor(10, 20, 30));
  EXPECT_EQ(pixelAt(*node, bottom), QColor(10, 20, 30));

  // Port dots of radius 4.8 in the port colour, centred on the ports.
  EXPECT_EQ(pixelAt(*node, {50, -4}), QColor(169, 169, 169));
  EXPECT_EQ(pixelAt(*node, {50, 44}), QColor(169, 169, 169));
  // 6 units from the centre of the port, beyond the dot's radius of 4.8, so the black of the empty
  // image shows.
  EXPECT_EQ(pixelAt(*node, {50, -6}), QColor(Qt::black));

  // The marker for search matches covers the top left corner. The check before switching it on
  // makes sure that the fill does not already have its colour.
  EXPECT_NE(pixelAt(*node, {4, 4}), QColor(128, 128, 0));
  node->setSearchMatched(true);
  EXPECT_EQ(pixelAt(*node, {4, 4}), QColor(128, 128, 0));

  // The dashed outline runs 3 units inside the border, 2 units wide.
  flat.DashedBoundaryColor = Qt::magenta;
  node->setStyle(flat);
  int dashed = 0;
  // Walks down the left stretch of the outline, 28 pixels that stay clear of the corners. Some but
  // not all of them must be coloured, which a solid line or a missing one would fail.
  for (int y = 6; y < 34; ++y)
  {
    dashed += pixelAt(*node, {2, y}) == QColor(Qt::magenta) ? 1 : 0;
  }
  EXPECT_GT(dashed, 0);
  EXPECT_LT(dashed, 28) << "with gaps";
}

TEST(NodeItem, BrokenStyleNumbersFallBack)
{
  BtNodeItem node(1);
  BtNodeStyle style;
  // The bounds divide by the pen width, so a width of 0 must not get through. It becomes 1, and a
  // negative diameter becomes 8.
  style.PenWidth = 0;
  style.ConnectionPointDiameter = -3;
  node.setStyle(style);
  EXPECT_DOUBLE_EQ(node.style().PenWidth, 1.0);
  EXPECT_DOUBLE_EQ(node.style().ConnectionPointDiameter, 8.0);
  node.setStatusBorderColor(Qt::red, 2.0);
  node.geometry().setSize({40, 20});
  // status pen 2 x 1.0, bounds pen 2 x 1.5 / 1.0 = 3; margin int(9.6 + 3) = 12
  EXPECT_EQ(node.boundingRect(), QRectF(0, -12, 40, 44));
  // A negative status width counts as the normal one, so the margin returns to 11 and the height
  // to 20 + 22 = 42.
  node.setStatusBorderColor(Qt::red, -4.0);
  EXPECT_EQ(node.boundingRect(), QRectF(0, -11, 40, 42)) << "a factor of 1 instead";
}

// Enough items around the origin for the scene's index to split the plane into small cells, and
// the index built, as it is on a later turn of the event loop.
void fillSceneIndex(BtGraphicsScene& scene)
{
  // A grid of 20 x 20 positions, 200 units apart, from -2000 to 1800 both ways.
  for (int i = 0; i < 400; ++i)
  {
    const QPointF pos(200.0 * (i % 20) - 2000, 200.0 * (i / 20) - 2000);
    // Leaves the area around the origin free, so the points probed by the tests can only belong to
    // the node under test.
    if (std::abs(pos.x()) > 300 || std::abs(pos.y()) > 500)
    {
      // Ids start at 100 to stay clear of the ids the tests use themselves.
      addNode(scene, static_cast<NodeId>(100 + i), pos);
    }
  }
  // Lets the scene index the items now. Without this turn a later lookup could find the node
  // merely because the index had not been built yet.
  QCoreApplication::processEvents();
}

TEST(NodeItem, StyleChangeThatMovesTheBoundsIsAnnouncedToTheScene)
{
  BtGraphicsScene scene;
  BtNodeItem* node = addNode(scene, 1, {0, 0}, {100, 40});
  fillSceneIndex(scene);
  // The index must follow the wider bounds, or presses on the new margin find nothing.
  const QPointF farBelow(50, 270);
  EXPECT_EQ(scene.nodeAtPosition(farBelow), nullptr);
  BtNodeStyle big;
  // Port extent is 1.2 times the diameter, 240 here, and with the pen the margin becomes 241. The
  // bounds then reach down to y = 40 + 241 = 281 and take in the point at 270.
  big.ConnectionPointDiameter = 200;
  node->setStyle(big);
  EXPECT_EQ(node->boundingRect(), QRectF(0, -241, 100, 522));
  EXPECT_EQ(scene.nodeAtPosition(farBelow), node);
}

// A border of a new colour keeps the bounds; one of a new width moves them, and the index follows.
TEST(NodeItem, StatusBorderOfANewWidthIsAnnouncedToTheScene)
{
  BtGraphicsScene scene;
  BtNodeItem* node = addNode(scene, 1, {0, 0}, {100, 40});
  fillSceneIndex(scene);
  node->setStatusBorderColor(Qt::green, 6.0);
  // Same width as before, so just the colour changes and the margin stays at int(9.6 + 9) = 18.
  node->setStatusBorderColor(Qt::red, 6.0);
  EXPECT_EQ(node->boundingRect(), QRectF(0, -18, 100, 76));
  EXPECT_EQ(node->statusBorderColor(), QColor(Qt::red));

  // The bounds end at y = 58 with the border of width 6 and at 40 + 189 = 229 with that of width
  // 120, so the point at 200 changes sides.
  const QPointF farBelow(50, 200);
  EXPECT_EQ(scene.nodeAtPosition(farBelow), nullptr);
  // pen 120 x 1.5 = 180; margin int(9.6 + 180) = 189
  node->setStatusBorderColor(Qt::red, 120.0);
  EXPECT_EQ(node->boundingRect(), QRectF(0, -189, 100, 418));
  EXPECT_EQ(scene.nodeAtPosition(farBelow), node);
}

// A status that goes idle hides the border but keeps its room, so that the next status of the
// same width neither moves the bounds nor re-indexes the item.
TEST(NodeItem, HiddenStatusBorderKeepsItsBoundsUntilCleared)
{
  BtGraphicsScene scene;
  BtNodeItem* node = addNode(scene, 1, {0, 0}, {100, 40});
  // Taken before any status is set, as the picture that a hidden border must give again.
  const QColor plain = pixelAt(*node, {20, 2});
  node->setStatusBorderColor(Qt::green, 6.0);
  const QRectF withBorder = node->boundingRect();
  node->hideStatusBorder();
  EXPECT_FALSE(node->hasStatusBorder());
  EXPECT_EQ(node->boundingRect(), withBorder);
  EXPECT_EQ(pixelAt(*node, {20, 2}), plain) << "drawn as a node without status";

  // Filled while the border is hidden, so the index is built from the bounds that were kept.
  fillSceneIndex(scene);
  // y = 56 lies between the normal lower bound, 40 + 11 = 51, and the widened one, 40 + 18 = 58.
  // The node is found there only as long as it keeps the room for its border.
  const QPointF inMargin(50, 56);
  ASSERT_EQ(scene.nodeAtPosition(inMargin), node);
  node->setStatusBorderColor(Qt::red, 6.0);
  EXPECT_EQ(node->boundingRect(), withBorder);
  EXPECT_EQ(pixelAt(*node, {20, 2}), QColor(Qt::red));
  // A wider border still moves the bounds.
  node->setStatusBorderColor(Qt::red, 12.0);
  // 12 x 1.5 = 18 for the pen gives a margin of int(9.6 + 18) = 27 and a height of 94, against 76
  // before.
  EXPECT_GT(node->boundingRect().height(), withBorder.height());
  // Clearing, unlike hiding, gives up the room. The index must follow this shrinking too, so the
  // point in the margin finds no node any more.
  node->clearStatusBorder();
  EXPECT_EQ(node->boundingRect(), QRectF(0, -11, 100, 62));
  EXPECT_EQ(scene.nodeAtPosition(inMargin), nullptr);
}
