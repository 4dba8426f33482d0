#pragma once

#include <QObject>

#include "log_parser.h"

// The reader of flat-buffer logs (".fbl"); it rebuilds their tree as a format-3 document.
class Ombrell : public QObject, public LogParser
{
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "com.pellomarrobotics.LogParser")
  Q_INTERFACES(LogParser)

public:
  QStringList acceptingFileSuffix() const override;
  QString name() const override;
  bool isVersion3() const override;
  vantu::Valid parse(const QString& path) override;
};
