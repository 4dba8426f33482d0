/*
 * Sends the usage and crash reports and looks up the country, all through SendServiceRequest on
 * one network manager. The look-up fills _country, which reportUsageOnline puts into its body, so
 * it should be called first. Replies are handled asynchronously when they finish, and each handler
 * schedules its reply for deletion. An exchange that is off or refused yields a null reply and
 * ends there.
 */
#include "online_reports.h"

#include <QDebug>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QSysInfo>

#include "app_version.h"
#include "country_text.h"
#include "crash_trace.h"
#include "daily_user_id.h"
#include "online_settings.h"
#include "report_bodies.h"
#include "service_request.h"

namespace vantu
{
namespace
{
// The file goes only when it still holds what was sent: a crash meanwhile wrote a trace of its own.
void removeIfUnchanged(const QString& path, const QByteArray& sent)
{
  QFile file(path);
  if (file.open(QIODevice::ReadOnly) && file.readAll() == sent)
  {
    file.close();
    file.remove();
  }
}
}  // namespace

OnlineReports::OnlineReports(QObject* parent)
  : QObject(parent)
  , _telemetry_network_manager(new QNetworkAccessManager(this))
{
}

void OnlineReports::lookUpCountry()
{
  // The stored country stands in until an answer arrives, and remains when the look-up is off,
  // fails or returns something that is no country.
  _country = QSettings().value("Telemetry::country").toString();
  QNetworkReply* reply =
      SendServiceRequest(*_telemetry_network_manager, OnlineSettings::read().countryLookup, "/line/?fields=country");
  if (!reply)
  {
    return;
  }
  // With `this` as context the handler is dropped when the object is destroyed, so it cannot write
  // to a dead _country.
  connect(reply, &QNetworkReply::finished, this, [this, reply] {
    reply->deleteLater();
    // An error page is no answer, whatever its text.
    if (!ReplyFailure(*reply).isEmpty())
    {
      return;
    }
    if (const std::optional<QString> country = CountryFromAnswer(reply->readAll()))
    {
      _country = *country;
      QSettings().setValue("Telemetry::country", _country);
    }
  });
}

void OnlineReports::reportUsageOnline()
{
  const OnlineSettings settings = OnlineSettings::read();
  // No daily id is made for a report that cannot leave.
  if (!IsServiceConfigured(settings.reportService))
  {
    return;
  }
  // TakeDailyUserId may renew and store the id, so it runs only past the check above. An unknown
  // country is sent as an empty string.
  const QByteArray body = UsageReportBody(kAppVersion, QSysInfo::prettyProductName(), TakeDailyUserId(), _country);
  QNetworkReply* reply = SendServiceRequest(*_telemetry_network_manager, settings.reportService,
                                            "/rest/v1/vantu2_events", ReportHeaders(settings.serviceToken), body);
  if (!reply)
  {
    return;
  }
  connect(reply, &QNetworkReply::finished, this, [reply] {
    reply->deleteLater();
    if (const QString failure = ReplyFailure(*reply); !failure.isEmpty())
    {
      qInfo().noquote() << "Can't connect to telemetry Server: " + failure;
    }
  });
}

void OnlineReports::reportCrashOnline()
{
  const OnlineSettings settings = OnlineSettings::read();
  const QString path = CrashTracePath();
  QFile file(path);
  // No trace file that can be opened means there is nothing to report.
  if (!IsServiceConfigured(settings.reportService) || !file.open(QIODevice::ReadOnly))
  {
    return;
  }
  // The raw bytes are kept for the comparison after the upload; the report gets a decoded copy
  // with the path prefix removed.
  const QByteArray trace = file.readAll();
  file.close();
  QNetworkReply* reply = SendServiceRequest(
      *_telemetry_network_manager, settings.reportService, "/rest/v1/backtrace", ReportHeaders(settings.serviceToken),
      CrashReportBody(kAppVersion, QString::fromUtf8(trace), settings.sourcePathPrefix));
  if (!reply)
  {
    return;
  }
  connect(reply, &QNetworkReply::finished, this, [reply, path, trace] {
    reply->deleteLater();
    if (const QString failure = ReplyFailure(*reply); !failure.isEmpty())
    {
      qInfo().noquote() << "Can't connect to crash Server: " + failure;
      // Leaves the trace in place, so a later call can send it again.
      return;
    }
    qInfo().noquote() << "Crash report sent to Server";
    removeIfUnchanged(path, trace);
  });
}
}  // namespace vantu
