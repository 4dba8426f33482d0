#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <Qt>

#include <bt_graphics/bt_types.h>

// The breakpoint prompt's buttons run across the tree's growth: stacked beside a tree laid out
// left to right, side by side above a tree laid out top to bottom.
Qt::Orientation HookPromptOrientation(BtGraphics::PortLayout layout);

// Where the prompt of size `prompt` goes for the node at `node` (scene coordinates): left of the
// node and centred on it vertically in the horizontal layout, above it and centred horizontally
// in the vertical one.
QPointF HookPromptPosition(const QRectF& node, const QSizeF& prompt, BtGraphics::PortLayout layout);
