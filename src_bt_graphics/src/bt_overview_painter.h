#pragma once

#include <QColor>
#include <QLineF>
#include <QPainterPath>
#include <QPen>
#include <QRect>
#include <QTransform>

#include <utility>
#include <vector>

class QPainter;

namespace BtGraphics
{

class BtConnectionItem;
class BtNodeItem;

// Draws nodes and edges as they look below the readable scale, gathered by colour: a whole tree
// then takes a few calls to the painter instead of several for each item.
class BtOverviewPainter
{
public:
  // Whether a painter with this transform draws items below the readable scale.
  [[nodiscard]] static bool applies(const QTransform& toDevice);

  // toDevice maps the painter's coordinates to device pixels; each item is added with the
  // transform that places it in the painter's coordinates. Items wholly outside a clip, in device
  // pixels, are left out.
  explicit BtOverviewPainter(const QTransform& toDevice, const QRect& clip = {});

  void add(const BtNodeItem& node, const QTransform& itemToPainter);
  void add(const BtConnectionItem& connection, const QTransform& itemToPainter);

  // Draws one item on its own, in its own coordinates, if the painter shows it below the readable
  // scale; returns whether it did.
  template <typename Item>
  static bool paintsAlone(QPainter* painter, const Item& item);

  // Edges below nodes, in the painter's transform; leaves the painter as it found it.
  void paint(QPainter* painter) const;

private:
  struct Stroke
  {
    QPen pen;
    std::vector<QLineF> lines;
    QPainterPath curves;
  };
  struct Fill
  {
    QColor color;
    std::vector<QRect> rects;
  };
  struct Marked
  {
    const BtNodeItem* node;
    QTransform itemToPainter;
  };

  [[nodiscard]] bool clipped(const QRectF& deviceRect) const;
  static Stroke& strokeOf(std::vector<Stroke>& strokes, const QPen& pen);
  static void fill(std::vector<Fill>& fills, const QColor& color, const QRect& rect);

  QTransform _toDevice;
  QRect _clip;
  // Halos go below every line, as each edge draws its halo below itself.
  std::vector<Stroke> _halos;
  std::vector<Stroke> _lines;
  // Borders go below every body, as each node draws its body over its border.
  std::vector<Fill> _borders;
  std::vector<Fill> _bodies;
  std::vector<Marked> _searchMarked;
};

} // namespace BtGraphics
