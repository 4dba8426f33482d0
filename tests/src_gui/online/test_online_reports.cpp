#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSettings>
#include <QUuid>

#include <gtest/gtest.h>

#include "crash_trace.h"
#include "online/online_reports.h"
#include "online/service_request.h"
#include "online_fixture.h"

namespace
{
using test_support::OnlineTest;
using test_support::RecordedRequest;

// Shaped like the service's anonymous key: three base64url parts, 208 characters in all.
const QByteArray kToken = QByteArray(36, 'h') + "." + QByteArray(120, 'p') + "." + QByteArray(50, 's');

const QString kPrefix = "/home/builder/vantu2/";

void writeFile(const QString& path, const QByteArray& content)
{
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(content);
}

QByteArray readFile(const QString& path)
{
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class OnlineReportsTest : public OnlineTest
{
protected:
  OnlineReportsTest()
  {
    QSettings settings;
    settings.setValue("Online::report_service_url", recorder.base());
    settings.setValue("Online::country_lookup_url", recorder.base());
    settings.setValue("Online::service_token", QString::fromLatin1(kToken));
    settings.setValue("Online::source_path_prefix", kPrefix);
  }
  ~OnlineReportsTest() override { QFile::remove(CrashTracePath()); }

  // Until every reply sent so far has been handled.
  void waitForAnswers()
  {
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.findChildren<QNetworkReply*>().isEmpty(); }, 15000));
  }

  QJsonObject body(const RecordedRequest& request) { return QJsonDocument::fromJson(request.body).object(); }

  vantu::OnlineReports reports{nullptr};
};

TEST_F(OnlineReportsTest, UsageReportCarriesTheCountryTheDailyIdAndTheHeadersInOrder)
{
  recorder.answer("/line/?fields=country", {200, "  Norway\n"});
  reports.lookUpCountry();
  waitForAnswers();
  EXPECT_EQ(QSettings().value("Telemetry::country").toString(), "Norway");

  reports.reportUsageOnline();
  waitForAnswers();
  ASSERT_EQ(recorder.targets(), (QList<QByteArray>{"GET /line/?fields=country", "POST /rest/v1/vantu2_events"}));
  const RecordedRequest& usage = recorder.requests[1];
  const QJsonObject sent = body(usage);
  EXPECT_EQ(sent.keys(), (QStringList{"country", "platform", "user_daily_id", "version"}));
  EXPECT_EQ(sent["country"].toString(), "Norway");
  EXPECT_EQ(sent["version"].toString(), "1.9.0");
  EXPECT_EQ(sent["platform"].toString(), QSysInfo::prettyProductName());
  const QString id = sent["user_daily_id"].toString();
  EXPECT_FALSE(QUuid::fromString(id).isNull()) << id.toStdString();
  EXPECT_FALSE(id.startsWith('{'));
  EXPECT_EQ(QSettings().value("latest_userID").toString(), id);

  QList<QByteArray> order;
  for (const auto& [name, value] : usage.headers)
  {
    if (QList<QByteArray>{"apikey", "authorization", "content-type", "prefer"}.contains(name.toLower()))
    {
      order.append(name + ": " + value);
    }
  }
  EXPECT_EQ(order, (QList<QByteArray>{"apikey: " + kToken, "Authorization: Bearer " + kToken,
                                      "Content-Type: application/json", "Prefer: return=minimal"}));

  // A second report the same day keeps the id.
  reports.reportUsageOnline();
  waitForAnswers();
  ASSERT_EQ(recorder.requests.size(), 3);
  EXPECT_EQ(body(recorder.requests[2])["user_daily_id"].toString(), id);
  EXPECT_FALSE(logged("Can't connect"));
}

TEST_F(OnlineReportsTest, AnIdMadeMoreThanADayAgoIsReplaced)
{
  const QUuid old = QUuid::createUuid();
  QSettings().setValue("latest_userID", old.toString(QUuid::WithoutBraces));
  QSettings().setValue("date_userID", QDateTime::currentDateTime().addSecs(-86401));
  reports.reportUsageOnline();
  waitForAnswers();
  ASSERT_EQ(recorder.requests.size(), 1);
  const QString sent = body(recorder.requests[0])["user_daily_id"].toString();
  EXPECT_NE(sent, old.toString(QUuid::WithoutBraces));
  EXPECT_EQ(QSettings().value("latest_userID").toString(), sent);
  EXPECT_LT(QSettings().value("date_userID").toDateTime().secsTo(QDateTime::currentDateTime()), 60);
}

