/*
 * Runs a helper program that dies from a segmentation fault and checks what it leaves behind in
 * the log file and on standard error. crashChild() starts the helper, checks how it died, and
 * returns both texts for the tests to inspect. XDG_CACHE_HOME points the helper at a temporary
 * directory, which keeps the logs of different tests apart.
 */
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace
{
constexpr char kSeparator[] = "-----------------------------\n";

struct CrashRun
{
  QString stderr_text;
  QString trace;
};

class CrashTraceTest : public ::testing::Test
{
protected:
  // gtest builds a new fixture for each test, so the directory starts empty, but two crashChild()
  // calls within one test share it.
  QTemporaryDir cache_;

  QString tracePath() const
  {
    return cache_.path() + "/PellomarRobotics/Vantu2/crash_log.txt";
  }

  // Starts the child; `how` is "crash" (it faults by itself), "early" (it faults before the
  // crash-trace file is set) or "wait" (the test sends SIGSEGV). The trace is empty without a file.
  CrashRun crashChild(const QString& how)
  {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CACHE_HOME", cache_.path());
    child.setProcessEnvironment(env);
    child.start(CRASH_TRACE_CHILD, {how});
    EXPECT_TRUE(child.waitForStarted());
    if (how == "wait")
    {
      // The signal goes out after the child has reported itself ready; sent sooner, it could
      // arrive before the child's setup is done.
      EXPECT_TRUE(child.waitForReadyRead(10000));
      EXPECT_EQ(child.readLine().trimmed(), "ready");
      ::kill(static_cast<pid_t>(child.processId()), SIGSEGV);
    }
    EXPECT_TRUE(child.waitForFinished(30000));
    // The child must still die of the signal itself: a handler that ended in a normal exit would
    // fail here.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(child.exitCode(), SIGSEGV);

    QFile file(tracePath());
    const QString trace = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    return {QString::fromUtf8(child.readAllStandardError()), trace};
  }
};

int frameCount(const QString& trace)
{
  // Multiline mode lets ^ match at each line start; without it only a frame at the very beginning
  // of the text could count.
  static const QRegularExpression frame(QStringLiteral("^#\\d+ "), QRegularExpression::MultilineOption);
  return static_cast<int>(trace.count(frame));
}

TEST_F(CrashTraceTest, SignalFromOutsideLeavesHeadedTraceOfAtMostSixteenFrames)
{
  const CrashRun run = crashChild("wait");

  EXPECT_TRUE(run.trace.startsWith("version: 1.9.0\nStack trace (most recent call first)")) << run.trace.toStdString();
  EXPECT_TRUE(run.trace.endsWith(kSeparator));
  EXPECT_GE(frameCount(run.trace), 1);
  EXPECT_LE(frameCount(run.trace), 16);
  EXPECT_TRUE(run.stderr_text.contains("Saving backlog in: " + tracePath())) << run.stderr_text.toStdString();
}

TEST_F(CrashTraceTest, FaultIsTracedMostRecentFirstAndReplacesTheEarlierTrace)
{
  crashChild("wait");
  const CrashRun run = crashChild("crash");

  // A single version line shows that the second run replaced the file and did not append to it.
  EXPECT_EQ(run.trace.count("version: 1.9.0"), 1);
  const qsizetype crash_frame = run.trace.indexOf("deliberateCrash");
  const qsizetype main_frame = run.trace.indexOf(" in main");
  ASSERT_GE(crash_frame, 0) << run.trace.toStdString();
  ASSERT_GE(main_frame, 0);
  EXPECT_LT(crash_frame, main_frame);
  // Sections 0 and 1 are the version and the heading, so the frames begin at index 2.
  EXPECT_TRUE(run.trace.section('\n', 2, 2).startsWith("#0 "));
}

TEST_F(CrashTraceTest, ACrashBeforeTheFileIsSetClaimsNoBacklog)
{
  const CrashRun run = crashChild("early");

  EXPECT_TRUE(run.stderr_text.contains("deliberateCrash")) << run.stderr_text.toStdString();
  EXPECT_FALSE(run.stderr_text.contains("Saving backlog")) << run.stderr_text.toStdString();
  EXPECT_TRUE(run.trace.isEmpty());
  EXPECT_FALSE(QFile::exists(tracePath()));
}

}  // namespace
