#pragma once

#include <QDialog>
#include <QString>

#include <vector>

#include <vantu2/basic_types.h>
#include <vantu2/log_info.h>

#include "monitor/monitor_mode.h"
#include "utils/transitions_model.h"

class DataController;
class TransitionsWidget;

// "Monitor Log": the executor's transitions listed as they arrive, over every other window.
// Deletes itself when closed and keeps its geometry for the next one.
class MonitorMode::LogPopup : public QDialog
{
public:
  // `firstTimestamp` is the recording's reference time, decimal microseconds.
  LogPopup(DataController* dataController, const QString& firstTimestamp);
  ~LogPopup() override;

  // A new recording: the rows go, and times count from its reference time.
  void reset(const QString& firstTimestamp);
  void addTransitions(const vantu::LogTransition& transition, const QString& nodeName, BT::NodeStatus statusPrev);

  TransitionsModel* model() const { return _model; }

private:
  // The rows added since the event loop last turned go to the table together: one by one, a
  // busy executor's transitions would take the table longer than they take to come.
  void showPending();

  TransitionsModel* _model;
  TransitionsWidget* _widget;
  Microseconds _ref_timestamp{0};
  std::vector<TransitionsModel::NewTransition> _pending;
};

// The reference time the executor reports, read as decimal microseconds; 0 when it is not a number.
Microseconds ReferenceTime(const QString& text);
