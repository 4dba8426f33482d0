#pragma once

#include <QJsonValue>
#include <QVariant>

namespace marionex
{

// The JSON form of a property or return value: numbers, texts, lists and maps as themselves,
// other types as their text where they have one, else null.
QJsonValue variantToJson(const QVariant& value);

}  // namespace marionex
