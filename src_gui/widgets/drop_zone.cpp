/*
 * Computes the rectangle that marks a drop zone from the sizes of the tab widget and its tab bar.
 */
#include "widgets/drop_zone.h"

#include <QMargins>
#include <QPoint>

QRect dropZoneRect(DropZone zone, QSize widgetSize, QSize tabBarSize, QRect tabRect)
{
  const int w = widgetSize.width();
  const int h = widgetSize.height();
  // Corners are inclusive: at width 101 half is 50, Left spans 1 to 49 and Right 51 to 99.
  const int half = w / 2;
  switch (zone)
  {
  case DropZone::Right:
    return QRect(QPoint(half + 1, tabBarSize.height() + 1), QPoint(w - 2, h - 2));
  case DropZone::Left:
    return QRect(QPoint(1, tabBarSize.height() + 1), QPoint(w - half - 2, h - 2));
  case DropZone::Tab:
    return tabRect.marginsAdded(QMargins(5, 5, 5, 5));
  case DropZone::PastLastTab:
    return QRect(QPoint(tabBarSize.width() - 6, 0), QPoint(w - 1, tabBarSize.height() + 4));
  case DropZone::None:
    break;
  }
  return {};
}
