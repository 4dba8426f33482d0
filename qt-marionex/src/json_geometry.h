#pragma once

#include <marionex/json_writer.h>

#include <QJsonObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <initializer_list>
#include <utility>

// The JSON forms of integer geometry shared by the built-in commands.
namespace marionex
{

// An object from Latin-1 keys. Unlike QJsonObject's initializer-list constructor it makes no
// QString of each key, which counts when a widget tree builds millions of small objects.
inline QJsonObject latin1Object(std::initializer_list<std::pair<QLatin1String, QJsonValue>> members)
{
  QJsonObject object;
  for (const auto& [key, value] : members)
  {
    object.insert(key, value);
  }
  return object;
}

inline QJsonObject rectToJson(const QRect& rect)
{
  return latin1Object({{QLatin1String("x"), rect.x()},
                       {QLatin1String("y"), rect.y()},
                       {QLatin1String("width"), rect.width()},
                       {QLatin1String("height"), rect.height()}});
}

// The same as rectToJson's object, written in its key order.
inline void writeRect(JsonWriter& out, const QRect& rect)
{
  out.beginObject();
  out.key(QLatin1StringView("height"));
  out.value(rect.height());
  out.key(QLatin1StringView("width"));
  out.value(rect.width());
  out.key(QLatin1StringView("x"));
  out.value(rect.x());
  out.key(QLatin1StringView("y"));
  out.value(rect.y());
  out.endObject();
}

inline QJsonObject pointToJson(const QPoint& point)
{
  return latin1Object({{QLatin1String("x"), point.x()}, {QLatin1String("y"), point.y()}});
}

inline QJsonObject sizeToJson(const QSize& size)
{
  return latin1Object({{QLatin1String("width"), size.width()}, {QLatin1String("height"), size.height()}});
}

}  // namespace marionex
