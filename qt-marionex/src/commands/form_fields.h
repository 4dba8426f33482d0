#pragma once

#include <QJsonArray>

class QWidget;

namespace marionex
{

// The input fields below root, kind by kind, each with its label and a CSS-like selector.
QJsonArray collectFormFields(QWidget* root, bool visibleOnly);

}  // namespace marionex
