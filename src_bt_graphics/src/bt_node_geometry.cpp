/*
 * Works out a node's size and where its ports, port texts, caption and embedded content go, in the
 * node's own coordinates with the origin at its top left corner. Both recompute() overloads store
 * the inputs and derive the size from them; the position queries then read that stored state, so
 * they are right only after a recompute() that followed the last change. BtNodeItem calls it when
 * its geometry changes, and paints and hit-tests from the answers.
 */
#include "bt_graphics/bt_node_geometry.h"

#include "bt_graphics/bt_node_style.h"

#include <QGuiApplication>
#include <QLineF>
#include <QSizePolicy>

#include <algorithm>

namespace BtGraphics
{

namespace
{

// The caption is measured in bold because BtNodeItem::paintFull draws it in bold; plain metrics
// would give too narrow a box.
QFont boldFont()
{
  QFont font = QGuiApplication::font();
  font.setWeight(QFont::Bold);
  return font;
}

bool growsVertically(const QWidget& widget)
{
  return (widget.sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag) != 0;
}

} // namespace

BtNodeGeometry::BtNodeGeometry(PortLayout layout)
  : _layout(layout)
  , _fontMetrics(QGuiApplication::font())
  , _boldFontMetrics(boldFont())
{
  _portSize = static_cast<unsigned>(_fontMetrics.height());
}

QSize BtNodeGeometry::computeSize(PortLayout layout, bool anyPort, QSize caption, QSize widget,
                                  unsigned portSize, unsigned portSpacing)
{
  // With spacing 10, port size 20, a 60x14 caption and no content, a horizontal node with a port
  // is max(80, 40) = 80 wide and 14 + 20 + max(0, 30) = 64 high; a vertical one is 80 by 44.
  const unsigned s = portSpacing;
  // Clamped before the cast: a negative size would wrap to a huge unsigned number.
  const auto cw = static_cast<unsigned>(std::max(caption.width(), 0));
  const auto ch = static_cast<unsigned>(std::max(caption.height(), 0));
  const auto w = static_cast<unsigned>(std::max(widget.width(), 0));
  const auto h = static_cast<unsigned>(std::max(widget.height(), 0));
  unsigned width = 0;
  unsigned height = 0;
  if (layout == PortLayout::Horizontal)
  {
    const unsigned portRow = anyPort ? portSize + s : 0;
    width = std::max(cw + 2 * s, 4 * s + w);
    height = ch + 2 * s + std::max(h, portRow);
  }
  else
  {
    width = std::max(cw, w) + 2 * s;
    height = ch + 2 * s + std::max(h, s);
  }
  return {static_cast<int>(width), static_cast<int>(height)};
}

void BtNodeGeometry::recompute(bool hasInput, bool hasOutput, const QString& caption, QWidget* widget)
{
  recompute(hasInput, hasOutput, caption, widget ? widget->size() : QSize(0, 0));
  // Set last, since the call above resets the pointer to null.
  _embeddedWidget = widget;
}

void BtNodeGeometry::recompute(bool hasInput, bool hasOutput, const QString& caption, QSize content)
{
  _hasInput = hasInput;
  _hasOutput = hasOutput;
  _caption = caption;
  _embeddedWidget = nullptr;
  _content = content;
  // Reads _caption, so the new caption must be stored by now.
  const QRectF caption_rect = captionRect();
  const QSize captionSize(static_cast<int>(caption_rect.width()), static_cast<int>(caption_rect.height()));
  _size = computeSize(_layout, hasInput || hasOutput, captionSize, content, _portSize, _portSpacing);
}

QPointF BtNodeGeometry::portPosition(PortType port) const
{
  const double w = _size.width();
  const double h = _size.height();
  switch (port)
  {
  case PortType::In:
    return _layout == PortLayout::Horizontal ? QPointF(0, h / 2) : QPointF(w / 2, 0);
  case PortType::Out:
    return _layout == PortLayout::Horizontal ? QPointF(w, h / 2) : QPointF(w / 2, h);
  case PortType::None:
    break;
  }
  return {0, 0};
}

QPointF BtNodeGeometry::portTextPosition(PortType port) const
{
  const QPointF centre = portPosition(port);
  const double lineHeight = _fontMetrics.height();
  if (_layout == PortLayout::Vertical)
  {
    switch (port)
    {
    case PortType::In:
      return {centre.x(), lineHeight + 5};
    case PortType::Out:
      return {centre.x(), _size.height() - 5.0};
    case PortType::None:
      break;
    }
    return centre;
  }
  // Text is drawn from its baseline, so a quarter line below the port's centre makes it look
  // centred on the port.
  const double y = centre.y() + lineHeight / 4;
  switch (port)
  {
  case PortType::In:
    return {static_cast<double>(_portSpacing), y};
  case PortType::Out:
    return {static_cast<double>(_size.width()) - _portSpacing, y};
  case PortType::None:
    break;
  }
  return {centre.x(), y};
}

QRectF BtNodeGeometry::captionRect() const
{
  if (_caption.isEmpty())
  {
    return {};
  }
  const QRect r = _boldFontMetrics.boundingRect(_caption);
  // QRect::right() is left + width - 1, and bottom() likewise; the added 1 restores the full
  // extent.
  return QRectF(r.left(), r.top(), r.right() - r.left() + 1, r.bottom() - r.top() + 1);
}

QPointF BtNodeGeometry::captionPosition() const
{
  const QRectF caption = captionRect();
  // Cut to whole pixels as in recompute(), so that the caption is centred by the same width the
  // size was built from.
  const double cw = static_cast<int>(caption.width());
  const double ch = static_cast<int>(caption.height());
  const double below = _layout == PortLayout::Horizontal ? _portSpacing / 2.0 : _portSpacing;
  return {(_size.width() - cw) / 2, ch + below};
}

QPointF BtNodeGeometry::widgetPosition() const
{
  if (!_embeddedWidget && _content.isEmpty())
  {
    return {0, 0};
  }
  const double ch = static_cast<int>(captionRect().height());
  const double x = _portSpacing;
  if (_embeddedWidget && growsVertically(*_embeddedWidget))
  {
    // A widget that grows starts right under the caption, to fill the height left there.
    return {x, ch};
  }
  const int height = _embeddedWidget ? _embeddedWidget->height() : _content.height();
  // Centred in the space below the caption: height 64, caption 14 and content 30 give y = 24, with
  // 10 free above and below.
  return {x, (_size.height() + ch - height) / 2};
}

bool BtNodeGeometry::showsPort(PortType port) const
{
  return (port == PortType::In && _hasInput) || (port == PortType::Out && _hasOutput);
}

bool BtNodeGeometry::checkPortHit(PortType port, QPointF localPoint) const
{
  if (!showsPort(port))
  {
    return false;
  }
  // With a diameter of 8 the reach is 16, and a point exactly 16 away misses.
  const double reach = 2 * defaultNodeStyle().sanitized().ConnectionPointDiameter;
  return QLineF(localPoint, portPosition(port)).length() < reach;
}

QRectF BtNodeGeometry::boundingRect() const
{
  const BtNodeStyle style = defaultNodeStyle().sanitized();
  // Ports sit on the edges and stick out, so the bounds widen only along the axis that carries
  // them. Diameter 8 and pen 2 give 11.6, cut to 11.
  const int margin = static_cast<int>(1.2 * style.ConnectionPointDiameter + style.HoveredPenWidth);
  const double w = _size.width();
  const double h = _size.height();
  if (_layout == PortLayout::Horizontal)
  {
    return {-static_cast<double>(margin), 0, w + 2 * margin, h};
  }
  return {0, -static_cast<double>(margin), w, h + 2 * margin};
}

} // namespace BtGraphics
