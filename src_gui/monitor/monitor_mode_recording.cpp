// Recording the executor's transitions into a log file through a writer plug-in, and the live log.
#include <QDebug>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>

#include "data_controller.h"
#include "log_writer.h"
#include "monitor/log_popup.h"
#include "monitor/monitor_dialogs.h"
#include "monitor/monitor_mode.h"
#include "monitor/zmq_communication_manager.h"
#include "plugins_registry.h"
#include "ui_monitor_side_panel.h"

namespace
{
// Feeds the executor's transitions to two independent takers, a log file written by a plug-in and
// a live popup. Starting either one claims the recording from the communication manager and then
// connects to its transition signal; stopping disconnects and gives the claim back. A start that
// fails switches its toggle off with the signals blocked, so the stop steps do not run for
// something that never began. When recording ends without the user asking, the toggles go off in
// the same quiet way and the stop steps are called directly.
void SwitchOffQuietly(QPushButton* toggle)
{
  const QSignalBlocker blocker(toggle);
  toggle->setChecked(false);
}
}  // namespace

// The names used as keys here are the ones that the logger setting is looked up by in
// startRecordingInto.
void MonitorMode::initWriters()
{
  for (const auto& [name, writer] : PluginRegistry<LogWriter>::instance().registered())
  {
    _writers_by_name.insert(name, writer);
  }
}

void MonitorMode::onRecordToggled(bool checked)
{
  checked ? onRecordingStarted() : onRecordingStopped();
}

void MonitorMode::onLogToggled(bool checked)
{
  checked ? onLoggingStarted() : onLoggingStopped();
}

// The toggle never shows a recording that is not happening.
void MonitorMode::onRecordingStarted()
{
  if (_writers_by_name.isEmpty())
  {
    SwitchOffQuietly(ui_left_panel->buttonRecord);
    warnLater(tr("Error"), tr("No plugins available to write logs"));
    return;
  }
  if (const vantu::Valid started = startRecordingInto(); !started)
  {
    // An empty error means that the user cancelled or the toggle went off during the dialog:
    // nothing to warn about, but the toggle still has to be off.
    if (!started.error().empty())
    {
      warnLater(tr("Error"), tr("Failed to start recording: ") + QString::fromStdString(started.error()));
    }
    _current_writer.reset();
    SwitchOffQuietly(ui_left_panel->buttonRecord);
  }
}

// Goes from writer to path, then to the claim and the open file, and sets the members once all of
// that has worked. A failure on the way therefore leaves no half-started recording in them. The
// error is empty when there is nothing to tell the user.
vantu::Valid MonitorMode::startRecordingInto()
{
  const QString name = QSettings().value("Settings::monitor_current_logger").toString();
  // Without a setting the first registered writer is taken. A name that is set but not registered
  // ends in the error below, not in a silent switch to another writer.
  const auto chosen = name.isEmpty() ? _writers_by_name.constBegin() : _writers_by_name.constFind(name);
  if (chosen == _writers_by_name.constEnd())
  {
    return std::unexpected("No compatible plugin available for logging");
  }
  const std::shared_ptr<LogWriter> writer = chosen.value();
  const QString suffix = writer->suggestedFileSuffix();
  const QString path =
    _dialogs->saveLogFile(_left_panel, tr("%0 Log file (*.%1)").arg(writer->name(), suffix), suffix);
  // While the dialog was open the connection may have ended, and another begun: its end
  // switched the toggle off.
  if (path.isEmpty() || !ui_left_panel->buttonRecord->isChecked())
  {
    return std::unexpected(std::string());
  }
  // Claimed after the dialog, so that a cancelled one has nothing to give back.
  const auto recording = _zmq_manager->startLoggingFile();
  if (!recording)
  {
    return std::unexpected(recording.error());
  }
  if (const vantu::Valid opened = writer->startLogging(path, recording->first, recording->second); !opened)
  {
    QString error = QString::fromStdString(opened.error());
    // The claim was already taken when the file failed to open, so it is given back here. If that
    // fails too, the user gets both messages, one under the other.
    if (const vantu::Valid released = _zmq_manager->stopLoggingFile(); !released)
    {
      error += "\n" + tr("Failed to stop recording: ") + QString::fromStdString(released.error());
    }
    return std::unexpected(error.toStdString());
  }
  _current_writer = writer;
  _record_path = path;
  // Otherwise lastWritten() could report a time from the previous recording.
  _last_written.reset();
  // A connection left from before would hand every transition to the writer twice.
  disconnect(_recording_connection);
  _recording_connection =
    connect(_zmq_manager, &ZMQCommunicationManager::transitionRecorded, this, &MonitorMode::onTransitionRecorded);
  return {};
}

// Cuts the flow of transitions first, then gives back the claim, then closes the file. A failed
// release is reported but does not keep the file from being closed.
void MonitorMode::onRecordingStopped()
{
  disconnect(_recording_connection);
  if (const vantu::Valid released = _zmq_manager->stopLoggingFile(); !released)
  {
    warnLater(tr("Error"), tr("Failed to stop recording: ") + QString::fromStdString(released.error()));
  }
  if (_current_writer != nullptr)
  {
    // A write that failed while recording is reported here: the writer keeps its first error.
    if (const vantu::Valid closed = _current_writer->stopLogging(); !closed)
    {
      warnLater(tr("Error"), tr("Failed to stop recording: ") + QString::fromStdString(closed.error()));
    }
    _current_writer.reset();
  }
}

