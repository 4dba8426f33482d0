#pragma once

#include <marionex/error_details.h>

#include <QJsonObject>
#include <QString>

namespace marionex
{

// The answer to one command.
struct Response
{
  // The room a result text leaves free on either side for the envelope around it.
  static constexpr qsizetype kEnvelopeRoom = 256;

  QString id;
  bool success = false;
  QJsonObject result;
  // The result as compact JSON text instead of `result`, from commands that write it so.
  QString resultText;
  ErrorDetails error;
  int durationMs = 0;

  static Response ok(const QString& id, const QJsonObject& result);
  static Response fail(const QString& id, const QString& code, const QString& message,
                       const QJsonObject& details = {});
  // `result`, or the object that `resultText` holds.
  QJsonObject resultObject() const;
  QJsonObject toJson() const;
  // The compact JSON text of toJson() with the members of `envelope` added, a result given as
  // text copied as it is.
  QString toJsonText(const QJsonObject& envelope) const;
  // The same text, written around the result text in its own buffer where that has the room.
  QString intoJsonText(const QJsonObject& envelope) &&;
};

}  // namespace marionex
