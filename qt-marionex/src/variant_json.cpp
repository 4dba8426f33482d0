/*
 * Turns Qt variants into JSON values. Plain scalars and string lists are tried first, then
 * containers are walked recursively, and whatever is left falls back to its text or to null.
 */
#include <marionex/variant_json.h>

#include <QJsonArray>
#include <QJsonObject>

namespace marionex
{

std::optional<QJsonValue> scalarToJson(const QVariant& value)
{
  switch (value.typeId())
  {
  case QMetaType::Bool:
    return value.toBool();
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
    return value.toLongLong();
  case QMetaType::Double:
  case QMetaType::Float:
    return value.toDouble();
  case QMetaType::QString:
    return value.toString();
  case QMetaType::QStringList:
    return QJsonArray::fromStringList(value.toStringList());
  default:
    // An empty optional means "not a scalar", which keeps that case apart from a value that is
    // JSON null.
    return std::nullopt;
  }
}

QJsonValue textOrNull(const QVariant& value)
{
  // The test looks at the type, not the content, so an empty string stays "" and does not become
  // null.
  if (value.canConvert<QString>())
  {
    return value.toString();
  }
  return QJsonValue::Null;
}

QJsonValue variantToJson(const QVariant& value)
{
  if (std::optional<QJsonValue> scalar = scalarToJson(value))
  {
    return *scalar;
  }
  switch (value.typeId())
  {
  // An invalid variant, such as a default-constructed one, has this type.
  case QMetaType::UnknownType:
    return QJsonValue::Null;
  case QMetaType::QVariantMap:
  {
    QJsonObject object;
    const QVariantMap map = value.toMap();
    for (auto it = map.begin(); it != map.end(); ++it)
    {
      // Nested maps and lists recurse, so a map holding a list of ints keeps its structure.
      object.insert(it.key(), variantToJson(it.value()));
    }
    return object;
  }
  case QMetaType::QVariantList:
  {
    QJsonArray array;
    for (const QVariant& element : value.toList())
    {
      array.append(variantToJson(element));
    }
    return array;
  }
  case QMetaType::QJsonValue:
    return value.toJsonValue();
  case QMetaType::QJsonObject:
    return value.toJsonObject();
  case QMetaType::QJsonArray:
    return value.toJsonArray();
  default:
    return textOrNull(value);
  }
}

}  // namespace marionex
