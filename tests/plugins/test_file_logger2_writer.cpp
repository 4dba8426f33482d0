/*
 * Checks the btlog writer by comparing the finished file byte for byte with a log assembled by
 * CurrentLog, and once by reading it back with ReadFileLogger2. The writer goes through start(),
 * append() and stop(), and can then be started again. Since append() reports nothing itself,
 * refused and lost transitions come to light in the result of stop(). The last two tests provoke
 * write errors with a full device and a file size limit, which ties them to a POSIX system.
 */
#include "file_logger2_writer.h"

#include <csignal>
#include <sys/resource.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "btlog_bytes.h"
#include "file_logger2_reader.h"
#include "transition_printer.h"

using BT::NodeStatus;
using test_logs::CurrentLog;
using test_logs::LittleEndian;

namespace
{
// The marker text keeps a file that can't be opened from passing for an empty one.
QByteArray Contents(const QString& path)
{
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class FileLogger2Writer : public ::testing::Test
{
protected:
  QTemporaryDir dir_;
  // Must be declared after dir_, because members are initialized in the order of declaration and
  // this one uses the folder. The writer comes last and is therefore destroyed first, while the
  // folder still exists.
  QString path_ = dir_.filePath("run.btlog");
  vantu::FileLogger2Writer writer_;
};

// "Wächter" holds a letter of two UTF-8 bytes.
const QString kTree = QString::fromUtf8(R"(<root><BehaviorTree ID="Wächter"><A _uid="3"/></BehaviorTree></root>)");

TEST_F(FileLogger2Writer, WritesTheCurrentLayoutThatTheReaderReadsBack)
{
  ASSERT_TRUE(writer_.start(path_, kTree, "1234"));
  writer_.append(Microseconds{5}, NodeStatus::RUNNING, 3);
  // The offset field has 48 bits, so 2^48 + 5 is stored as 5. This record therefore reads back
  // with the same time as the one before it, 1234 + 5 = 1239.
  writer_.append(Microseconds{(int64_t{1} << 48) + 5}, NodeStatus::SUCCESS, 65535);
  ASSERT_TRUE(writer_.stop());
  EXPECT_FALSE(writer_.isOpen());

  const QByteArray xml = kTree.toUtf8();
  // Makes sure the text has one more byte than characters, so that a length counted in characters
  // would not match below.
  ASSERT_EQ(xml.size(), kTree.size() + 1);
  EXPECT_EQ(Contents(path_), CurrentLog(xml, 1234, {{5, 3, 1}, {5, 65535, 2}}));

  const auto log = vantu::ReadFileLogger2(path_);
  ASSERT_TRUE(log) << log.error();
  EXPECT_EQ(QString::fromUtf8(log->tree_xml), kTree);
  EXPECT_EQ(log->log_info->transitions, (std::vector<vantu::LogTransition>{
                                          {Microseconds{1239}, 3, NodeStatus::RUNNING},
                                          {Microseconds{1239}, 65535, NodeStatus::SUCCESS}}));
}

TEST_F(FileLogger2Writer, WritesTheFirstTimestampTextAsANumberOrZero)
{
  struct Case
  {
    const char* text;
    int64_t written;
  };
  // 9007199254740993 is 2^53 + 1, which a double can't hold, so a detour through floating point
  // would change it. Text that is not a whole integer from end to end is written as 0, without
  // taking the leading 12 or 1.
  const Case cases[] = {{"-42", -42}, {"9007199254740993", 9007199254740993}, {"", 0}, {"12abc", 0}, {"1.5", 0}};
  for (const Case& c : cases)
  {
    ASSERT_TRUE(writer_.start(path_, "", c.text)) << c.text;
    ASSERT_TRUE(writer_.stop()) << c.text;
    // An empty tree: length 0, and the first timestamp right after it at offset 23.
    EXPECT_EQ(Contents(path_), QByteArray("BRNCR4-FileLogger2\x01") + LittleEndian<int32_t>(0) + LittleEndian(c.written))
      << c.text;
  }
}

TEST_F(FileLogger2Writer, KeepsTheOpenLogWhenStartedAgainAndIgnoresRecordsWhileIdle)
{
  writer_.append(Microseconds{1}, NodeStatus::RUNNING, 1);
  EXPECT_TRUE(writer_.stop()) << "stopping while idle succeeds";

  ASSERT_TRUE(writer_.start(path_, "<root/>", "0"));
  // The refused start must touch neither file: the second is not created, and the first still
  // takes the record with the time 7. The records with the times 1 and 8 arrive while the writer
  // is idle and leave no trace.
  const auto again = writer_.start(dir_.filePath("second.btlog"), "<root/>", "0");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "Can't open file in write mode");
  EXPECT_FALSE(QFile::exists(dir_.filePath("second.btlog")));
  writer_.append(Microseconds{7}, NodeStatus::SUCCESS, 2);
  ASSERT_TRUE(writer_.stop());
  writer_.append(Microseconds{8}, NodeStatus::FAILURE, 2);
  EXPECT_EQ(Contents(path_), CurrentLog("<root/>", 0, {{7, 2, 2}}));

  const auto unopenable = writer_.start(dir_.filePath("no/such/folder.btlog"), "<root/>", "0");
  ASSERT_FALSE(unopenable);
  EXPECT_EQ(unopenable.error(), "Can't open file in write mode");
  EXPECT_FALSE(writer_.isOpen());
}

TEST_F(FileLogger2Writer, RefusesNegativeTimesAndSaysSoWhenStopped)
{
  ASSERT_TRUE(writer_.start(path_, "<root/>", "100"));
  writer_.append(Microseconds{-1}, NodeStatus::RUNNING, 1);
  writer_.append(Microseconds{3}, NodeStatus::RUNNING, 1);
  writer_.append(Microseconds{-5}, NodeStatus::SUCCESS, 1);
  const auto stopped = writer_.stop();
  ASSERT_FALSE(stopped);
  // The times -1 and -5 are counted, while the record with the time 3 between them is written as
  // usual.
  EXPECT_EQ(stopped.error(), "2 transitions with a time before the first timestamp were refused");
  EXPECT_EQ(Contents(path_), CurrentLog("<root/>", 100, {{3, 1, 1}}));

  ASSERT_TRUE(writer_.start(path_, "<root/>", "100"));
  EXPECT_TRUE(writer_.stop()) << "a new log starts without the old refusals";
}

TEST_F(FileLogger2Writer, FlushHandsBufferedRecordsToTheFile)
{
  ASSERT_TRUE(writer_.start(path_, "<root/>", "0"));
  // A separate QFile asks the file system for the size, so bytes still held in the writer's buffer
  // are not counted. One record adds 9 bytes once flushed.
  const qint64 header = QFile(path_).size();
  writer_.append(Microseconds{1}, NodeStatus::RUNNING, 1);
  EXPECT_EQ(QFile(path_).size(), header) << "records wait in the file's buffer";
  writer_.flush();
  EXPECT_EQ(QFile(path_).size(), header + 9);
  EXPECT_TRUE(writer_.stop());
}

TEST_F(FileLogger2Writer, ReportsALogThatCannotBeWrittenAtStart)
{
  // This Linux device can be opened but fails each write for lack of space. The error must come
  // from start() already, so the header can't be left waiting in a buffer.
  const auto started = writer_.start("/dev/full", kTree, "0");
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "Can't write the log file: No space left on device");
  EXPECT_FALSE(writer_.isOpen());
}

