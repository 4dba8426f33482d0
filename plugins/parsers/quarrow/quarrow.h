#pragma once

#include <QObject>

#include "log_parser.h"
#include "sqlite_log_reader.h"

// The reader of SQLite logs (".sqll", ".db3"); asks which session to open when there are several.
class Quarrow : public QObject, public LogParser
{
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "com.pellomarrobotics.LogParser")
  Q_INTERFACES(LogParser)

public:
  QStringList acceptingFileSuffix() const override;
  QString name() const override;
  vantu::Valid parse(const QString& path) override;

private:
  vantu::SqliteLogReader _reader{QStringLiteral("log_parser")};
};