TEST_F(OnlineReportsTest, ACountryAnswerThatIsNoPlainTextLeavesTheStoredOne)
{
  for (const auto& [status, answer] : {std::pair{200, QByteArray("<img src=x>")}, {404, QByteArray("Not Found")},
                                       {200, QByteArray(80, 'a')}})
  {
    QSettings().setValue("Telemetry::country", "Chile");
    recorder.answer("/line/?fields=country", {status, answer});
    reports.lookUpCountry();
    waitForAnswers();
    EXPECT_EQ(QSettings().value("Telemetry::country").toString(), "Chile") << answer.toStdString();
  }
  reports.reportUsageOnline();
  waitForAnswers();
  EXPECT_EQ(body(recorder.requests.last())["country"].toString(), "Chile");
}

TEST_F(OnlineReportsTest, AFailedUsageReportIsLoggedWithoutTheToken)
{
  recorder.answer("/rest/v1/vantu2_events", {500, "down"});
  reports.reportUsageOnline();
  waitForAnswers();
  EXPECT_TRUE(logged("Can't connect to telemetry Server: InternalServerError"));
  for (const MessageCapture::Message& message : MessageCapture::messages())
  {
    EXPECT_FALSE(message.text.contains(QString::fromLatin1(kToken))) << message.text.toStdString();
  }
}

TEST_F(OnlineReportsTest, ACrashTraceStaysUntilAnUploadSucceeds)
{
  const QByteArray trace = "version: 1.9.0\n#0 Source \"" + kPrefix.toUtf8() + "src_gui/a.cpp\", line 12\n#1 Source \"" +
                           kPrefix.toUtf8() + "src_gui/main.cpp\", line 3\n-----------------------------\n";
  writeFile(CrashTracePath(), trace);

  recorder.answer("/rest/v1/backtrace", {500, "down"});
  reports.reportCrashOnline();
  waitForAnswers();
  EXPECT_TRUE(logged("Can't connect to crash Server: InternalServerError"));
  EXPECT_FALSE(logged("Crash report sent to Server"));
  EXPECT_EQ(readFile(CrashTracePath()), trace);

  recorder.answer("/rest/v1/backtrace", {201, ""});
  reports.reportCrashOnline();
  waitForAnswers();
  EXPECT_EQ(countLogged("Crash report sent to Server"), 1);
  EXPECT_FALSE(QFile::exists(CrashTracePath()));

  ASSERT_EQ(recorder.targets(), (QList<QByteArray>{"POST /rest/v1/backtrace", "POST /rest/v1/backtrace"}));
  for (const RecordedRequest& request : recorder.requests)
  {
    const QJsonObject sent = body(request);
    EXPECT_EQ(sent.keys(), (QStringList{"backtrace", "version"}));
    EXPECT_EQ(sent["backtrace"].toString(), QString::fromUtf8(trace).remove(kPrefix));
    EXPECT_EQ(request.header("Authorization"), "Bearer " + kToken);
  }

  // Nothing left to send: no request.
  const int before = vantu::ServiceRequestsSent();
  reports.reportCrashOnline();
  EXPECT_EQ(vantu::ServiceRequestsSent(), before);
}

TEST_F(OnlineReportsTest, ATraceWrittenDuringTheUploadStays)
{
  writeFile(CrashTracePath(), "version: 1.9.0\nfirst crash\n");
  recorder.onRequest = [](const RecordedRequest&) { writeFile(CrashTracePath(), "version: 1.9.0\nsecond crash\n"); };
  reports.reportCrashOnline();
  waitForAnswers();
  EXPECT_TRUE(logged("Crash report sent to Server"));
  EXPECT_EQ(readFile(CrashTracePath()), "version: 1.9.0\nsecond crash\n");
}
}  // namespace
