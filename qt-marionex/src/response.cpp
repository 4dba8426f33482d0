#include <marionex/response.h>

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
  else if (!result.isEmpty())
  {
    json.insert(QLatin1String("result"), result);
  }
  if (durationMs > 0)
  {
    json.insert(QLatin1String("duration_ms"), durationMs);
  }
  return json;
}

}  // namespace marionex
