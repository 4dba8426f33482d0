#pragma once

#include <QJsonArray>

class QImage;
class QWidget;

namespace marionex
{

class UIIntrospector;

// Paints a role-coloured, numbered box over every visible widget inside the captured one that is
// more than a plain container, and lists them in the same order.
QJsonArray annotateWidgets(QImage& image, QWidget* captured, const UIIntrospector& introspector);

}  // namespace marionex
