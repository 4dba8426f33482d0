/*
 * Builds the JSON bodies and headers of the two reports from its arguments alone and sends
 * nothing, so the content can be checked without a network.
 */
#include "report_bodies.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace vantu
{
QByteArray UsageReportBody(const QString& version, const QString& platform, const QUuid& dailyId,
                           const QString& country)
{
  const QJsonObject body{{"version", version},
                         {"platform", platform},
                         {"user_daily_id", dailyId.toString(QUuid::WithoutBraces)},
                         {"country", country}};
  return QJsonDocument(body).toJson(QJsonDocument::Indented);
}

QByteArray CrashReportBody(const QString& version, const QString& trace, const QString& sourcePathPrefix)
{
  QString backtrace = trace;
  if (!sourcePathPrefix.isEmpty())
  {
    // With the prefix "/src/app/", the text "/src/app/ui/a.cpp:7" becomes "ui/a.cpp:7"; the
    // letters' case must match.
    backtrace.remove(sourcePathPrefix, Qt::CaseSensitive);
  }
  const QJsonObject body{{"version", version}, {"backtrace", backtrace}};
  return QJsonDocument(body).toJson(QJsonDocument::Indented);
}

RawHeaders ReportHeaders(const QString& serviceToken)
{
  RawHeaders headers;
  if (!serviceToken.isEmpty())
  {
    // The same token goes out twice, bare in "apikey" and after "Bearer " in "Authorization".
    headers.emplaceBack("apikey", serviceToken.toUtf8());
    headers.emplaceBack("Authorization", "Bearer " + serviceToken.toUtf8());
  }
  headers.emplaceBack("Content-Type", "application/json");
  // Asks the service not to send the stored record back.
  headers.emplaceBack("Prefer", "return=minimal");
  return headers;
}
}  // namespace vantu
