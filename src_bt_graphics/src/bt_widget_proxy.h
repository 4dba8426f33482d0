#pragma once

#include <QGraphicsProxyWidget>

namespace BtGraphics
{

// Proxy of a node's embedded widget that skips the widget when the canvas is zoomed out too far
// for its text to be read, so that an overview of a large tree paints quickly.
class BtWidgetProxy : public QGraphicsProxyWidget
{
  Q_OBJECT

public:
  // Scale below which the widget is left out; the node's box still shows.
  static constexpr double MinimumReadableScale = 0.4;

  explicit BtWidgetProxy(QGraphicsItem* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

} // namespace BtGraphics
