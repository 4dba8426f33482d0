#pragma once

#include <QJsonObject>
#include <QString>

namespace vantu2
{

// {"error": {"message": text}}: the one way the program's own commands report a failure.
QJsonObject commandFailure(const QString& message);

// The string under the key; a missing key or a value that is not a string reads as empty text.
QString textParam(const QJsonObject& params, const QString& key);

}  // namespace vantu2
