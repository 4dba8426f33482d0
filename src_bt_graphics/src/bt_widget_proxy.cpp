#include "bt_widget_proxy.h"

#include "bt_graphics/bt_types.h"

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
  if (option->levelOfDetailFromTransform(painter->worldTransform()) < MinimumDetailScale)
  {
    return;
  }
  QGraphicsProxyWidget::paint(painter, option, widget);
}

} // namespace BtGraphics
