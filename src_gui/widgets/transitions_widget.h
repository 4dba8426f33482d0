#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>

#include <vantu2/basic_types.h>

class QRect;
class QResizeEvent;
class TransitionsFilterModel;
class TransitionsModel;

namespace Ui
{
class TransitionsWidget;
}

// The table of node transitions with its name filter, time range and display options. The log
// replay hands it the log's model, reports its position and answers its seek and time-range
// requests; the monitor's live log shows it without range and focus options.
class TransitionsWidget : public QWidget
{
  Q_OBJECT

public:
  explicit TransitionsWidget(QWidget* parent = nullptr);
  // Stores the display options and which sections are open.
  ~TransitionsWidget() override;

  // Shows `model` (the panel disposes of it when the next one is set); `startTime` and
  // `duration` span the whole log, the origin of every relative time shown.
  void setModel(TransitionsModel* model, Microseconds startTime, Microseconds duration);
  void clear();
  // The window the owner adopted; the time filter is off for exactly the whole log.
  void setTimeRange(Microseconds start, Microseconds duration);
  bool skipIdle() const;
  void setInteractiveMode(bool interactive);
  void scrollToBottom();

  Microseconds relativeTime(Microseconds absolute) const;
  Microseconds absoluteTime(Microseconds relative) const;
  // -1: the log's start; the row count: its end.
  Microseconds absoluteTime(int row) const;
  Microseconds relativeTime(int row) const;

public slots:
  void onPositionUpdated(Microseconds position, int transitionRow);
  void onRangeApplied();

signals:
  // A row was double-clicked; the uid only with "Focus on Double click".
  void seekRequested(Microseconds timestamp, std::optional<uint16_t> node_uid);
  // `start` is absolute.
  void timeRangeChangeRequested(Microseconds start, Microseconds duration);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  // The column widths and the hidden previous-status column.
  void updateTableModel();
  // Full names, the filter words and the idle filter, from the panel's widgets; set before the
  // view is attached, as each goes over every row once it is.
  void applyDisplayOptions();
  // The widest status text, which sizes the rows and the status columns.
  QRect statusTextRect() const;
  void resetTimeRange();
  void applyFilterText();
  void showFilterOptions();
  void onRowDoubleClicked(const QModelIndex& index);
  void updateSections();
  void readSettings();
  void writeSettings() const;

  Ui::TransitionsWidget* ui;
  TransitionsModel* _table_model;
  TransitionsFilterModel* _proxy;
  Microseconds _start_time{0};
  Microseconds _duration{0};
  Microseconds _current_time{0};
  Microseconds _start_time_total{0};
  Microseconds _duration_total{0};
  bool _interactive = true;
};