// The file may grow no larger than the header and two records: the system refuses the rest.
TEST_F(FileLogger2Writer, ReportsRecordsLostToAFailedWriteWhenStopped)
{
  const QByteArray xml = "<root/>";
  // With this XML the header takes 18 + 1 + 4 + 7 + 8 = 38 bytes, and two records of 9 bytes bring
  // the limit to 56.
  const auto limit = static_cast<rlim_t>(CurrentLog(xml, 0, {{1, 1, 1}, {2, 1, 2}}).size());
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  // By default this signal ends the process when a write crosses the limit. Ignored, it lets the
  // write fail with an error that the writer can report.
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = previous;
  // Lowers just the soft limit, which may be raised again afterwards without privileges.
  small.rlim_cur = limit;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

  // The result is kept and asserted after the cleanup: an ASSERT here would leave the test with
  // the limit and the signal setting still in force for the whole process.
  const bool started = bool(writer_.start(path_, xml, "0"));
  // 5000 records make 45,000 bytes, far beyond the 18 that the limit leaves for them.
  for (int i = 0; i < 5000; ++i)
  {
    writer_.append(Microseconds{i}, NodeStatus::RUNNING, 1);
  }
  const auto stopped = writer_.stop();

  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previous_handler);
  ASSERT_TRUE(started);
  ASSERT_FALSE(stopped);
  EXPECT_TRUE(stopped.error().starts_with("Can't write the log file: ")) << stopped.error();
  EXPECT_TRUE(stopped.error().ends_with("; the transitions after it were lost")) << stopped.error();
  EXPECT_LE(QFile(path_).size(), static_cast<qint64>(limit));
}
}  // namespace
