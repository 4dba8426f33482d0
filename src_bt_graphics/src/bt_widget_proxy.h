#pragma once

#include <QGraphicsProxyWidget>

namespace BtGraphics
{

// Proxy of a node's embedded widget that leaves the widget out when the canvas is zoomed out too
// far for its text to be read; the node's box still shows.
class BtWidgetProxy : public QGraphicsProxyWidget
{
  Q_OBJECT

public:
  explicit BtWidgetProxy(QGraphicsItem* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

} // namespace BtGraphics
