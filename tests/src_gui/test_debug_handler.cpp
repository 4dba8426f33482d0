/*
 * Sends Qt messages through the application's handler and checks what arrives in the log file and
 * on standard error. The fixture points the descriptor of standard error at a temporary file and
 * then installs the handler; tear-down undoes both in reverse order. Fatal messages end the
 * process, so they are tested in a child process outside the fixture.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <unistd.h>

#include <cstdio>

#include "debug_handler.h"
#include "utils/message_box.h"

namespace
{

QString logFilePath()
{
  return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/vantu2.log";
}

// A file that cannot be opened reads as an empty string, so a missing log fails the comparison
// instead of stopping the test.
QString readFile(const QString& path)
{
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Sends messages through debugHandler and collects what reaches standard error.
class DebugHandlerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The log lies in a folder that outlives the test, so lines of an earlier run would otherwise
    // be matched too.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
    ASSERT_TRUE(_stderr_file.open());
    // Text still buffered from before must leave through the old descriptor, or it would end up in
    // the temporary file.
    std::fflush(stderr);
    _saved_stderr = dup(STDERR_FILENO);
    dup2(_stderr_file.handle(), STDERR_FILENO);
    _previous = qInstallMessageHandler(debugHandler);
  }
  void TearDown() override
  {
    qInstallMessageHandler(_previous);
    std::fflush(stderr);
    dup2(_saved_stderr, STDERR_FILENO);
    close(_saved_stderr);
  }
  QString standardError()
  {
    std::fflush(stderr);
    return readFile(_stderr_file.fileName());
  }

private:
  QTemporaryFile _stderr_file;
  int _saved_stderr = -1;
  QtMessageHandler _previous = nullptr;
};

TEST_F(DebugHandlerTest, LevelsGetPrefixAndTimeAndReachFileAndStandardError)
{
  qInfo("x");
  qWarning("careful");
  qCritical("broken");

  // One or more spaces may stand before the day, as a single-digit day can be padded.
  const QString date = R"(\w{3} \w{3} +\d+ \d\d:\d\d:\d\d \d{4})";
  // Without the multiline option the anchors hold for the whole text, so an extra line anywhere
  // makes the match fail.
  const QRegularExpression expected("^Info: " + date + " - x\nWarning: " + date + " - careful\nCritical: " +
                                    date + " - broken\n$");
  EXPECT_TRUE(expected.match(readFile(logFilePath())).hasMatch()) << readFile(logFilePath()).toStdString();
  EXPECT_TRUE(expected.match(standardError()).hasMatch()) << standardError().toStdString();
}

TEST_F(DebugHandlerTest, DebugMessagesGoUnchangedToStandardErrorOnly)
{
  qDebug("plain %d", 42);
  EXPECT_EQ(standardError(), "plain 42\n");
  EXPECT_FALSE(QFile::exists(logFilePath()));
}

TEST_F(DebugHandlerTest, PlaceholdersInTheMessageStayAsWritten)
{
  // The printf step turns "%%1" into "%1", which is what the handler receives; filling in the text
  // with QString::arg could mistake it for a placeholder.
  qWarning("value %%1 and %%2");
  EXPECT_TRUE(readFile(logFilePath()).endsWith(" - value %1 and %2\n"));
}

TEST_F(DebugHandlerTest, RemovedDataFolderIsMadeAgain)
{
  qInfo("first");
  ASSERT_TRUE(QFileInfo(logFilePath()).dir().removeRecursively());
  qInfo("second");
  const QString log = readFile(logFilePath());
  EXPECT_TRUE(log.endsWith(" - second\n"));
  EXPECT_FALSE(log.contains("first"));
}

TEST_F(DebugHandlerTest, HeadlessMessageBoxesReachTheLog)
{
  qputenv("VANTU2_INTEGRATION_TESTS", "");
  EXPECT_EQ(ShowCritical(nullptr, "Load", "File missing"), QMessageBox::Ok);
  qunsetenv("VANTU2_INTEGRATION_TESTS");
  EXPECT_TRUE(QRegularExpression(R"(^Critical: .+ - \[headless\] "Load" : "File missing"\n$)")
                  .match(readFile(logFilePath()))
                  .hasMatch())
      << readFile(logFilePath()).toStdString();
}

TEST(DebugHandlerDeathTest, FatalMessageIsWrittenThenAborts)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The handler is installed inside the statement, so only the child process that aborts is
  // affected.
  EXPECT_DEATH(
      {
        qInstallMessageHandler(debugHandler);
        qFatal("cannot go on");
      },
      "Fatal: .+ - cannot go on");
}

TEST(HeadlessMode, IntegrationVariableEvenEmptyWithoutOffscreenPlatform)
{
  // No GUI platform here: only the variable decides.
  qunsetenv("VANTU2_INTEGRATION_TESTS");
  EXPECT_FALSE(IsHeadlessMode());
  qputenv("VANTU2_INTEGRATION_TESTS", "");
  EXPECT_TRUE(IsHeadlessMode());
  qunsetenv("VANTU2_INTEGRATION_TESTS");
}

}  // namespace
