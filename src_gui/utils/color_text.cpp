/*
 * Turns text into a colour by trying Qt's own parser first and an anchored rgba pattern second.
 */
#include "utils/color_text.h"

#include <QRegularExpression>

namespace
{

QColor fromRgbaText(const QString& text)
{
  static const QRegularExpression rgba(QStringLiteral(
      R"(^\s*rgba\s*\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d*\.?\d+)\s*\)\s*$)"));
  const QRegularExpressionMatch match = rgba.match(text);
  if (!match.hasMatch())
  {
    return {};
  }
  const int red = match.captured(1).toInt();
  const int green = match.captured(2).toInt();
  const int blue = match.captured(3).toInt();
  const double alpha = match.captured(4).toDouble();
  // The pattern admits no sign, so only upper bounds need a test; 256 or an alpha of 1.5 gives the
  // invalid colour.
  if (red > 255 || green > 255 || blue > 255 || alpha > 1.0)
  {
    return {};
  }
  // An alpha of 0.5 becomes 127.5 and is rounded to 128.
  return QColor(red, green, blue, qRound(alpha * 255.0));
}

}  // namespace

QColor ColorFromText(const QString& text)
{
  const QColor color = QColor::fromString(text);
  return color.isValid() ? color : fromRgbaText(text);
}
