/*
 * Writes SQLite logs for tests through a Qt connection registered under a random name, so several
 * can be open in one process. The constructor opens the file and creates the tables, the add
 * methods look the connection up by that name for each call, and close() ends it, after which they
 * find no connection.
 */
#include "sqlite_log_file.h"

#include <QSqlQuery>
#include <QUuid>

namespace test_logs
{
SqliteLogFile::SqliteLogFile(const QString& path, bool with_transitions)
    : _connection_name(QUuid::createUuid().toString())
{
  QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", _connection_name);
  db.setDatabaseName(path);
  db.open();
  exec("CREATE TABLE Definitions (session_id INTEGER PRIMARY KEY, date TEXT, xml_tree BLOB)");
  if (with_transitions)
  {
    exec("CREATE TABLE Transitions (timestamp INTEGER, session_id INTEGER, uid INTEGER, state INTEGER)");
  }
}

SqliteLogFile::~SqliteLogFile()
{
  close();
}

void SqliteLogFile::addSession(int64_t session_id, const QString& date, const QByteArray& xml_tree)
{
  QSqlQuery query(QSqlDatabase::database(_connection_name));
  query.prepare("INSERT INTO Definitions (session_id, date, xml_tree) VALUES (?, ?, ?)");
  query.addBindValue(static_cast<qint64>(session_id));
  query.addBindValue(date);
  query.addBindValue(xml_tree);
  query.exec();
}

void SqliteLogFile::addTransitions(int64_t session_id, const std::vector<SqliteTransition>& transitions)
{
  QSqlDatabase db = QSqlDatabase::database(_connection_name);
  db.transaction();
  QSqlQuery query(db);
  query.prepare("INSERT INTO Transitions (timestamp, session_id, uid, state) VALUES (?, ?, ?, ?)");
  for (const SqliteTransition& transition : transitions)
  {
    query.bindValue(0, static_cast<qint64>(transition.timestamp));
    query.bindValue(1, static_cast<qint64>(session_id));
    query.bindValue(2, static_cast<qint64>(transition.uid));
    query.bindValue(3, transition.state);
    query.exec();
  }
  db.commit();
}

bool SqliteLogFile::exec(const QString& sql)
{
  QSqlQuery query(QSqlDatabase::database(_connection_name));
  return query.exec(sql);
}

void SqliteLogFile::close()
{
  // Lets the destructor run after an explicit close().
  if (!QSqlDatabase::contains(_connection_name))
  {
    return;
  }
  // The false argument keeps the lookup from reopening the file. No handle is stored in a variable
  // here, because removeDatabase() wants no handle or query left on the connection.
  QSqlDatabase::database(_connection_name, false).close();
  QSqlDatabase::removeDatabase(_connection_name);
}
}  // namespace test_logs
