#include "bt_overview_painter.h"

#include "bt_graphics/bt_connection_item.h"
#include "bt_graphics/bt_node_item.h"
#include "bt_graphics/bt_types.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>

namespace BtGraphics
{

namespace
{

constexpr int ClipMargin = 4;

} // namespace

bool BtOverviewPainter::applies(const QTransform& toDevice)
{
  return QStyleOptionGraphicsItem::levelOfDetailFromTransform(toDevice) < MinimumDetailScale;
}

BtOverviewPainter::BtOverviewPainter(const QTransform& toDevice, const QRect& clip)
  : _toDevice(toDevice)
  // Room for the widest pen drawn at such scales.
  , _clip(clip.isNull() ? clip : clip.adjusted(-ClipMargin, -ClipMargin, ClipMargin, ClipMargin))
{
}

bool BtOverviewPainter::clipped(const QRectF& deviceRect) const
{
  if (_clip.isNull())
  {
    return false;
  }
  // Compared edge by edge: a straight edge along an axis has no area, which QRectF::intersects
  // takes for no overlap.
  const QRectF clip(_clip);
  return deviceRect.right() < clip.left() || deviceRect.left() > clip.right() || deviceRect.bottom() < clip.top() ||
         deviceRect.top() > clip.bottom();
}

void BtOverviewPainter::add(const BtNodeItem& node, const QTransform& itemToPainter)
{
  // A box a few pixels across: whole pixels in the border colour around the body colour look like
  // the bordered box and cost a fraction of its stroke. A box smaller than a pixel still shows as
  // one.
  const QTransform itemToDevice = itemToPainter * _toDevice;
  QRect box = itemToDevice.mapRect(QRectF(QPointF(0, 0), node.geometry().size())).toRect();
  box.setSize(box.size().expandedTo(QSize(1, 1)));
  if (clipped(box))
  {
    return;
  }
  fill(_borders, node.borderColor(), box);
  if (box.width() > 2 && box.height() > 2)
  {
    fill(_bodies, node.style().GradientColor1, box.adjusted(1, 1, -1, -1));
  }
  if (node.isSearchMatched())
  {
    _searchMarked.push_back({&node, itemToPainter});
  }
}

void BtOverviewPainter::add(const BtConnectionItem& connection, const QTransform& itemToPainter)
{
  // An edge within a pixel is drawn by the boxes at its ends; one a few pixels long looks the same
  // straight, which costs a fraction of the curve. End dots are too small to see.
  const QRectF extent = (itemToPainter * _toDevice).mapRect(connection.overviewBoundingRect());
  if ((extent.width() < 1 && extent.height() < 1) || clipped(extent))
  {
    return;
  }
  const bool straight = extent.width() + extent.height() < BtConnectionItem::StraightOverviewPixels;
  const auto add = [&](std::vector<Stroke>& strokes, const QPen& pen) {
    Stroke& stroke = strokeOf(strokes, pen);
    if (straight)
    {
      stroke.lines.emplace_back(itemToPainter.map(connection.outPoint()), itemToPainter.map(connection.inPoint()));
    }
    else
    {
      stroke.curves.addPath(itemToPainter.map(connection.overviewPath()));
    }
  };
  if (const std::optional<QPen> halo = connection.haloPen())
  {
    add(_halos, *halo);
  }
  add(_lines, connection.linePen());
}

template <typename Item>
bool BtOverviewPainter::paintsAlone(QPainter* painter, const Item& item)
{
  if (!applies(painter->worldTransform()))
  {
    return false;
  }
  BtOverviewPainter overview(painter->worldTransform());
  overview.add(item, QTransform());
  overview.paint(painter);
  return true;
}

template bool BtOverviewPainter::paintsAlone(QPainter* painter, const BtNodeItem& item);
template bool BtOverviewPainter::paintsAlone(QPainter* painter, const BtConnectionItem& item);

void BtOverviewPainter::paint(QPainter* painter) const
{
  painter->save();
  // Lines and boxes a few pixels across need no smoothing.
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setWorldTransform(_toDevice);
  painter->setBrush(Qt::NoBrush);
  for (const std::vector<Stroke>* strokes : {&_halos, &_lines})
  {
    for (const Stroke& stroke : *strokes)
    {
      painter->setPen(stroke.pen);
      painter->drawLines(stroke.lines.data(), static_cast<int>(stroke.lines.size()));
      if (!stroke.curves.isEmpty())
      {
        painter->drawPath(stroke.curves);
      }
    }
  }
  painter->setWorldTransform(QTransform());
  painter->setPen(Qt::NoPen);
  for (const std::vector<Fill>* fills : {&_borders, &_bodies})
  {
    for (const Fill& fill : *fills)
    {
      painter->setBrush(fill.color);
      painter->drawRects(fill.rects.data(), static_cast<int>(fill.rects.size()));
    }
  }
  for (const Marked& marked : _searchMarked)
  {
    painter->setWorldTransform(marked.itemToPainter * _toDevice);
    marked.node->paintSearchMarker(painter);
  }
  painter->restore();
}

BtOverviewPainter::Stroke& BtOverviewPainter::strokeOf(std::vector<Stroke>& strokes, const QPen& pen)
{
  const auto found = std::ranges::find_if(strokes, [&pen](const Stroke& stroke) { return stroke.pen == pen; });
  if (found != strokes.end())
  {
    return *found;
  }
  return strokes.emplace_back(Stroke{pen, {}, {}});
}

void BtOverviewPainter::fill(std::vector<Fill>& fills, const QColor& color, const QRect& rect)
{
  const auto found = std::ranges::find_if(fills, [&color](const Fill& fill) { return fill.color == color; });
  if (found != fills.end())
  {
    found->rects.push_back(rect);
    return;
  }
  fills.push_back({color, {rect}});
}

} // namespace BtGraphics
