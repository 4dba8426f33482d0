/*
 * Builds small SQLite logs with SqliteLogFile and checks what the reader makes of them. A read
 * gets a path and a callback that picks a session by its index in a list of dates; it returns the
 * tree and transitions, or an error text. The tests cover ordering, the choice of session, the
 * failure texts and that reading leaves the database file untouched.
 */
#include "sqlite_log_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include "sqlite_log_file.h"
#include "transition_printer.h"

using BT::NodeStatus;
using test_logs::SqliteLogFile;
using vantu::LogTransition;

namespace
{
// Gives each test its own directory, database path and reader.
class SqliteLogReader : public ::testing::Test
{
protected:
  // Must be declared before path_, whose initializer already uses it.
  QTemporaryDir dir_;
  QString path_ = dir_.filePath("run.db3");
  vantu::SqliteLogReader reader_{"test_reader"};
  // Dates handed to the chooser made by pick, kept so that a test can compare them after the read.
  QStringList offered_;

  // Remembers what it was offered and picks `index`.
  vantu::SessionChooser pick(std::optional<qsizetype> index)
  {
    // The index is copied because the callback runs after pick has returned. An empty index stands
    // for a cancelled choice.
    return [this, index](const QStringList& dates) {
      offered_ = dates;
      return index;
    };
  }

  static std::optional<qsizetype> unexpectedChoice(const QStringList&)
  {
    // ADD_FAILURE does not leave the function, so the callback can still return a value and the
    // read goes on as if cancelled.
    ADD_FAILURE() << "no choice is asked for one session";
    return std::nullopt;
  }
};

// Rows are given as uid, status and time. Uids are cut to 16 bits, so 70000 becomes 70000 - 65536
// = 4464. The uid list follows first appearance in time order: 3 at 10, then 4464 and 2 at 20; the
// second row of node 3 adds nothing.
TEST_F(SqliteLogReader, ReadsTheOnlySessionInTimeOrderWithoutAsking)
{
  {
    SqliteLogFile file(path_);
    file.addSession(7, "2024-03-05T10:20:30", "<root/>");
    // Stored out of time order; the two rows at time 20 keep the order they were stored in.
    file.addTransitions(7, {{3, 1, 30}, {70000, 1, 20}, {2, 2, 20}, {3, 2, 10}});
    // Session 8 has rows but no definition, so it does not count as a second session. Its row at
    // time 1 would come first if it were read.
    file.addTransitions(8, {{9, 3, 1}});
  }
  const auto log = reader_.read(path_, unexpectedChoice);
  ASSERT_TRUE(log) << log.error();
  EXPECT_EQ(log->tree_xml, "<root/>");
  EXPECT_EQ(log->log_info->transitions, (std::vector<LogTransition>{{Microseconds{10}, 3, NodeStatus::SUCCESS},
                                                                    {Microseconds{20}, 4464, NodeStatus::RUNNING},
                                                                    {Microseconds{20}, 2, NodeStatus::SUCCESS},
                                                                    {Microseconds{30}, 3, NodeStatus::RUNNING}}))
    << "other sessions' rows are never read";
  EXPECT_EQ(*log->log_info->node_uids, (std::vector<uint16_t>{3, 4464, 2}));
  EXPECT_FALSE(log->log_info->unsorted);
  EXPECT_TRUE(log->log_info->snapshots.empty());
}

// The index alone decides, as the first two dates are the same. Dates that are empty or unreadable
// are offered as empty strings and keep their place, so index 3 still means session 4.
TEST_F(SqliteLogReader, ChoosesSessionsByIndexEvenWhenTheirDatesAreAlike)
{
  {
    SqliteLogFile file(path_);
    file.addSession(1, "2024-03-05T10:20:30", "<first/>");
    file.addSession(2, "2024-03-05T10:20:30", "<second/>");
    file.addSession(3, "", "<third/>");
    file.addSession(4, "not a date", "<fourth/>");
    file.addTransitions(2, {{5, 1, 100}});
    file.addTransitions(4, {{6, 2, 200}});
  }
  const auto second = reader_.read(path_, pick(1));
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(offered_, (QStringList{"Tue Mar 5 10:20:30 2024", "Tue Mar 5 10:20:30 2024", "", ""}));
  EXPECT_EQ(second->tree_xml, "<second/>");
  EXPECT_EQ(second->log_info->transitions, (std::vector<LogTransition>{{Microseconds{100}, 5, NodeStatus::RUNNING}}));

  const auto fourth = reader_.read(path_, pick(3));
  ASSERT_TRUE(fourth) << fourth.error();
  EXPECT_EQ(fourth->tree_xml, "<fourth/>");
  EXPECT_EQ(fourth->log_info->transitions, (std::vector<LogTransition>{{Microseconds{200}, 6, NodeStatus::SUCCESS}}));

  const auto empty = reader_.read(path_, pick(2));
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->log_info->transitions.empty()) << "a session without transitions is an empty log";
  EXPECT_TRUE(empty->log_info->node_uids->empty());
}

