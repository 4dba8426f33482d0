#pragma once

#include "log_parser.h"
#include "log_writer.h"

#include <QObject>

// Answers every call of both log interfaces without doing anything; each plug-in below decides
// which interfaces it declares and under which name.
class FakeLogPlugin : public QObject, public LogParser, public LogWriter
{
public:
  FakeLogPlugin(QString name, QString suffix) : _name(std::move(name)), _suffix(std::move(suffix)) {}

  QString name() const override { return _name; }
  QStringList acceptingFileSuffix() const override { return {_suffix}; }
  QString suggestedFileSuffix() const override { return _suffix; }
  vantu::Valid parse(const QString&) override { return std::unexpected("not a real parser"); }
  vantu::Valid startLogging(QString, QString, QString) override { return std::unexpected("not a real writer"); }
  void appendTransition(Microseconds, BT::NodeStatus, uint16_t) override {}

private:
  QString _name;
  QString _suffix;
};
