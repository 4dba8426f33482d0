/*
 * Plug-in that accepts logs with the suffix btlog; parsing replaces the inherited tree and log
 * only when it succeeds.
 */
#pragma once

#include <QObject>

#include "log_parser.h"

// The reader of FileLogger2 logs (".btlog").
class Tessaly : public QObject, public LogParser
{
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "com.pellomarrobotics.LogParser")
  Q_INTERFACES(LogParser)

public:
  QStringList acceptingFileSuffix() const override;
  QString name() const override;
  vantu::Valid parse(const QString& path) override;
};
