/*
 * Turns mouse gestures on a tab bar into drags, and drops into requests. Presses and moves on the
 * tab bar are caught by the event filter and posted to the widget itself, where mouseMoveEvent
 * starts a drag carrying the tab's index. While a drag hovers, dragMoveEvent records the zone in
 * the drop flags and updateOverlay tints it; dropEvent then moves the tab within its own bar or
 * emits a signal for the owner. Leaving or dropping clears the flags, which hides the tint.
 */
#include "widgets/split_tab_widget.h"

#include <QDataStream>
#include <QDialog>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIODevice>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTabBar>
#include <QVariant>

namespace
{

bool carriesTabOrTree(const QMimeData* data)
{
  return data->hasFormat(SplitTabWidget::TabIndexMimeType) || data->hasFormat(SplitTabWidget::TreeIdMimeType);
}

// Renders the tab alone and paints it at 40% opacity onto a transparent image, so the drop target
// stays visible under the cursor.
QPixmap tabDragPixmap(QTabBar* bar, int index)
{
  const QRect rect = bar->tabRect(index);
  QPixmap tab(rect.size());
  bar->render(&tab, QPoint(), QRegion(rect));
  QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setOpacity(0.4);
  painter.drawPixmap(0, 0, tab);
  // The painter must let go of the image before the image is converted.
  painter.end();
  return QPixmap::fromImage(image);
}

} // namespace

SplitTabWidget::SplitTabWidget(QWidget* parent)
  : QTabWidget(parent)
{
  setMinimumWidth(280);
  setAcceptDrops(true);
  setTabsClosable(true);
  tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
  tabBar()->installEventFilter(this);

  // The tint is a window of its own, so it can lie above the pages. It is transparent for input,
  // otherwise it would take the drag events meant for the widget below.
  auto* overlay = new QDialog(this, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
  overlay->setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QGridLayout(overlay);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* tint = new QWidget(overlay);
  tint->setStyleSheet("background-color: rgba(66, 133, 244, 80);");
  tint->setAutoFillBackground(true);
  layout->addWidget(tint);
  _translucent_overlay = overlay;
  // No drop flag is set yet, so this hides the overlay.
  updateOverlay();
}

QByteArray SplitTabWidget::encodeTreeId(const TreeID& treeId)
{
  QByteArray data;
  QDataStream stream(&data, QIODevice::WriteOnly);
  // decodeTreeId reads the two values in this order and as variants, so both methods must change
  // together. Data that cannot be read there ends as empty strings.
  stream << QVariant(treeId.filePath) << QVariant(treeId.treeName);
  return data;
}

TreeID SplitTabWidget::decodeTreeId(const QByteArray& data)
{
  QDataStream stream(data);
  QVariant filePath;
  QVariant treeName;
  stream >> filePath >> treeName;
  return TreeID{filePath.toString(), treeName.toString()};
}

int SplitTabWidget::decodeTabIndex(const QByteArray& data)
{
  bool ok = false;
  const int index = data.toInt(&ok);
  return ok ? index : 0;
}

void SplitTabWidget::setMove_internal_tabs_ondemand(bool enabled)
{
  // The signal is sent on a real change alone, so a listener that sets the same value again causes
  // no loop.
  if (_move_internal_tabs_ondemand == enabled)
  {
    return;
  }
  _move_internal_tabs_ondemand = enabled;
  emit move_internal_tabs_ondemandChanged();
}

void SplitTabWidget::setAcceptSplit(bool accept)
{
  if (_accept_split == accept)
  {
    return;
  }
  _accept_split = accept;
  emit acceptSplitChanged();
}

DropZone SplitTabWidget::dropZone() const
{
  if (dropR)
  {
    return DropZone::Right;
  }
  if (dropL)
  {
    return DropZone::Left;
  }
  if (dropT)
  {
    // A tab drag beyond the last tab leaves indexT at -1, which means appending.
    return indexT >= 0 ? DropZone::Tab : DropZone::PastLastTab;
  }
  return DropZone::None;
}

bool SplitTabWidget::eventFilter(QObject* watched, QEvent* event)
{
  if (watched != tabBar())
  {
    return QTabWidget::eventFilter(watched, event);
  }
  if (event->type() == QEvent::MouseButtonRelease)
  {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::MiddleButton)
    {
      const int index = tabBar()->tabAt(mouse->position().toPoint());
      if (index >= 0)
      {
        // A middle click on a tab asks for its closing and is consumed here; beside the tabs it
        // passes on.
        emit tabCloseRequested(index);
        return true;
      }
    }
  }
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)
  {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->buttons() == Qt::LeftButton)
    {
      // Posting lets the tab bar finish with the event before a drag starts its own event loop.
      // The posted press also reaches the filter that SplitWidget installs on this widget, which
      // makes it the main one. The event queue owns the clone.
      QCoreApplication::postEvent(this, mouse->clone());
    }
  }
  return false;
}

void SplitTabWidget::mouseMoveEvent(QMouseEvent* event)
{
  // Moves posted while a drag runs, or left over after it ended, must not start another one.
  if (_dragging || !(event->buttons() & Qt::LeftButton))
  {
    return;
  }
  // The clone keeps the tab bar's coordinates, so no mapping is needed before tabAt.
  const QPoint pos = event->position().toPoint();
  const int index = tabBar()->tabAt(pos);
  if (index < 0)
  {
    return;
  }
  auto* mime = new QMimeData;
  mime->setData(TabIndexMimeType, QByteArray::number(index));
  auto* drag = new QDrag(tabBar());
  drag->setMimeData(mime);
  drag->setPixmap(tabDragPixmap(tabBar(), index));
  // The picture stays under the cursor where it was grabbed: a tab starting at x = 120 and grabbed
  // at 150 gets a hot spot at x = 30.
  drag->setHotSpot(pos - tabBar()->tabRect(index).topLeft());
  _dragging = true;
  // This call returns when the drag has ended, so the flag around it covers the whole drag.
  drag->exec(Qt::MoveAction);
  _dragging = false;
}

