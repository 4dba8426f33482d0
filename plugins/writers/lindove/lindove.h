#pragma once

#include <QObject>
#include <QTimer>

#include "file_logger2_writer.h"
#include "log_writer.h"

// The writer of FileLogger2 logs (".btlog"), filed as "FileLogger2".
class Lindove : public QObject, public LogWriter
{
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "com.pellomarrobotics.LogWriter")
  Q_INTERFACES(LogWriter)

public:
  Lindove();

  vantu::Valid startLogging(QString path, QString treeXml, QString firstTimestamp) override;
  vantu::Valid stopLogging() override;
  QString suggestedFileSuffix() const override;
  QString name() const override;
  void appendTransition(Microseconds timestamp, BT::NodeStatus status, uint16_t node_uid) override;

private:
  vantu::FileLogger2Writer _writer;
  // Runs once a second at most while records wait in the file's buffer, so that a crash loses
  // no more than the last second of a run.
  QTimer _flush_timer;
};
