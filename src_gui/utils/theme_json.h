#pragma once

#include <QColor>
#include <QJsonValue>
#include <QString>

// A colour of the theme JSON: a colour text (see color_text.h) or an array [r, g, b] or
// [r, g, b, a] of integers from 0 to 255; anything else gives the invalid colour.
QColor readJsonColor(const QJsonValue& value);

// Writes the "GraphicsViewStyle", "NodeStyle" and "ConnectionStyle" objects of a theme into the
// process-wide canvas style records. Keys that the theme lacks keep their current values, and
// so do sizes (pen and line widths, diameters) that are not positive numbers. Text that is not
// JSON changes nothing. Never fails.
void loadBtGraphicsStylesFromJson(const QString& jsonText);
