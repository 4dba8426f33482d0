/*
 * Paints the embedded widget as QGraphicsProxyWidget does, unless the overview painter applies to
 * the painter's world transform; then it draws nothing.
 */
#include "bt_widget_proxy.h"

#include "bt_overview_painter.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace BtGraphics
{

BtWidgetProxy::BtWidgetProxy(QGraphicsItem* parent)
  : QGraphicsProxyWidget(parent)
{
}

void BtWidgetProxy::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
  if (BtOverviewPainter::applies(painter->worldTransform()))
  {
    return;
  }
  QGraphicsProxyWidget::paint(painter, option, widget);
}

} // namespace BtGraphics
