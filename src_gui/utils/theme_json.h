#pragma once

#include <QColor>
#include <QJsonValue>
#include <QString>

// A colour of the theme JSON: a colour text (see color_text.h) or an array [r, g, b] or
// [r, g, b, a] of integers from 0 to 255; anything else gives the invalid colour.
QColor readJsonColor(const QJsonValue& value);
