#pragma once

#include <QWidget>

#include <map>
#include <vector>

#include <vantu2/basic_types.h>
#include <vantu2/log_query.h>

class QEvent;
class QMouseEvent;
class QPaintEvent;
class ReplaySlider;
class TimelineGeometry;

// The strip above the replay slider: one lane per visible query with its running spans as bars
// and its successes and failures as ticks, over the replay's time range. Its margins follow the
// slider's handle, so that a time lies above the slider position of the same time. A press
// asks to seek there; hovering a lane shows the query's statistics.
class TimelineWidget : public QWidget
{
  Q_OBJECT

public:
  explicit TimelineWidget(QWidget* parent = nullptr);
  ~TimelineWidget() override;

  void setTimeRange(Microseconds start, Microseconds duration);
  // Replaces a stored query of the same uid. The queries stay shared: their visibility, order,
  // colour and results are read at every repaint.
  void addQueryResult(vantu::LogQuery::Ptr query);
  void removeQueryResults(int uid);
  void setSlider(ReplaySlider* slider);
  void clear();
  // Writes the picture as SVG to `path` + ".svg".
  void exportImage(const QString& path);
  std::vector<vantu::LogQuery::Ptr> visibleQueriesOrdered() const;
  // Half the slider handle's width, rounded up; 0 without a slider.
  int getSliderMargin() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

public slots:
  // The lanes may have changed: new minimum height, repaint.
  void onQueriesChaned();

signals:
  // An absolute time, in the log's time base.
  void seekRequested(Microseconds time);
  void timeRangeChangeRequested(Microseconds start, Microseconds duration);

protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  TimelineGeometry areas() const;

  Microseconds _start_time{0};
  Microseconds _duration{0};
  std::map<int, vantu::LogQuery::Ptr> _queries;
  ReplaySlider* _replay_slider = nullptr;
};
