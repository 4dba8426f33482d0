#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

#include "crash_trace.h"
#include "mainwindow.h"
#include "online/online_exchanges.h"
#include "online/service_request.h"
#include "online_fixture.h"

namespace
{
using namespace std::chrono_literals;
using test_support::OnlineTest;

class OnlineExchangesTest : public OnlineTest
{
protected:
  OnlineExchangesTest()
  {
    // A trace of an earlier run, so that a crash report would have something to send.
    QDir().mkpath(QFileInfo(CrashTracePath()).path());
    QFile file(CrashTracePath());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("version: 1.9.0\n#0 somewhere\n");
  }
  ~OnlineExchangesTest() override { QFile::remove(CrashTracePath()); }

  bool answered(const QWidget& window) const { return window.findChildren<QNetworkReply*>().isEmpty(); }
};

TEST_F(OnlineExchangesTest, NothingIsSentWithTheDefaultConfiguration)
{
  const int before = vantu::ServiceRequestsSent();
  {
    QWidget window;
    vantu::StartOnlineExchanges(&window, 0ms);
    QTest::qWait(200);  // the report timer has run
    MainWindow mainWindow;
  }
  EXPECT_EQ(vantu::ServiceRequestsSent(), before);
  EXPECT_EQ(recorder.connections, 0);
  EXPECT_TRUE(QFile::exists(CrashTracePath()));
  EXPECT_FALSE(QSettings().contains("latest_userID")) << "no id is made for a report that stays";
}

TEST_F(OnlineExchangesTest, ReportsAndTheCountryLookUpGoOnlyWhileAllowed)
{
  recorder.answer("/Update.xml", {200, "<Vantu2Updates><Version>1.9.0</Version></Vantu2Updates>"});
  recorder.answer("/line/?fields=country", {200, "Peru"});
  struct Case
  {
    QVariant allow;  // "Settings::allow_telemetry"; absent means allowed
    QList<QByteArray> sent;
  };
  const Case cases[] = {
      {false, {"GET /Update.xml"}},
      {QVariant(),
       {"GET /Update.xml", "GET /line/?fields=country", "POST /rest/v1/backtrace", "POST /rest/v1/vantu2_events"}},
  };
  for (const Case& c : cases)
  {
    recorder.requests.clear();
    nameRecorderEverywhere();
    if (c.allow.isValid())
    {
      QSettings().setValue("Settings::allow_telemetry", c.allow);
    }
    const int before = vantu::ServiceRequestsSent();
    QWidget window;
    vantu::StartOnlineExchanges(&window, 0ms);
    // The zero delay has long run out once the feed's answer is handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.requests.size() >= c.sent.size() && answered(window); }, 15000));
    QList<QByteArray> sent = recorder.targets();
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, c.sent) << c.allow.toString().toStdString();
    EXPECT_EQ(vantu::ServiceRequestsSent() - before, c.sent.size());
    QSettings().clear();
  }
}

TEST_F(OnlineExchangesTest, AnUnsafeAddressIsRefusedBeforeAnythingIsSent)
{
  QNetworkAccessManager manager;
  const int before = vantu::ServiceRequestsSent();
  for (const char* base : {"ftp://127.0.0.1:1", "not an address"})
  {
    EXPECT_EQ(vantu::SendServiceRequest(manager, base, "/Update.xml"), nullptr) << base;
  }
  EXPECT_EQ(vantu::SendServiceRequest(manager, "  ", "/Update.xml"), nullptr);
  EXPECT_EQ(vantu::ServiceRequestsSent(), before);
  EXPECT_EQ(countLogged("is refused") + countLogged("not a web address"), 2);
  EXPECT_TRUE(manager.findChildren<QNetworkReply*>().isEmpty());
}
}  // namespace
