/*
 * Holds the shared default styles and makes copies of styles in which a width or diameter that is
 * not positive gives way to the built-in one.
 */
#include "bt_graphics/bt_connection_style.h"
#include "bt_graphics/bt_node_style.h"
#include "bt_graphics/bt_view_style.h"

namespace BtGraphics
{

namespace
{

// NaN fails the comparison too, so it falls back as well.
void keepPositive(double& value, double fallback)
{
  if (!(value > 0.0))
  {
    value = fallback;
  }
}

BtConnectionStyle connectionStyleInstance;
BtViewStyle viewStyleInstance;

} // namespace

BtNodeStyle BtNodeStyle::sanitized() const
{
  // A default-constructed style supplies the fallbacks: a PenWidth of 0 or -2 becomes its value,
  // while 1.5 stays.
  const BtNodeStyle builtIn;
  BtNodeStyle copy = *this;
  keepPositive(copy.PenWidth, builtIn.PenWidth);
  keepPositive(copy.HoveredPenWidth, builtIn.HoveredPenWidth);
  keepPositive(copy.ConnectionPointDiameter, builtIn.ConnectionPointDiameter);
  return copy;
}

BtConnectionStyle BtConnectionStyle::sanitized() const
{
  const BtConnectionStyle builtIn;
  BtConnectionStyle copy = *this;
  keepPositive(copy.LineWidth, builtIn.LineWidth);
  keepPositive(copy.ConstructionLineWidth, builtIn.ConstructionLineWidth);
  keepPositive(copy.PointDiameter, builtIn.PointDiameter);
  return copy;
}

BtNodeStyle& defaultNodeStyle()
{
  // Built on the first call, so it is ready even for callers that run during static
  // initialisation.
  static BtNodeStyle instance;
  return instance;
}

BtConnectionStyle& defaultConnectionStyle()
{
  return connectionStyleInstance;
}

BtViewStyle& defaultViewStyle()
{
  return viewStyleInstance;
}

} // namespace BtGraphics
