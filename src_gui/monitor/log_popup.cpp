/*
 * Turns the executor's transitions into rows of a log window that fills in batches. addTransitions
 * stamps a transition with the reference time and queues it, and the first one queued starts a
 * zero timer whose showPending hands the queue to the model and scrolls to the newest row.
 */
#include "monitor/log_popup.h"

#include <QTimer>
#include <QVBoxLayout>

#include "utils/dialog_geometry.h"
#include "widgets/transitions_widget.h"

namespace
{
constexpr const char* kGeometryKey = "LogPopup::geometry";
}  // namespace

Microseconds ReferenceTime(const QString& text)
{
  bool ok = false;
  const qint64 value = text.toLongLong(&ok);
  return Microseconds(ok ? value : 0);
}

MonitorMode::LogPopup::LogPopup(DataController* dataController, const QString& firstTimestamp)
  : QDialog(nullptr, Qt::WindowStaysOnTopHint)
  , _model(new TransitionsModel(dataController, this))
  , _widget(new TransitionsWidget(this))
  , _ref_timestamp(ReferenceTime(firstTimestamp))
{
  setObjectName("monitorLogPopup");
  setAttribute(Qt::WA_DeleteOnClose);
  setAutoFillBackground(true);
  setWindowTitle(tr("Monitor Log"));
  _widget->setInteractiveMode(false);
  _widget->setModel(_model, Microseconds(0), Microseconds(0));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(_widget);
  RestoreDialogGeometry(this, kGeometryKey);
}

MonitorMode::LogPopup::~LogPopup()
{
  // WA_DeleteOnClose makes closing the window end here too, so its last geometry is what gets
  // saved.
  SaveDialogGeometry(this, kGeometryKey);
}

void MonitorMode::LogPopup::reset(const QString& firstTimestamp)
{
  _ref_timestamp = ReferenceTime(firstTimestamp);
  // Queued rows already carry the old reference time and would otherwise show up in the cleared
  // table.
  _pending.clear();
  _model->clear();
}

void MonitorMode::LogPopup::addTransitions(const vantu::LogTransition& transition, const QString& nodeName,
                                          BT::NodeStatus statusPrev)
{
  if (_pending.empty())
  {
    QTimer::singleShot(0, this, [this] { showPending(); });
  }
  _pending.push_back({transition.timestamp + _ref_timestamp, transition.node_uid, nodeName, transition.status, statusPrev});
}

void MonitorMode::LogPopup::showPending()
{
  // reset() empties the queue but leaves the timer running, so it can fire with nothing to show.
  if (_pending.empty())
  {
    return;
  }
  _model->addLiveTransitions(_pending);
  _pending.clear();
  _widget->scrollToBottom();
}
