#pragma once

#include <QJsonObject>
#include <QJsonValue>

class QWidget;

namespace marionex
{

// Writes a value through the widget's own setter, chosen by the widget's kind: {"value_set": true}
// or a failure object. Hidden and disabled widgets are set too.
QJsonObject setWidgetValue(QWidget* widget, const QJsonValue& value);

}  // namespace marionex
