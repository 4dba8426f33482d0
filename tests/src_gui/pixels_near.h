#pragma once

#include <QColor>
#include <QImage>
#include <QtGlobal>

namespace test_support
{
// How many pixels of `image` are within `tolerance` of `colour`, summed over red, green and blue:
// enough to tell a drawn colour from anti-aliased edges and other greys.
inline int PixelsNear(const QImage& image, const QColor& colour, int tolerance = 30)
{
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
  {
    for (int x = 0; x < image.width(); ++x)
    {
      const QColor pixel = image.pixelColor(x, y);
      if (qAbs(pixel.red() - colour.red()) + qAbs(pixel.green() - colour.green()) +
            qAbs(pixel.blue() - colour.blue()) <
          tolerance)
      {
        ++count;
      }
    }
  }
  return count;
}
}  // namespace test_support
