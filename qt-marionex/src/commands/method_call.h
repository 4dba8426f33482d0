#pragma once

#include <QJsonArray>
#include <QJsonObject>

class QObject;

namespace marionex
{

// Calls the public method of that name whose parameter count matches the arguments, converting
// the JSON arguments to its parameter types: {"invoked", "method"[, "return"]} or a failure object.
// Types the meta-type system cannot hold are refused rather than passed as null.
QJsonObject callMethod(QObject* object, const QString& name, const QJsonArray& args);

// Calls the first method of that name that takes no arguments, of any access, without return
// value: {"invoked", "method"} or a failure object.
QJsonObject invokeMethodWithoutArguments(QObject* object, const QString& name);

}  // namespace marionex
