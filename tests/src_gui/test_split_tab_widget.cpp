/*
 * Checks the drag and drop, tab closing, merging and property signals of SplitTabWidget, along
 * with the geometry of its drop zones. Drags are played by building Qt events by hand and passing
 * them to the widget's handlers: a move picks the zone, a drop acts on it, and signal spies record
 * what the widget asks for. The fixture holds two tab widgets, so a drag can come from the same
 * widget, the other one, or elsewhere. The mime data is either a tab index or an encoded tree id.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTabBar>

#include <memory>

#include "widgets/drop_zone.h"
#include "widgets/split_tab_widget.h"

namespace
{

// Tab widget whose drags appear to come from `source`; a null source stands for a drag that
// another process started. The drag handlers are called directly: the application does not
// deliver synthesised drops.
class ProbeTabWidget : public SplitTabWidget
{
public:
  using SplitTabWidget::dragEnterEvent;
  using SplitTabWidget::dragLeaveEvent;
  using SplitTabWidget::dragMoveEvent;
  using SplitTabWidget::dropEvent;

  // Not owned. Tests change it between calls to switch the origin of the next drag.
  QObject* source = nullptr;

protected:
  // A hand-built event has no running drag behind it, so the origin has to come from the field.
  QObject* dragSource(const QDropEvent*) const override { return source; }
};

// The index is decimal text counted from zero, so "1" names the second tab. Drag events keep only
// a raw pointer to the data, so the caller must hold the result until the handlers have returned.
std::unique_ptr<QMimeData> tabData(QByteArray index)
{
  auto data = std::make_unique<QMimeData>();
  data->setData(SplitTabWidget::TabIndexMimeType, index);
  return data;
}

std::unique_ptr<QMimeData> treeData(const TreeID& id)
{
  auto data = std::make_unique<QMimeData>();
  data->setData(SplitTabWidget::TreeIdMimeType, SplitTabWidget::encodeTreeId(id));
  return data;
}

bool sendEnter(ProbeTabWidget* widget, const QMimeData* data, QPoint pos)
{
  QDragEnterEvent enter(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  // Clears the accepted flag first, so a true result can only come from the handler.
  enter.ignore();
  widget->dragEnterEvent(&enter);
  return enter.isAccepted();
}

void sendMove(ProbeTabWidget* widget, const QMimeData* data, QPoint pos)
{
  QDragMoveEvent move(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  widget->dragMoveEvent(&move);
}

void sendDrop(ProbeTabWidget* widget, const QMimeData* data, QPoint pos)
{
  QDropEvent drop(QPointF(pos), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  widget->dropEvent(&drop);
}

class SplitTabWidgetTest : public ::testing::Test
{
protected:
  // The fixed size of 600 by 400 makes x = 450 fall in the right half and x = 100 in the left
  // half. The widgets are shown because the overlay's visibility is tested and tab positions are
  // read. By default a drag on the left widget comes from its own tab bar.
  void SetUp() override
  {
    for (auto* w : {&left, &right})
    {
      w->resize(600, 400);
      w->addTab(new QLabel("a"), "first");
      w->addTab(new QLabel("b"), "second");
      w->show();
    }
    left.source = left.tabBar();
  }

  QPoint belowBar(int x) const { return QPoint(x, left.tabBar()->height() + 50); }
  // tabRect is in tab bar coordinates while the handlers take widget coordinates, hence the
  // mapping.
  QPoint onTab(const SplitTabWidget& w, int index) const
  {
    return w.tabBar()->mapTo(&w, w.tabBar()->tabRect(index).center());
  }
  // A point 20 pixels right of the last tab, at the height of its centre, so it is level with the
  // tabs but on none of them.
  QPoint pastLastTab(const SplitTabWidget& w) const
  {
    const QRect last = w.tabBar()->tabRect(w.count() - 1);
    return w.tabBar()->mapTo(&w, QPoint(last.right() + 20, last.center().y()));
  }

  ProbeTabWidget left;
  ProbeTabWidget right;
};

} // namespace

TEST(DropZoneRect, RectanglesOfEveryZone)
{
  const QSize widget(601, 400);
  const QSize bar(200, 30);
  struct Case
  {
    DropZone zone;
    QRect tab;
    QRect expected;
  };
  // The halves leave a one pixel border and start below the bar: with a width of 601 the left one
  // ends at x = 299 and the right one starts at 301. A tab's rectangle grows by 5 on each side, so
  // corners (10, 0) and (89, 29) become (5, -5) and (94, 34). Past the last tab, the zone starts 5
  // pixels before the bar's right edge, 199 - 5 = 194.
  const Case cases[] = {
    {DropZone::Right, {}, QRect(QPoint(301, 31), QPoint(599, 398))},
    {DropZone::Left, {}, QRect(QPoint(1, 31), QPoint(299, 398))},
    {DropZone::Tab, QRect(10, 0, 80, 30), QRect(QPoint(5, -5), QPoint(94, 34))},
    {DropZone::PastLastTab, {}, QRect(QPoint(194, 0), QPoint(600, 34))},
    {DropZone::None, {}, QRect()},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(dropZoneRect(c.zone, widget, bar, c.tab), c.expected) << static_cast<int>(c.zone);
  }
}

TEST(SplitTabWidgetFormats, TabIndexAndTreeIdDecoding)
{
  EXPECT_EQ(SplitTabWidget::decodeTabIndex("12"), 12);
  // Text that is no number, a number too large for an int and empty text all decode to 0, which is
  // also a valid index.
  EXPECT_EQ(SplitTabWidget::decodeTabIndex("x"), 0);
  EXPECT_EQ(SplitTabWidget::decodeTabIndex("99999999999"), 0);
  EXPECT_EQ(SplitTabWidget::decodeTabIndex(""), 0);

  const TreeID id{"/tmp/some file.xml", "MainTree"};
  EXPECT_EQ(SplitTabWidget::decodeTreeId(SplitTabWidget::encodeTreeId(id)), id);
  EXPECT_EQ(SplitTabWidget::decodeTreeId(QByteArray()), TreeID{});
}

TEST_F(SplitTabWidgetTest, DragMoveChoosesTheZoneUnderTheCursor)
{
  const auto data = tabData("1");
  const QDialog* overlay = left.findChild<QDialog*>();
  ASSERT_NE(overlay, nullptr);
  EXPECT_FALSE(overlay->isVisible());

  ASSERT_TRUE(sendEnter(&left, data.get(), belowBar(450)));
  sendMove(&left, data.get(), belowBar(450));
  EXPECT_EQ(left.dropZone(), DropZone::Right);
  EXPECT_TRUE(overlay->isVisible());
  // The overlay is a dialog and so placed in screen coordinates, while dropZoneRect works in
  // widget coordinates; the expected rectangle is shifted by the widget's screen origin.
  EXPECT_EQ(overlay->geometry(), dropZoneRect(DropZone::Right, left.size(), left.tabBar()->size())
                                   .translated(left.mapToGlobal(QPoint(0, 0))));

  sendMove(&left, data.get(), belowBar(100));
  EXPECT_EQ(left.dropZone(), DropZone::Left);
  sendMove(&left, data.get(), onTab(left, 0));
  EXPECT_EQ(left.dropZone(), DropZone::Tab);
  sendMove(&left, data.get(), pastLastTab(left));
  EXPECT_EQ(left.dropZone(), DropZone::PastLastTab);

  // No split zones while the area is split: the canvas area counts as past the last tab.
  left.setAcceptSplit(false);
  sendMove(&left, data.get(), belowBar(450));
  EXPECT_EQ(left.dropZone(), DropZone::PastLastTab);

  QDragLeaveEvent leave;
  left.dragLeaveEvent(&leave);
  EXPECT_EQ(left.dropZone(), DropZone::None);
  EXPECT_FALSE(overlay->isVisible());
}

TEST_F(SplitTabWidgetTest, TheOnlyTabCannotSplitItsOwnTabWidget)
{
  // Deleting a page also takes its tab out of the widget, which leaves a single tab at index 0.
  delete left.widget(1);
  ASSERT_EQ(left.count(), 1);
  QSignalSpy split(&left, &SplitTabWidget::splitRequested);
  const auto data = tabData("0");
  sendMove(&left, data.get(), belowBar(450));
  // The same position gives the Right zone when the widget has two tabs. Here a split would leave
  // the original side empty, so neither the move nor the drop may lead to one.
  EXPECT_EQ(left.dropZone(), DropZone::None);
  sendDrop(&left, data.get(), belowBar(450));
  EXPECT_EQ(split.count(), 0);
  EXPECT_EQ(left.count(), 1);
}

TEST_F(SplitTabWidgetTest, DropsOnSplitZonesAskForASplit)
{
  QSignalSpy split(&left, &SplitTabWidget::splitRequested);
  const auto data = tabData("1");
  // The first signal argument is the side, 1 for right and -1 for left; the second is the dragged
  // tab's index. takeFirst empties the spy, so each round expects a count of 1 again.
  for (const auto& [x, mode] : {std::pair{450, 1}, std::pair{100, -1}})
  {
    sendMove(&left, data.get(), belowBar(x));
    sendDrop(&left, data.get(), belowBar(x));
    ASSERT_EQ(split.count(), 1);
    EXPECT_EQ(split.takeFirst(), (QVariantList{mode, 1}));
    // A drop must also reset the zone, or the next drag would begin with an old one.
    EXPECT_EQ(left.dropZone(), DropZone::None);
  }
}

TEST_F(SplitTabWidgetTest, TabDropsMoveTabsWithinAndAcrossTabWidgets)
{
  // Beyond the last tab of its own tab widget: the tab becomes the last one.
  auto data = tabData("0");
  sendMove(&left, data.get(), pastLastTab(left));
  sendDrop(&left, data.get(), pastLastTab(left));
  EXPECT_EQ(left.tabText(1), "first");

  // From the other tab widget while split: a move request to the end.
  left.setAcceptSplit(false);
  left.source = right.tabBar();
  QSignalSpy moves(&left, &SplitTabWidget::moveTabRequested);
  data = tabData("1");
  sendMove(&left, data.get(), belowBar(300));
  sendDrop(&left, data.get(), belowBar(300));
  ASSERT_EQ(moves.count(), 1);
  // The arguments are the widget the tab comes from, its index there, and the target index, where
  // -1 means the end. The left widget only sends the request here.
  EXPECT_EQ(moves.first().at(0).value<SplitTabWidget*>(), &right);
  EXPECT_EQ(moves.first().at(1).toInt(), 1);
  EXPECT_EQ(moves.first().at(2).toInt(), -1);
}

TEST_F(SplitTabWidgetTest, TabDropsFromOutsideTheTabWidgetsAreIgnored)
{
  QLabel stranger;
  QSignalSpy moves(&left, &SplitTabWidget::moveTabRequested);
  QSignalSpy split(&left, &SplitTabWidget::splitRequested);
  const auto data = tabData("0");
  // The mime data is well formed in both rounds, so only the source can cause the refusal: first a
  // widget that is not a tab bar, then no source at all.
  for (QObject* source : {static_cast<QObject*>(&stranger), static_cast<QObject*>(nullptr)})
  {
    left.source = source;
    sendMove(&left, data.get(), belowBar(450));
    EXPECT_EQ(left.dropZone(), DropZone::None);
    sendDrop(&left, data.get(), onTab(left, 1));
  }
  EXPECT_EQ(moves.count(), 0);
  EXPECT_EQ(split.count(), 0);
  EXPECT_EQ(left.tabText(0), "first");
}

TEST_F(SplitTabWidgetTest, TreeDropsAskToShowTheTreeOnlyFromThisProcess)
{
  QSignalSpy shown(&left, &SplitTabWidget::treeShowRequested);
  const TreeID id{"/data/trees.xml", "Patrol"};
  const auto data = treeData(id);
  // Any object of this process will do as the source of a tree drag, it need not be a tab bar. The
  // label belongs to the left widget, which deletes it.
  left.source = new QLabel(&left);

  ASSERT_TRUE(sendEnter(&left, data.get(), belowBar(450)));
  sendMove(&left, data.get(), belowBar(450));
  // A tree drag is accepted without choosing a zone, so its drop has to work while the zone is
  // None.
  EXPECT_EQ(left.dropZone(), DropZone::None);
  sendDrop(&left, data.get(), belowBar(450));
  ASSERT_EQ(shown.count(), 1);
  EXPECT_EQ(shown.first().at(0).value<SplitTabWidget*>(), &left);
  EXPECT_EQ(shown.first().at(1).value<TreeID>(), id);

  left.source = nullptr;
  EXPECT_FALSE(sendEnter(&left, data.get(), belowBar(450)));
  // The drop is sent although the enter was refused, to show that dropEvent checks the source
  // itself.
  sendDrop(&left, data.get(), belowBar(450));
  EXPECT_EQ(shown.count(), 1);

  QMimeData text;
  text.setText("hello");
  left.source = left.tabBar();
  // The source is the widget's own tab bar, so the refusal rests on the data having neither of the
  // two formats.
  EXPECT_FALSE(sendEnter(&left, &text, belowBar(450)));
}

TEST_F(SplitTabWidgetTest, MiddleClickOnATabAsksToCloseIt)
{
  QSignalSpy close(&left, &SplitTabWidget::tabCloseRequested);
  const auto release = [&](QPoint pos) {
    QMouseEvent event(QEvent::MouseButtonRelease, pos, left.tabBar()->mapToGlobal(pos), Qt::MiddleButton,
                      Qt::NoButton, Qt::NoModifier);
    // Going through the application lets event filters on the tab bar see the release as well.
    QApplication::sendEvent(left.tabBar(), &event);
  };
  release(left.tabBar()->tabRect(1).center());
  ASSERT_EQ(close.count(), 1);
  EXPECT_EQ(close.first().at(0).toInt(), 1);

  const QRect last = left.tabBar()->tabRect(1);
  // 30 pixels beyond the last tab the click hits no tab, so the count stays at 1.
  release(QPoint(last.right() + 30, last.center().y()));
  EXPECT_EQ(close.count(), 1);
}

TEST_F(SplitTabWidgetTest, LosingTheLastTabAsksForAMergeOnce)
{
  QSignalSpy merge(&left, &SplitTabWidget::mergeRequested);
  // One of two tabs remains after this, so no merge is due until the second removal.
  left.removeTab(0);
  EXPECT_EQ(merge.count(), 0);
  left.removeTab(0);
  EXPECT_EQ(merge.count(), 1);
}

TEST_F(SplitTabWidgetTest, PropertiesNotifyOnlyOnChange)
{
  QSignalSpy accept(&left, &SplitTabWidget::acceptSplitChanged);
  QSignalSpy internal(&left, &SplitTabWidget::move_internal_tabs_ondemandChanged);
  // Both calls set the value the property already has, true for accept_split and false for the
  // other, so neither signal may be sent.
  left.setAcceptSplit(true);
  left.setProperty("move_internal_tabs_ondemand", false);
  EXPECT_EQ(accept.count() + internal.count(), 0);
  left.setProperty("accept_split", false);
  left.setMove_internal_tabs_ondemand(true);
  EXPECT_EQ(accept.count(), 1);
  EXPECT_EQ(internal.count(), 1);

  // On demand, hovering a tab moves the dragged one there and rewrites the drag data.
  const auto data = tabData("0");
  sendMove(&left, data.get(), onTab(left, 1));
  EXPECT_EQ(left.tabText(1), "first");
  // The dragged tab now sits at index 1. Without the new index in the data, later moves of the
  // same drag would pick up the wrong tab.
  EXPECT_EQ(data->data(SplitTabWidget::TabIndexMimeType), "1");
}
