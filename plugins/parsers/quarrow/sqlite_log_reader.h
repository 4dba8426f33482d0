#pragma once

#include <functional>
#include <optional>

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "parsed_log.h"
#include "vantu2/expected.h"

namespace vantu
{
// Picks one of several sessions, given their start dates in row order: the index of the chosen
// one, or nothing when the user cancelled.
using SessionChooser = std::function<std::optional<qsizetype>(const QStringList& dates)>;

// Reads one session of an SQLite log (tables Definitions and Transitions) through a connection
// of its own to Qt's "QSQLITE" driver. The database is opened read-only, so a missing file is an
// error and never becomes an empty database.
class SqliteLogReader
{
public:
  explicit SqliteLogReader(QString connection_name);
  ~SqliteLogReader();
  SqliteLogReader(const SqliteLogReader&) = delete;
  SqliteLogReader& operator=(const SqliteLogReader&) = delete;

  // One session: the only one, or the one that `choose` picks when there are several. Its
  // transitions come in time order (rows of one time in the order they were stored); its uids
  // in the order of their first transition.
  Expected<ParsedLog> read(const QString& path, const SessionChooser& choose);

private:
  Expected<std::shared_ptr<LogInfo>> getLogInfoImpl(qint64 session_id) const;
  QSqlDatabase database() const;

  QString _connection_name;
};
}  // namespace vantu
