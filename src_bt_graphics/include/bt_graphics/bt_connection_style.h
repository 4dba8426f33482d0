#pragma once

#include <QColor>

namespace BtGraphics
{

// How a connection item is drawn. Field names double as the keys of the theme JSON.
struct BtConnectionStyle
{
  QColor ConstructionColor{128, 128, 128};
  QColor NormalColor{0, 139, 139};
  QColor SelectedColor{100, 100, 100};
  QColor SelectedHaloColor{255, 165, 0};
  QColor HoveredColor{224, 255, 255};
  double LineWidth = 3.0;
  double ConstructionLineWidth = 2.0;
  double PointDiameter = 10.0;

  // A copy in which widths and the end-dot diameter that are not positive are replaced by their
  // built-in values.
  [[nodiscard]] BtConnectionStyle sanitized() const;

  friend bool operator==(const BtConnectionStyle&, const BtConnectionStyle&) = default;
};

// The process-wide record the theme fills; items get copies of it.
BtConnectionStyle& defaultConnectionStyle();

} // namespace BtGraphics
