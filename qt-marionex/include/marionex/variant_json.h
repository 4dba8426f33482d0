#pragma once

#include <QJsonValue>
#include <QVariant>

#include <optional>

namespace marionex
{

// The JSON form of a property or return value: numbers, texts, lists and maps as themselves,
// other types as their text where they have one, else null.
QJsonValue variantToJson(const QVariant& value);

// The rows every value conversion shares: booleans, integers read as 64-bit, floating point,
// texts and text lists. Empty for any other type.
std::optional<QJsonValue> scalarToJson(const QVariant& value);

// The last resort of every conversion: the value's text when it has one, else null.
QJsonValue textOrNull(const QVariant& value);

}  // namespace marionex
