#pragma once

#include <QRect>
#include <QSize>

// Where a dragged tab would land on a tab widget.
enum class DropZone
{
  None,
  Left,
  Right,
  Tab,
  PastLastTab,
};

// The rectangle that marks a zone, in the tab widget's coordinates; `tabRect` is the hovered
// tab's rectangle on the tab bar (only used by the tab zone). A null rectangle for None.
QRect dropZoneRect(DropZone zone, QSize widgetSize, QSize tabBarSize, QRect tabRect = {});
