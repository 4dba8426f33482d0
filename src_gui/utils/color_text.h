#pragma once

#include <QColor>
#include <QString>

// A colour written as text in a theme: every form of QColor::fromString (#RGB, #RRGGBB,
// #AARRGGBB, #RRRGGGBBB, #RRRRGGGGBBBB, SVG keywords, "transparent") and the form
// "rgba(r,g,b,a)" that the theme editor writes for translucent colours (r, g, b from 0 to 255,
// a from 0 to 1). Anything else gives the invalid colour.
QColor ColorFromText(const QString& text);
