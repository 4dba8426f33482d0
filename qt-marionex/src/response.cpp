/*
 * Builds success and failure responses and writes them as JSON. A result is held as an object or
 * as ready JSON text, and the text wins when it is not empty. intoJsonText avoids parsing that
 * text by splicing it into the written envelope.
 */
#include <marionex/response.h>

#include <marionex/json_writer.h>

#include <QJsonDocument>

#include <span>
#include <utility>

namespace marionex
{

Response Response::ok(const QString& id, const QJsonObject& result)
{
  Response response;
  response.id = id;
  response.success = true;
  response.result = result;
  return response;
}

Response Response::fail(const QString& id, const QString& code, const QString& message,
                        const QJsonObject& details)
{
  Response response;
  response.id = id;
  response.error = ErrorDetails{code, message, details};
  return response;
}

QJsonObject Response::resultObject() const
{
  // Parses anew on each call; text that is not a JSON object gives an empty object.
  return resultText.isEmpty() ? result : QJsonDocument::fromJson(resultText.toUtf8()).object();
}

QJsonObject Response::toJson() const
{
  QJsonObject json{
      {QLatin1String("id"), id},
      {QLatin1String("success"), success},
  };
  if (!success)
  {
    json.insert(QLatin1String("error"), error.toJson());
  }
  else if (const QJsonObject object = resultObject(); !object.isEmpty())
  {
    json.insert(QLatin1String("result"), object);
  }
  if (durationMs > 0)
  {
    json.insert(QLatin1String("duration_ms"), durationMs);
  }
  return json;
}

QString Response::toJsonText(const QJsonObject& envelope) const
{
  // Works on a copy, because intoJsonText empties resultText.
  return Response(*this).intoJsonText(envelope);
}

QString Response::intoJsonText(const QJsonObject& envelope) &&
{
  // An empty result is left out, as toJson() leaves it out.
  const bool textResult = success && !resultText.isEmpty() && resultText != u"{}";
  // Taken out before toJson() runs, which would otherwise parse it.
  QString text = std::exchange(resultText, {});
  QJsonObject json = toJson();
  for (auto it = envelope.begin(); it != envelope.end(); ++it)
  {
    // On equal keys the envelope's value replaces the response's own.
    json.insert(it.key(), it.value());
  }
  // The envelope with an empty result, cut where the result text goes.
  qsizetype resultAt = 0;
  const JsonWriter::LateMember late[] = {{QLatin1StringView("result"), [&resultAt](JsonWriter& out) {
                                            // Writes no characters, but marks a value as written,
                                            // so the next member gets its comma.
                                            out.raw({});
                                            resultAt = out.text().size();
                                            return true;
                                          }}};
  JsonWriter out;
  out.object(json, std::span(late).first(textResult ? 1 : 0));
  const QString envelopeText = out.take();
  if (!textResult)
  {
    return envelopeText;
  }
  // With id "7", the envelope {"id":"7","result":,"success":true} is cut at 19, just after the
  // colon, and the text goes in between.
  return text.prepend(QStringView(envelopeText).first(resultAt)).append(QStringView(envelopeText).sliced(resultAt));
}

}  // namespace marionex
