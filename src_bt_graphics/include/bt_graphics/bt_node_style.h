#pragma once

#include <QColor>

namespace BtGraphics
{

// How a node item is drawn. Field names double as the keys of the theme JSON.
struct BtNodeStyle
{
  QColor DashedBoundaryColor{0, 0, 0, 0};
  QColor NormalBoundaryColor{255, 255, 255};
  QColor SelectedBoundaryColor{255, 165, 0};
  QColor GradientColor0{128, 128, 128};
  QColor GradientColor1{80, 80, 80};
  QColor GradientColor2{64, 64, 64};
  QColor GradientColor3{58, 58, 58};
  QColor ShadowColor{20, 20, 20};
  QColor FontColor{255, 255, 255};
  QColor FontColorFaded{128, 128, 128};
  QColor ConnectionPointColor{169, 169, 169};
  QColor FilledConnectionPointColor{0, 255, 255};
  QColor WarningColor{128, 128, 0};
  QColor ErrorColor{255, 0, 0};
  double PenWidth = 1.0;
  double HoveredPenWidth = 1.5;
  double ConnectionPointDiameter = 8.0;
  double Opacity = 0.8;

  // A copy in which pen widths and the port diameter that are not positive (they would divide
  // by zero or make ports impossible to hit) are replaced by their built-in values.
  [[nodiscard]] BtNodeStyle sanitized() const;

  friend bool operator==(const BtNodeStyle&, const BtNodeStyle&) = default;
};

// The process-wide record the theme fills; items get copies of it.
BtNodeStyle& defaultNodeStyle();

} // namespace BtGraphics
