/*
 * Prints Qt strings in quotes and JSON values as compact one-line text wherever an assertion has
 * to show its operands; GoogleTest finds these overloads by argument type.
 */
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <ostream>

// Readable failure messages for Qt values in GoogleTest assertions.
inline void PrintTo(const QString& text, std::ostream* out)
{
  *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QJsonObject& json, std::ostream* out)
{
  *out << QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString();
}

inline void PrintTo(const QJsonArray& json, std::ostream* out)
{
  *out << QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString();
}

// A document holds an array or an object, so a bare value is wrapped first: 5 prints as [5].
inline void PrintTo(const QJsonValue& value, std::ostream* out)
{
  *out << QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}
