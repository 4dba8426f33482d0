#pragma once

#include <QColor>
#include <QString>

#include <memory>

class QSvgRenderer;

// One renderer per icon file and colour for the whole program (see GetSvgRendered): the many
// node widgets of a canvas share their icons instead of parsing one copy each. A renderer
// lives while someone holds it.
std::shared_ptr<QSvgRenderer> SharedSvgRenderer(const QString& filename, const QColor& color);