TEST_F(SqliteLogReader, RefusesWhatIsNoReadableLogWithItsErrorText)
{
  // One way to spoil a log: make prepares the file at the given path, choice is what the chooser
  // answers, and error is the exact text expected.
  struct Case
  {
    const char* what;
    std::function<void(const QString&)> make;
    std::optional<qsizetype> choice;
    std::string error;
  };
  auto write = [](QByteArray bytes) {
    // The bytes are copied into the inner function, since it is called long after write has
    // returned.
    return [bytes](const QString& path) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(bytes);
    };
  };
  // The missing file has to stay first, because the check after the loop looks for case0.db3. A
  // choice of 0 is a filler where the read fails or has a single session.
  const Case cases[] = {
    {"missing file", [](const QString&) {}, 0, "Error: connection with database failed"},
    {"not a database", write(QByteArray(4096, 'x')), 0,
     "Error: Definitions query with database failed: \nfile is not a database Unable to execute statement"},
    {"no Definitions table",
     [](const QString& path) {
       SqliteLogFile file(path);
       file.exec("DROP TABLE Definitions");
     },
     0, "Error: Definitions query with database failed: \nno such table: Definitions Unable to execute statement"},
    {"no session", [](const QString& path) { SqliteLogFile file(path); }, 0, "Error: No Definitions in database"},
    {"choice cancelled",
     [](const QString& path) {
       // Two sessions are needed here, or the chooser would not be asked and could not cancel.
       SqliteLogFile file(path);
       file.addSession(1, "", "<a/>");
       file.addSession(2, "", "<b/>");
     },
     std::nullopt, "Canceled by the user"},
    {"no Transitions table",
     [](const QString& path) {
       // The false leaves out the Transitions table, so the tree can be found but its rows cannot.
       SqliteLogFile file(path, false);
       file.addSession(1, "", "<a/>");
     },
     0, "Error: Transitions query with database failed"},
    {"Transitions without a uid column",
     [](const QString& path) {
       SqliteLogFile file(path, false);
       file.exec("CREATE TABLE Transitions (timestamp INTEGER, session_id INTEGER, state INTEGER)");
       file.addSession(1, "", "<a/>");
     },
     0, "Error: Transitions query with database failed"},
  };
  int index = 0;
  for (const Case& c : cases)
  {
    // A fresh file name per case keeps one case from seeing the tables of another.
    const QString path = dir_.filePath(QString("case%1.db3").arg(index++));
    c.make(path);
    const auto log = reader_.read(path, pick(c.choice));
    ASSERT_FALSE(log) << c.what;
    EXPECT_EQ(log.error(), c.error) << c.what;
  }
  // SQLite creates a missing database when it is opened with its default flags, so this would
  // catch a reader that opens it for writing.
  EXPECT_FALSE(QFile::exists(dir_.filePath("case0.db3"))) << "a missing file is not created";
}

// Compares the file byte for byte around a read, and the directory listing for side files.
TEST_F(SqliteLogReader, LeavesTheDatabaseAsItWas)
{
  {
    SqliteLogFile file(path_);
    file.addSession(1, "", "<a/>");
    file.addTransitions(1, {{1, 1, 1}});
  }
  QFile before(path_);
  ASSERT_TRUE(before.open(QIODevice::ReadOnly));
  const QByteArray bytes = before.readAll();
  before.close();
  ASSERT_TRUE(reader_.read(path_, unexpectedChoice));
  QFile after(path_);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), bytes);
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"run.db3"}) << "no journal is left behind";
}
}  // namespace
