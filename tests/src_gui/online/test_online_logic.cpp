#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <gtest/gtest.h>

#include <limits>

#include "online/country_text.h"
#include "online/daily_user_id.h"
#include "online/online_settings.h"
#include "online/report_bodies.h"
#include "online/service_url.h"
#include "online/update_feed.h"
#include "online/update_notice.h"
#include "online/version_number.h"

namespace
{
using namespace vantu;

TEST(VersionNumber, ReadsUpToThreePartsAndOnlyThoseThatExist)
{
  struct Case
  {
    const char* text;
    int number;
  };
  const Case cases[] = {
      {"1.9.0", 10900},
      {"1.10.0", 11000},
      {"1.9.1", 10901},
      {"2.0.0.7", 20000},  // a fourth part is ignored
      {"1.9", 10900},
      {"2", 20000},
      {"", 0},
      {"1..3", 10003},     // an empty part counts 0
      {"1.x.3", 10003},
      {"1.9.0-beta", 10900},
      {"999999999.0.0", std::numeric_limits<int>::max()},  // saturates, no overflow
      {"-999999999.0.0", std::numeric_limits<int>::min()},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(VersionNumber(c.text), c.number) << c.text;
  }
  EXPECT_GT(VersionNumber("1.10.0"), VersionNumber("1.9.0"));
}

TEST(UpdateNotice, IsShownOnlyForANewerVersionNotDismissedWithSomeoneToSeeIt)
{
  struct Case
  {
    const char* latest;
    const char* dismissed;
    bool headless;
    bool shown;
  };
  const Case cases[] = {
      {"1.10.0", "", false, true},
      {"1.9.0", "", false, false},       // equal
      {"1.8.9", "", false, false},       // older
      {"1.10.0", "1.10.0", false, false},  // dismissed with the check box
      {"1.10.1", "1.10.0", false, true},   // a later one than the dismissed
      {"1.10.0", "", true, false},         // headless never shows it
      {"garbage", "", false, false},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(ShouldShowUpdateNotice("1.9.0", c.latest, c.dismissed, c.headless), c.shown)
        << c.latest << " dismissed " << c.dismissed << " headless " << c.headless;
  }
}

TEST(UpdateNotice, EscapesTheDownloadedVersion)
{
  const QString text = UpdateNoticeText("1.9.0", "2.0.0<img src=x onerror=alert(1)>&amp;");
  EXPECT_TRUE(text.contains("<b>Current</b> : 1.9.0<br><b>Latest</b> : 2.0.0&lt;img src=x onerror=alert(1)&gt;&amp;amp;"))
      << text.toStdString();
  EXPECT_FALSE(text.contains("<img"));
  EXPECT_TRUE(text.startsWith("<p>A new version of Vantu2 is available for download.</p>"));
}

TEST(UpdateFeed, TakesTheVersionUnderTheExpectedRootOnly)
{
  struct Case
  {
    const char* feed;
    std::optional<QString> latest;
  };
  const Case cases[] = {
      {"<Vantu2Updates><Version>1.10.0</Version></Vantu2Updates>", "1.10.0"},
      {"<?xml version=\"1.0\"?>\n<Vantu2Updates>\n  <Other/>\n  <Version>2.0.1</Version>\n</Vantu2Updates>", "2.0.1"},
      {"<Vantu2Updates><Version>1&#46;9&#46;5</Version></Vantu2Updates>", "1.9.5"},  // entities processed
      {"<Vantu2Updates><Version/></Vantu2Updates>", ""},
      {"<Updates><Version>9.0.0</Version></Updates>", std::nullopt},
      {"<Vantu2Updates><Latest>9.0.0</Latest></Vantu2Updates>", std::nullopt},
      {"<html><body>Not found</body></html>", std::nullopt},
      {"", std::nullopt},  // what a failed request leaves
      {"<Vantu2Updates><Version>9.0.0", std::nullopt},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(LatestVersionInFeed(c.feed), c.latest) << c.feed;
  }
}

TEST(DailyUserId, IsRenewedOnlyAfterMoreThan86399Seconds)
{
  const QDateTime now = QDateTime::fromString("2024-05-01T12:00:00", Qt::ISODate);
  const QUuid stored = QUuid::createUuid();
  const QUuid fresh = QUuid::createUuid();
  struct Case
  {
    const char* what;
    QUuid storedId;
    QDateTime storedDate;
    QUuid id;
    QDateTime made;
  };
  const Case cases[] = {
      {"made just now", stored, now, stored, now},
      {"86399 s old", stored, now.addSecs(-86399), stored, now.addSecs(-86399)},
      {"86400 s old", stored, now.addSecs(-86400), fresh, now},
      {"a week old", stored, now.addDays(-7), fresh, now},
      {"dated in the future", stored, now.addDays(3), stored, now.addDays(3)},
      {"no date stored", stored, QDateTime(), stored, now},
      {"nothing stored", QUuid(), QDateTime(), fresh, now},
      {"a date without id", QUuid(), now.addSecs(-10), fresh, now.addSecs(-10)},
  };
  for (const Case& c : cases)
  {
    const DailyUserId next = NextDailyUserId(c.storedId, c.storedDate, now, fresh);
    EXPECT_EQ(next.id, c.id) << c.what;
    EXPECT_EQ(next.made, c.made) << c.what;
  }
}

TEST(ReportBodies, UsageReportHasExactlyItsFourKeys)
{
  const QUuid id = QUuid::createUuid();
  const QByteArray body = UsageReportBody("1.9.0", "Debian GNU/Linux 12", id, "Norway");
  const QJsonObject object = QJsonDocument::fromJson(body).object();
  EXPECT_EQ(object.keys(), (QStringList{"country", "platform", "user_daily_id", "version"}));
  EXPECT_EQ(object["version"].toString(), "1.9.0");
  EXPECT_EQ(object["platform"].toString(), "Debian GNU/Linux 12");
  EXPECT_EQ(object["user_daily_id"].toString(), id.toString(QUuid::WithoutBraces));
  EXPECT_EQ(object["country"].toString(), "Norway");
  EXPECT_TRUE(body.contains("\n    \"")) << "indented";
}

TEST(ReportBodies, CrashReportDropsEverySourcePrefix)
{
  const QString trace = "version: 1.9.0\n#0 /home/builder/vantu2/src_gui/a.cpp:12\n#1 /home/builder/vantu2/main.cpp:3\n"
                        "#2 /HOME/builder/vantu2/x.cpp\n";
  const QJsonObject object =
      QJsonDocument::fromJson(CrashReportBody("1.9.0", trace, "/home/builder/vantu2/")).object();
  EXPECT_EQ(object.keys(), (QStringList{"backtrace", "version"}));
  EXPECT_EQ(object["backtrace"].toString(),
            "version: 1.9.0\n#0 src_gui/a.cpp:12\n#1 main.cpp:3\n#2 /HOME/builder/vantu2/x.cpp\n");
  EXPECT_EQ(QJsonDocument::fromJson(CrashReportBody("1.9.0", trace, "")).object()["backtrace"].toString(), trace);
}

TEST(ReportBodies, HeadersComeInOrderAndLeaveAnEmptyTokenOut)
{
  const RawHeaders expected = {{"apikey", "a.b.c"},
                               {"Authorization", "Bearer a.b.c"},
                               {"Content-Type", "application/json"},
                               {"Prefer", "return=minimal"}};
  EXPECT_EQ(ReportHeaders("a.b.c"), expected);
  EXPECT_EQ(ReportHeaders(""), RawHeaders(expected.begin() + 2, expected.end()));
}

TEST(CountryText, KeepsOnlyShortPlainText)
{
  struct Case
  {
    QByteArray body;
    std::optional<QString> country;
  };
  const Case cases[] = {
      {"Germany\n", "Germany"},
      {"  United States  ", "United States"},
      {"C\xc3\xb4te d Ivoire", QString::fromUtf8("C\xc3\xb4te d Ivoire")},
      {QByteArray(64, 'a'), QString(64, 'a')},
      {QByteArray(65, 'a'), std::nullopt},
      {"<b>France</b>", std::nullopt},
      {"DE; rm -rf", std::nullopt},
      {"Line\nbreak", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(CountryFromAnswer(c.body), c.country) << c.body.toStdString();
  }
}

TEST(ServiceUrl, AcceptsHttpsAndPlainHttpOnLoopbackOnly)
{
  struct Case
  {
    const char* base;
    const char* url;  // empty when refused
  };
  const Case cases[] = {
      {"https://updates.example.org", "https://updates.example.org/Update.xml"},
      {"https://updates.example.org/vantu2/", "https://updates.example.org/vantu2/Update.xml"},
      {" https://updates.example.org// ", "https://updates.example.org/Update.xml"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/Update.xml"},
      {"http://127.9.9.9", "http://127.9.9.9/Update.xml"},
      {"http://[::1]:81", "http://[::1]:81/Update.xml"},
      {"http://localhost:81", "http://localhost:81/Update.xml"},
      {"http://updates.example.org", ""},
      {"http://10.0.0.1", ""},
      {"ftp://127.0.0.1", ""},
      {"file:///etc", ""},
      {"updates.example.org", ""},
      {"https://", ""},
  };
  for (const Case& c : cases)
  {
    const Expected<QUrl> url = ServiceUrl(c.base, "/Update.xml");
    EXPECT_EQ(url ? url->toString() : QString(), c.url) << c.base << " " << (url ? "" : url.error());
  }
  EXPECT_EQ(ServiceUrl("https://geo.example.org", "/line/?fields=country")->toString(),
            "https://geo.example.org/line/?fields=country");
}

TEST(ServiceUrl, RefusalKeepsCredentialsOutOfItsText)
{
  const Expected<QUrl> url = ServiceUrl("http://user:secret@updates.example.org", "/Update.xml");
  ASSERT_FALSE(url);
  EXPECT_EQ(url.error().find("secret"), std::string::npos) << url.error();
}

TEST(OnlineSettings, AreEmptyByDefaultAndTheEnvironmentWins)
{
  const char* variables[] = {"VANTU2_UPDATE_FEED_URL", "VANTU2_REPORT_SERVICE_URL", "VANTU2_COUNTRY_LOOKUP_URL",
                             "VANTU2_SERVICE_TOKEN", "VANTU2_SOURCE_PATH_PREFIX"};
  for (const char* variable : variables)
  {
    qunsetenv(variable);
  }
  OnlineSettings read = OnlineSettings::read();
  EXPECT_TRUE(read.updateFeed.isEmpty() && read.reportService.isEmpty() && read.countryLookup.isEmpty() &&
              read.serviceToken.isEmpty() && read.sourcePathPrefix.isEmpty());

  QSettings settings;
  settings.setValue("Online::update_feed_url", "https://a");
  settings.setValue("Online::report_service_url", "https://b");
  settings.setValue("Online::country_lookup_url", "https://c");
  settings.setValue("Online::service_token", "t");
  settings.setValue("Online::source_path_prefix", "/p/");
  settings.sync();
  read = OnlineSettings::read();
  EXPECT_EQ((QStringList{read.updateFeed, read.reportService, read.countryLookup, read.serviceToken,
                         read.sourcePathPrefix}),
            (QStringList{"https://a", "https://b", "https://c", "t", "/p/"}));

  qputenv("VANTU2_UPDATE_FEED_URL", "http://127.0.0.1:1");
  qputenv("VANTU2_SERVICE_TOKEN", "");  // set but empty still wins
  read = OnlineSettings::read();
  EXPECT_EQ(read.updateFeed, "http://127.0.0.1:1");
  EXPECT_EQ(read.serviceToken, "");
  EXPECT_EQ(read.reportService, "https://b");
  for (const char* variable : variables)
  {
    qunsetenv(variable);
  }
  settings.clear();
}
}  // namespace
