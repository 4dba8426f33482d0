#pragma once

#include <cstdint>
#include <vector>

#include <QSqlDatabase>
#include <QString>

// An SQLite log made with SQL statements: the table Definitions (session_id, date, xml_tree) and
// the table Transitions (session_id, uid, state, timestamp), written through a connection of its own.
namespace test_logs
{
struct SqliteTransition
{
  int64_t uid;  // wider than a uid, so that tests can store values beyond 16 bits
  int state;
  int64_t timestamp;
};

class SqliteLogFile
{
public:
  // Creates the file with both tables; `with_transitions` false leaves the Transitions table out.
  explicit SqliteLogFile(const QString& path, bool with_transitions = true);
  ~SqliteLogFile();
  SqliteLogFile(const SqliteLogFile&) = delete;
  SqliteLogFile& operator=(const SqliteLogFile&) = delete;

  // `date` is stored as text, as SQLite keeps dates.
  void addSession(int64_t session_id, const QString& date, const QByteArray& xml_tree);
  // In the order given, in one transaction.
  void addTransitions(int64_t session_id, const std::vector<SqliteTransition>& transitions);
  // Runs one statement; false when it fails.
  bool exec(const QString& sql);
  // Writes everything out and releases the file.
  void close();

private:
  QString _connection_name;
};
}  // namespace test_logs
