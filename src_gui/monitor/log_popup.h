#pragma once

#include <QDialog>
#include <QString>

#include <vantu2/basic_types.h>
#include <vantu2/log_info.h>

#include "monitor/monitor_mode.h"

class DataController;
class TransitionsModel;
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
  TransitionsModel* _model;
  TransitionsWidget* _widget;
  Microseconds _ref_timestamp{0};
};

// The reference time the executor reports, read as decimal microseconds; 0 when it is not a number.
Microseconds ReferenceTime(const QString& text);
