#include "sqlite_log_reader.h"

#include <bitset>
#include <limits>
#include <vector>

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace vantu
{
namespace
{
constexpr char kConnectionFailed[] = "Error: connection with database failed";
constexpr char kTransitionsFailed[] = "Error: Transitions query with database failed";

struct Session
{
  qint64 id = 0;
  QByteArray tree_xml;
};
}  // namespace

SqliteLogReader::SqliteLogReader(QString connection_name) : _connection_name(std::move(connection_name))
{
  QSqlDatabase::addDatabase("QSQLITE", _connection_name);
}

SqliteLogReader::~SqliteLogReader()
{
  // Qt deletes plug-in objects at process exit, after the SQL module has gone with its
  // connections: only a reader that goes while the application runs removes its own.
  if (QCoreApplication::instance())
  {
    QSqlDatabase::removeDatabase(_connection_name);
  }
}

QSqlDatabase SqliteLogReader::database() const
{
  return QSqlDatabase::database(_connection_name, false);
}

Expected<ParsedLog> SqliteLogReader::read(const QString& path, const SessionChooser& choose)
{
  QSqlDatabase db = database();
  db.close();
  db.setDatabaseName(path);
  db.setConnectOptions("QSQLITE_OPEN_READONLY");
  if (!db.open())
  {
    return std::unexpected(kConnectionFailed);
  }

  QSqlQuery definitions(db);
  definitions.setForwardOnly(true);
  if (!definitions.prepare("SELECT * FROM Definitions") || !definitions.exec())
  {
    return std::unexpected("Error: Definitions query with database failed: \n" +
                           definitions.lastError().text().toStdString());
  }
  std::vector<Session> sessions;
  QStringList dates;
  while (definitions.next())
  {
    sessions.push_back({definitions.value("session_id").toLongLong(), definitions.value("xml_tree").toByteArray()});
    dates << definitions.value("date").toDateTime().toString(Qt::TextDate);
  }
  if (sessions.empty())
  {
    return std::unexpected("Error: No Definitions in database");
  }

  qsizetype chosen = 0;
  if (sessions.size() > 1)
  {
    const std::optional<qsizetype> answer = choose(dates);
    if (!answer || *answer < 0 || *answer >= dates.size())
    {
      return std::unexpected("Canceled by the user");
    }
    chosen = *answer;
  }
  Session& session = sessions[static_cast<size_t>(chosen)];
  Expected<std::shared_ptr<LogInfo>> info = getLogInfoImpl(session.id);
  if (!info)
  {
    return std::unexpected(std::move(info.error()));
  }
  return ParsedLog{std::move(session.tree_xml), std::move(*info)};
}

Expected<std::shared_ptr<LogInfo>> SqliteLogReader::getLogInfoImpl(qint64 session_id) const
{
  QSqlQuery query(database());
  // Rows come and go one at a time, and the time order is the database's job.
  query.setForwardOnly(true);
  if (!query.prepare("SELECT * FROM Transitions WHERE session_id = :session_id ORDER BY timestamp, rowid"))
  {
    return std::unexpected(kTransitionsFailed);
  }
  query.bindValue(":session_id", session_id);
  if (!query.exec())
  {
    return std::unexpected(kTransitionsFailed);
  }
  const QSqlRecord columns = query.record();
  const int uid_column = columns.indexOf("uid");
  const int state_column = columns.indexOf("state");
  const int timestamp_column = columns.indexOf("timestamp");
  if (uid_column < 0 || state_column < 0 || timestamp_column < 0)
  {
    return std::unexpected(kTransitionsFailed);
  }

  auto info = std::make_shared<LogInfo>();
  info->node_uids = std::make_shared<std::vector<uint16_t>>();
  std::bitset<std::numeric_limits<uint16_t>::max() + 1> listed;
  while (query.next())
  {
    // The driver hands integers over as 64-bit values: read so, they need no conversion.
    const auto uid = static_cast<uint16_t>(query.value(uid_column).toLongLong());
    info->transitions.push_back({Microseconds{query.value(timestamp_column).toLongLong()}, uid,
                                 static_cast<BT::NodeStatus>(int32_t(query.value(state_column).toLongLong()))});
    if (!listed.test(uid))
    {
      listed.set(uid);
      info->node_uids->push_back(uid);
    }
  }
  // A database that breaks while its rows are read ends the loop early: the log would be cut short.
  if (query.lastError().isValid())
  {
    return std::unexpected(kTransitionsFailed);
  }
  return info;
}
}  // namespace vantu
