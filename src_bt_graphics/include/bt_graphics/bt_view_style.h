#pragma once

#include <QColor>

namespace BtGraphics
{

// Background of the canvas view. Field names double as the keys of the theme JSON.
struct BtViewStyle
{
  QColor BackgroundColor{53, 53, 53};
  QColor FineGridColor{60, 60, 60};
  QColor CoarseGridColor{25, 25, 25};

  friend bool operator==(const BtViewStyle&, const BtViewStyle&) = default;
};

// The process-wide record the theme fills and the view reads at every background paint.
BtViewStyle& defaultViewStyle();

} // namespace BtGraphics
