#pragma once

#include <QColor>
#include <QString>

class QObject;
class QSvgRenderer;

// A renderer of a monochrome SVG icon drawn in `color` instead of black ("#000000",
// "currentColor" or "rgb(0%,0%,0%)"). An unreadable file gives a renderer of empty data.
// The renderer belongs to `parent` (or to the caller when there is none).
QSvgRenderer* GetSvgRendered(const QString& filename, const QColor& color, QObject* parent);
