#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class QInputEvent;
class QKeyEvent;
class QMouseEvent;
class QWidget;

// Watches what a user does in the whole program, as an application-wide event filter, and
// writes it when destroyed as a JSON recording of automation steps (click, double_click, type,
// key_sequence), each with a selector of the widget and the time since recording began.
class UIEventRecorder : public QObject
{
  Q_OBJECT

public:
  explicit UIEventRecorder(const QString& outputPath, QObject* parent = nullptr);
  ~UIEventRecorder() override;

  void install(QObject* app);
  // Writes the file, replacing any earlier one; writes nothing while no step was recorded.
  void save();
  qint64 actionCount() const { return _actions.size(); }

  bool eventFilter(QObject* watched, QEvent* event) override;

  // "#name" for a named widget, else a path of "#name" and ".Class" parts up to the main window.
  static QString buildSelector(QWidget* widget);

private:
  // The press last taken, so that the same press passed on to the parents is not taken again.
  struct TakenPress
  {
    QPointer<QWidget> receiver;
    QEvent::Type type = QEvent::None;
    quint64 timestamp = 0;
    int what = 0;  // the button or the key
  };

  void onMousePress(QWidget* receiver, const QMouseEvent& event);
  void onKeyPress(QWidget* receiver, const QKeyEvent& event);
  void onShortcutOverride(QWidget* receiver, const QKeyEvent& event);
  void onShortcut();
  bool takeOnce(TakenPress& taken, QWidget* receiver, const QInputEvent& event, int what);
  void recordAction(const QString& command, const QJsonObject& params);
  void flushPendingText();
  qint64 elapsedMs() const;

  QString _output_path;
  QJsonArray _actions;
  QElapsedTimer _timer;
  QDateTime _start_time;
  QPointer<QWidget> _last_click_widget;
  qint64 _last_click_time = 0;
  QPoint _last_click_pos;
  qsizetype _last_click_step = -1;
  QPointer<QWidget> _focused_widget;
  QString _pending_text;
  QString _pending_text_selector;
  qint64 _pending_text_time = 0;
  TakenPress _taken_mouse;
  TakenPress _taken_key;
  // A key that the shortcut map may take before any widget sees it: {selector, sequence}.
  QString _shortcut_target;
  QString _shortcut_sequence;
};
