#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

namespace marionex
{

// A command: takes the "params" object and returns its result object; a failure is an object whose
// only key is "error" (see commandError). Handlers report failure this way, never by throwing.
using CommandHandler = std::function<QJsonObject(const QJsonObject& params)>;

// A command that writes its result object as compact JSON text, for results too large to build
// as objects first; it never fails.
using TextCommandHandler = std::function<QString(const QJsonObject& params)>;

// {"error": {"code", "message"[, "details"]}}, the failure object a handler returns.
QJsonObject commandError(const QString& code, const QString& message, const QJsonObject& details = {});

}  // namespace marionex