void MonitorMode::onTransitionRecorded(vantu::LogTransition transition)
{
  if (_current_writer != nullptr)
  {
    _current_writer->appendTransition(transition.timestamp, transition.status, transition.node_uid);
    _last_written = transition.timestamp;
  }
}

// Takes the claim before touching the popup, so a refused start opens no window and leaves an open
// one as it was.
void MonitorMode::onLoggingStarted()
{
  const auto recording = _zmq_manager->startLoggingLive();
  if (!recording)
  {
    if (!recording.error().empty())
    {
      warnLater(tr("Error"), tr("Failed to start logging: ") + QString::fromStdString(recording.error()));
    }
    SwitchOffQuietly(ui_left_panel->buttonLog);
    return;
  }
  // Stopping the live log leaves its window open; a new start empties and reuses that window.
  if (_log_popup != nullptr)
  {
    _log_popup->reset(recording->second);
  }
  else
  {
    LogPopup* popup = new LogPopup(_data_controller, recording->second);
    _log_popup = popup;
    // A window closed while a newer one is open leaves the newer one alone.
    connect(popup, &QObject::destroyed, this, [this, popup] {
      // The popup is being destroyed here, so its pointer is compared but not followed.
      if (_log_popup == popup)
      {
        _log_popup = nullptr;
        // Not switched off quietly, unlike elsewhere: the toggle's signal is wanted here, to run
        // the stop steps.
        ui_left_panel->buttonLog->setChecked(false);
      }
    });
    popup->show();
  }
  disconnect(_logging_connection);
  _logging_connection =
    connect(_zmq_manager, &ZMQCommunicationManager::transitionRecorded, this, &MonitorMode::onTransitionLogged);
}

void MonitorMode::onLoggingStopped()
{
  disconnect(_logging_connection);
  if (const vantu::Valid released = _zmq_manager->stopLoggingLive(); !released)
  {
    warnLater(tr("Error"), tr("Failed to stop logging: ") + QString::fromStdString(released.error()));
  }
}

// The popup shows each transition with the status before it, which is remembered here per node. A
// node without an entry counts as IDLE: if its first transition is RUNNING and the next SUCCESS,
// the popup gets IDLE and then RUNNING as the previous status.
void MonitorMode::onTransitionLogged(vantu::LogTransition transition)
{
  if (_log_popup == nullptr)
  {
    return;
  }
  const auto entry = _last_statuses.try_emplace(transition.node_uid, BT::NodeStatus::IDLE).first;
  const BT::NodeStatus previous = entry->second;
  entry->second = transition.status;
  _log_popup->addTransitions(transition, _data_controller->getNodeNameWithUID(transition.node_uid), previous);
}

// The end of a connection switched both toggles off quietly; the stop steps run here, so the
// file is complete and the client holds no claim on a recording that a later connection would
// otherwise keep feeding into this file.
void MonitorMode::endRecordingAndLiveLog()
{
  // The toggles cannot be asked, being off already, so the writer and the connections tell what is
  // still running. After a normal stop these are empty and nothing is stopped twice.
  if (_current_writer != nullptr || _recording_connection)
  {
    onRecordingStopped();
  }
  if (_logging_connection)
  {
    onLoggingStopped();
  }
}

namespace
{
// Microseconds as seconds with three decimals: 1234567 becomes "1.235".
QString seconds(Microseconds time)
{
  return QString::number(static_cast<double>(time.count()) / 1e6, 'f', 3);
}
}  // namespace

QString MonitorMode::lastWritten() const
{
  return _last_written ? tr("The last transition written is at %1 s.").arg(seconds(*_last_written))
                       : tr("No transition was written.");
}

// Both times are in microseconds. From 2500000 to 4000000 gives a warning about a gap from 2.500 s
// to 4.000 s; equal times mean no gap and just an information line. With a file and the live log
// both running, the file is the one named.
void MonitorMode::onRecordingResumed(qint64 from, qint64 to)
{
  const QString what = _current_writer != nullptr ? tr("The recording into %1").arg(_record_path) : tr("The live log");
  if (to > from)
  {
    qWarning().noquote() << tr("%1 goes on after the connection was lost: nothing was recorded from %2 s to %3 s.")
                              .arg(what, seconds(Microseconds(from)), seconds(Microseconds(to)));
  }
  else
  {
    qInfo().noquote() << tr("%1 goes on after the connection was lost: the executor kept recording meanwhile.")
                           .arg(what);
  }
}

// Not asked for by the user, so told to the user.
void MonitorMode::onRecordingEnded(const QString& reason)
{
  // Read before endRecordingAndLiveLog(), which drops the writer; the text below is put together
  // early for the same reason.
  const bool recording = _current_writer != nullptr;
  if (!recording && !_logging_connection)
  {
    return;
  }
  const QString text = recording ? tr("The recording into %1 ended: %2.\n%3").arg(_record_path, reason, lastWritten())
                                 : tr("The live log ended: %1.").arg(reason);
  SwitchOffQuietly(ui_left_panel->buttonRecord);
  SwitchOffQuietly(ui_left_panel->buttonLog);
  endRecordingAndLiveLog();
  warnLater(tr("Recording ended"), text);
}

void MonitorMode::closeLogPopup()
{
  if (_log_popup != nullptr)
  {
    _log_popup->close();
  }
}
