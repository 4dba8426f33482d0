/*
 * Forwards logging calls to the file writer and limits how long records stay buffered: a
 * transition starts a one-shot timer, whose timeout flushes.
 */
#include "lindove.h"

namespace
{
constexpr int kFlushIntervalMs = 1000;
}  // namespace

Lindove::Lindove()
{
  _flush_timer.setSingleShot(true);
  _flush_timer.setInterval(kFlushIntervalMs);
  connect(&_flush_timer, &QTimer::timeout, this, [this] { _writer.flush(); });
}

vantu::Valid Lindove::startLogging(QString path, QString treeXml, QString firstTimestamp)
{
  return _writer.start(path, treeXml, firstTimestamp);
}

vantu::Valid Lindove::stopLogging()
{
  _flush_timer.stop();
  return _writer.stop();
}

QString Lindove::suggestedFileSuffix() const
{
  return "btlog";
}

QString Lindove::name() const
{
  return "FileLogger2";
}

void Lindove::appendTransition(Microseconds timestamp, BT::NodeStatus status, uint16_t node_uid)
{
  _writer.append(timestamp, status, node_uid);
  // A running timer is left alone, since restarting it on every transition would keep postponing
  // the flush.
  if (_writer.isOpen() && !_flush_timer.isActive())
  {
    _flush_timer.start();
  }
}