QObject* SplitTabWidget::dragSource(const QDropEvent* event) const
{
  return event->source();
}

SplitTabWidget* SplitTabWidget::sourceTabWidget(const QDropEvent* event) const
{
  auto* source = qobject_cast<QTabBar*>(dragSource(event));
  auto* owner = source != nullptr ? qobject_cast<SplitTabWidget*>(source->parent()) : nullptr;
  // A tab bar merely placed inside a tab widget is refused, because the index in the data refers
  // to the widget's own bar.
  return owner != nullptr && owner->tabBar() == source ? owner : nullptr;
}

void SplitTabWidget::dragEnterEvent(QDragEnterEvent* event)
{
  if (dragSource(event) != nullptr && carriesTabOrTree(event->mimeData()))
  {
    event->acceptProposedAction();
  }
}

void SplitTabWidget::dragMoveEvent(QDragMoveEvent* event)
{
  SplitTabWidget* source = sourceTabWidget(event);
  if (source == nullptr || !event->mimeData()->hasFormat(TabIndexMimeType))
  {
    return;
  }
  event->setDropAction(Qt::MoveAction);
  event->accept();
  clearDropFlags();

  const QPoint pos = event->position().toPoint();
  // A lone tab over its own widget gets no zone, since neither a split nor a move would change
  // anything.
  if (!(source == this && count() == 1))
  {
    // Below the tab bar the widget is split into halves: at width 600, x = 300 is left and x = 301
    // is right.
    if (_accept_split && pos.y() > tabBar()->height())
    {
      (pos.x() > width() / 2 ? dropR : dropL) = true;
    }
    else
    {
      const int hovered = tabBar()->tabAt(tabBar()->mapFrom(this, pos));
      const int dragged = decodeTabIndex(event->mimeData()->data(TabIndexMimeType));
      if (source == this && hovered >= 0 && _move_internal_tabs_ondemand)
      {
        // The tab moves while it is dragged, so the data must follow. After tab 0 moves to
        // position 2 the data says 2, and the next move or the drop picks up the same tab.
        tabBar()->moveTab(dragged, hovered);
        const_cast<QMimeData*>(event->mimeData())->setData(TabIndexMimeType, QByteArray::number(hovered));
      }
      else
      {
        dropT = true;
        indexT = hovered;
      }
    }
  }
  updateOverlay();
}

void SplitTabWidget::dragLeaveEvent(QDragLeaveEvent* /*event*/)
{
  clearDropFlags();
  updateOverlay();
}

void SplitTabWidget::dropEvent(QDropEvent* event)
{
  const QMimeData* data = event->mimeData();
  // A tree is shown wherever it lands, so the zones play no part. One dragged in from another
  // process is ignored.
  if (data->hasFormat(TreeIdMimeType))
  {
    if (dragSource(event) != nullptr)
    {
      event->acceptProposedAction();
      emit treeShowRequested(this, decodeTreeId(data->data(TreeIdMimeType)));
    }
    return;
  }
  if (!data->hasFormat(TabIndexMimeType))
  {
    return;
  }
  SplitTabWidget* source = sourceTabWidget(event);
  if (source == nullptr)
  {
    return;
  }
  event->setDropAction(Qt::MoveAction);
  event->accept();
  const int index = decodeTabIndex(data->data(TabIndexMimeType));
  if (_accept_split && dropR)
  {
    // SplitWidget reads 1 as a new tab widget on the right and -1 as one on the left.
    emit splitRequested(1, index);
  }
  else if (_accept_split && dropL)
  {
    emit splitRequested(-1, index);
  }
  else
  {
    // The target is taken from the drop position. Past the last tab it is -1: within the same bar
    // that becomes the last index, 3 of 4 tabs, while another widget receives -1 and appends.
    const int target = tabBar()->tabAt(tabBar()->mapFrom(this, event->position().toPoint()));
    if (source == this)
    {
      tabBar()->moveTab(index, target < 0 ? count() - 1 : target);
    }
    else
    {
      emit moveTabRequested(source, index, target);
    }
  }
  clearDropFlags();
  updateOverlay();
}

// Qt calls this also when a page leaves by being inserted into another tab widget, so dragging out
// the last tab asks for a merge too.
void SplitTabWidget::tabRemoved(int /*index*/)
{
  if (count() == 0)
  {
    emit mergeRequested();
  }
}

void SplitTabWidget::clearDropFlags()
{
  dropR = false;
  dropL = false;
  dropT = false;
  indexT = -1;
}

void SplitTabWidget::updateOverlay()
{
  const DropZone zone = dropZone();
  if (zone == DropZone::None)
  {
    _translucent_overlay->hide();
    return;
  }
  // tabRect is relative to the tab bar, so the bar's own position is added to get coordinates of
  // this widget.
  const QRect tabRect = zone == DropZone::Tab ? tabBar()->tabRect(indexT).translated(tabBar()->pos()) : QRect();
  const QRect rect = dropZoneRect(zone, size(), tabBar()->size(), tabRect);
  // The overlay is a top-level window and needs screen coordinates.
  _translucent_overlay->setGeometry(rect.translated(mapToGlobal(QPoint(0, 0))));
  _translucent_overlay->showNormal();
  _translucent_overlay->repaint();
}
