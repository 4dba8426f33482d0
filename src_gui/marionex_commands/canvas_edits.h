#pragma once

#include <QJsonObject>

class ViewController;

namespace vantu2
{

// "perform_edit": one edit of the current canvas, named by "action". Each edit goes through the
// graph model as the canvas's own gestures do and records the undo step they record.
QJsonObject performEdit(const ViewController& views, const QJsonObject& params);

}  // namespace vantu2
