/*
 * Places the breakpoint prompt against its node, according to the tree's layout.
 */
#include "monitor/hook_prompt_placement.h"

Qt::Orientation HookPromptOrientation(BtGraphics::PortLayout layout)
{
  return layout == BtGraphics::PortLayout::Horizontal ? Qt::Vertical : Qt::Horizontal;
}

QPointF HookPromptPosition(const QRectF& node, const QSizeF& prompt, BtGraphics::PortLayout layout)
{
  if (layout == BtGraphics::PortLayout::Horizontal)
  {
    // A 30x20 prompt for an 80x40 node at (100, 50) goes to (70, 60).
    return {node.x() - prompt.width(), node.y() + (node.height() - prompt.height()) * 0.5};
  }
  return {node.x() + (node.width() - prompt.width()) * 0.5, node.y() - prompt.height()};
}
