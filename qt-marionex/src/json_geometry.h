#pragma once

#include <QJsonObject>
#include <QPoint>
#include <QRect>
#include <QSize>

// The JSON forms of integer geometry shared by the built-in commands.
namespace marionex
{

inline QJsonObject rectToJson(const QRect& rect)
{
  return QJsonObject{{QLatin1String("x"), rect.x()},
                     {QLatin1String("y"), rect.y()},
                     {QLatin1String("width"), rect.width()},
                     {QLatin1String("height"), rect.height()}};
}

inline QJsonObject pointToJson(const QPoint& point)
{
  return QJsonObject{{QLatin1String("x"), point.x()}, {QLatin1String("y"), point.y()}};
}

inline QJsonObject sizeToJson(const QSize& size)
{
  return QJsonObject{{QLatin1String("width"), size.width()}, {QLatin1String("height"), size.height()}};
}

}  // namespace marionex
