#pragma once

#include <QObject>

#include "log_parser.h"
#include "log_writer.h"

// A plug-in for tests only: implements both log interfaces with nothing but what they require,
// and lets the test reach the globals of its own copy of the core.
class TestLogPlugin : public QObject, public LogParser, public LogWriter
{
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "com.pellomarrobotics.LogParser")
  Q_INTERFACES(LogParser LogWriter)

public:
  QStringList acceptingFileSuffix() const override;
  QString name() const override;
  vantu::Valid parse(const QString& path) override;

  vantu::Valid startLogging(QString path, QString treeXml, QString firstTimestamp) override;
  QString suggestedFileSuffix() const override;
  void appendTransition(Microseconds timestamp, BT::NodeStatus status, uint16_t node_uid) override;

  Q_INVOKABLE int currentFormat() const;
  Q_INVOKABLE void setCurrentFormat(int format);
  Q_INVOKABLE uint drawUid();

private:
  QString _log_path;
};
