/*
 * Starts the real program as a separate process and watches it from outside: its error output, its
 * log file, its crash trace on disk and the requests that reach a local HTTP recorder. One test
 * leaves the online services unnamed and expects silence; the other names them through environment
 * variables and expects the update check, the crash report and their follow-ups. A crash trace has
 * to be on disk, and the variables and canned answers set, before the program is started.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

#include "http_recorder.h"
#include "running_program.h"

namespace
{
using test_support::HttpRecorder;
using test_support::RunningProgram;

const char* const kVariables[] = {"VANTU2_UPDATE_FEED_URL", "VANTU2_REPORT_SERVICE_URL", "VANTU2_COUNTRY_LOOKUP_URL",
                                  "VANTU2_SERVICE_TOKEN", "VANTU2_SOURCE_PATH_PREFIX"};

// The real program in folders of its own, with no service named unless a test names one.
class ProgramOnlineTest : public ::testing::Test
{
protected:
  ProgramOnlineTest()
  {
    // Clears what the surrounding shell may have set, so the outcome depends on the test alone. A
    // variable that a new test sets should be added to this list too.
    for (const char* variable : kVariables)
    {
      qunsetenv(variable);
    }
  }

  QString crashTrace() const { return program.homePath("cache/PellomarRobotics/Vantu2/crash_log.txt"); }

  // The trace names a source path under /src/vantu2/, the prefix the second test configures, so
  // that test can tell whether the prefix was cut. The file is closed on return, which puts the
  // text on disk before the program starts. A failed ASSERT here leaves this helper but not the
  // calling test.
  void leaveCrashTrace()
  {
    QDir().mkpath(QFileInfo(crashTrace()).path());
    QFile file(crashTrace());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("version: 1.9.0\n#0 /src/vantu2/main.cpp:1\n-----------------------------\n");
  }

  HttpRecorder recorder;
  RunningProgram program;
};

TEST_F(ProgramOnlineTest, WithDefaultsNothingConnectsDuringTheFirstSixSeconds)
{
  leaveCrashTrace();
  ASSERT_TRUE(program.start({"--nosplash"}));
  ASSERT_TRUE(program.waitForOutput("[STARTUP] Window shown"));
  QTest::qWait(6000);  // past the 5 s report timer
  EXPECT_EQ(recorder.connections, 0);
  // The trace is deleted once a report is sent, as the next test shows, so its presence is a
  // second sign that nothing went out.
  EXPECT_TRUE(QFile::exists(crashTrace()));
  EXPECT_FALSE(program.errorOutput().contains("Crash report sent to Server"));
}

TEST_F(ProgramOnlineTest, ConfiguredByTheEnvironmentItChecksAtOnceAndReportsFiveSecondsLater)
{
  leaveCrashTrace();
  recorder.answer("/Update.xml", {200, "<Vantu2Updates><Version>1.10.0</Version></Vantu2Updates>"});
  recorder.answer("/line/?fields=country", {200, "Peru"});
  program.setEnvironmentVariable("VANTU2_UPDATE_FEED_URL", recorder.base());
  // This address ends in a slash while the targets expected below have a single one, so joining
  // address and path must not double it.
  program.setEnvironmentVariable("VANTU2_REPORT_SERVICE_URL", recorder.base() + "/");
  program.setEnvironmentVariable("VANTU2_COUNTRY_LOOKUP_URL", recorder.base());
  program.setEnvironmentVariable("VANTU2_SERVICE_TOKEN", "head.payload.signature");
  program.setEnvironmentVariable("VANTU2_SOURCE_PATH_PREFIX", "/src/vantu2/");
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(program.start({"--nosplash"}));

  ASSERT_TRUE(program.waitForOutput("Crash report sent to Server", 30000));
  // 4750 ms is 5000 ms less 5 %. The clock starts before the program does, so launch time can only
  // add to the reading and a lower bound is the one limit that holds.
  EXPECT_GE(clock.elapsed(), 4750) << "a coarse 5 s timer may run out up to 5 % early";
  // The check and the report's timer start together, so the check came at once if it came first;
  // a clock would also count how long a loaded machine took to start the program.
  const QString lines = program.errorOutput();
  ASSERT_TRUE(lines.contains("latest online version: 1.10.0"));
  EXPECT_LT(lines.indexOf("latest online version: 1.10.0"), lines.indexOf("Crash report sent to Server"));
  // The deletion may come a little after the log line, so it is polled for instead of read once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(crashTrace()); }, 10000));

  ASSERT_TRUE(recorder.waitForRequests(4));
  QList<QByteArray> sent = recorder.targets();
  // The order of arrival is not fixed, so the targets are compared sorted. Sorting goes by byte:
  // the capital U of /Update.xml comes before the small l of /line.
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(sent, (QList<QByteArray>{"GET /Update.xml", "GET /line/?fields=country", "POST /rest/v1/backtrace",
                                     "POST /rest/v1/vantu2_events"}));
  for (const auto& request : recorder.requests)
  {
    EXPECT_FALSE(request.body.contains("/src/vantu2/")) << request.body.toStdString();
  }
  // "payload" is the middle part of the token set above, so finding it in either output would mean
  // the token had leaked.
  const QString output = program.errorOutput() + program.logFile();
  EXPECT_FALSE(output.contains("payload")) << "the token is never logged";
  EXPECT_FALSE(output.contains("A new version")) << "headless: no notice";
}
}  // namespace
