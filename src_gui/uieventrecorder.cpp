#include "uieventrecorder.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSaveFile>
#include <QWidget>

#include "recorded_keys.h"

namespace
{
constexpr qint64 kDoubleClickMs = 400;
constexpr int kDoubleClickDistance = 10;
constexpr int kMostSelectorParts = 6;
// What a recording holds in place of text typed into a password or other hidden field.
const QString kHiddenText = QStringLiteral("<hidden>");

bool IsHiddenInput(const QWidget* widget)
{
  if (const auto* edit = qobject_cast<const QLineEdit*>(widget); edit && edit->echoMode() != QLineEdit::Normal)
  {
    return true;
  }
  return widget->inputMethodHints() & (Qt::ImhHiddenText | Qt::ImhSensitiveData);
}

QJsonObject TypeParams(const QString& target, const QString& text)
{
  return {{"target", target}, {"text", text}, {"clear_first", false}};
}
}  // namespace

UIEventRecorder::UIEventRecorder(const QString& outputPath, QObject* parent)
  : QObject(parent), _output_path(outputPath), _start_time(QDateTime::currentDateTime())
{
  _timer.start();
}

UIEventRecorder::~UIEventRecorder()
{
  save();
}

void UIEventRecorder::install(QObject* app)
{
  app->installEventFilter(this);
  qInfo() << "[UIEventRecorder] Recording UI events to:" << _output_path;
}

qint64 UIEventRecorder::elapsedMs() const
{
  return _timer.elapsed();
}

QString UIEventRecorder::buildSelector(QWidget* widget)
{
  if (!widget)
  {
    return {};
  }
  if (!widget->objectName().isEmpty())
  {
    return "#" + widget->objectName();
  }
  QStringList parts;
  for (const QWidget* current = widget; current; current = current->parentWidget())
  {
    const QString name = current->objectName();
    parts.prepend(name.isEmpty() ? "." + QString::fromLatin1(current->metaObject()->className()) : "#" + name);
    if (name == "mainWindow" || parts.size() >= kMostSelectorParts)
    {
      break;
    }
  }
  return parts.join('/');
}

bool UIEventRecorder::eventFilter(QObject* watched, QEvent* event)
{
  const QEvent::Type type = event->type();
  if (type == QEvent::Shortcut)
  {
    // Delivered to the action or shortcut object, not to a widget.
    onShortcut();
    return false;
  }
  if (type != QEvent::FocusIn && type != QEvent::FocusOut && type != QEvent::MouseButtonPress &&
      type != QEvent::MouseButtonDblClick && type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
  {
    return false;
  }
  if (!watched->isWidgetType())
  {
    return false;
  }
  auto* widget = static_cast<QWidget*>(watched);
  switch (type)
  {
  case QEvent::FocusIn:
    _focused_widget = widget;
    break;
  case QEvent::FocusOut:
    if (widget == _focused_widget)
    {
      flushPendingText();
    }
    break;
  case QEvent::MouseButtonPress:
  // The toolkit delivers the second press of a double click as this event alone.
  case QEvent::MouseButtonDblClick:
    onMousePress(widget, static_cast<const QMouseEvent&>(*event));
    break;
  case QEvent::KeyPress:
    onKeyPress(widget, static_cast<const QKeyEvent&>(*event));
    break;
  default:
    onShortcutOverride(widget, static_cast<const QKeyEvent&>(*event));
    break;
  }
  return false;
}

// An unhandled press travels up through the parents, each seeing it in turn: it counts at the
// widget that received it first, as one press with the same time and button or key.
bool UIEventRecorder::takeOnce(TakenPress& taken, QWidget* receiver, const QInputEvent& event, int what)
{
  const bool passedOn = taken.receiver && receiver != taken.receiver && receiver->isAncestorOf(taken.receiver) &&
                        taken.type == event.type() && taken.timestamp == event.timestamp() && taken.what == what;
  if (passedOn)
  {
    return false;
  }
  taken = TakenPress{receiver, event.type(), event.timestamp(), what};
  return true;
}

void UIEventRecorder::onMousePress(QWidget* receiver, const QMouseEvent& event)
{
  const Qt::MouseButton button = event.button();
  if ((button != Qt::LeftButton && button != Qt::RightButton) || !takeOnce(_taken_mouse, receiver, event, button))
  {
    return;
  }
  const QString selector = buildSelector(receiver);
  if (button == Qt::RightButton)
  {
    recordAction("click", {{"target", selector}, {"button", "right"}});
    return;
  }

  flushPendingText();
  const qint64 now = elapsedMs();
  const QPoint pos = event.position().toPoint();
  // Only a press right after the click it completes: a step recorded in between is never lost.
  const bool completesClick = receiver == _last_click_widget && _last_click_step == _actions.size() - 1 &&
                              now - _last_click_time < kDoubleClickMs &&
                              (pos - _last_click_pos).manhattanLength() < kDoubleClickDistance;
  if (completesClick)
  {
    _actions.removeLast();
    recordAction("double_click", {{"target", selector}});
    _last_click_widget = nullptr;
    return;
  }
  recordAction("click", {{"target", selector}});
  _last_click_widget = receiver;
  _last_click_time = now;
  _last_click_pos = pos;
  _last_click_step = _actions.size() - 1;
}

void UIEventRecorder::onKeyPress(QWidget* receiver, const QKeyEvent& event)
{
  // The key reached a widget: the shortcut map did not take it.
  _shortcut_sequence.clear();
  if (event.isAutoRepeat() || IsLoneModifierKey(event.key()) || !takeOnce(_taken_key, receiver, event, event.key()))
  {
    return;
  }
  const QString selector = buildSelector(receiver);
  if (!CountsAsTyping(event.text(), event.modifiers()))
  {
    flushPendingText();
    recordAction("key_sequence",
                 {{"target", selector}, {"sequence", RecordedKeySequence(event.key(), event.modifiers())}});
    return;
  }
  // Typing into the same widget again after a flush starts a new step, with its own time.
  if (selector != _pending_text_selector || _pending_text.isEmpty())
  {
    flushPendingText();
    _pending_text_selector = selector;
    _pending_text_time = elapsedMs();
  }
  if (IsHiddenInput(receiver))
  {
    _pending_text = kHiddenText;
  }
  else
  {
    _pending_text += event.text();
  }
}

// Sent to the focus widget before each key press; when a shortcut then takes the key, no key
// press follows, and the shortcut event is the only sign of it.
void UIEventRecorder::onShortcutOverride(QWidget* receiver, const QKeyEvent& event)
{
  if (event.isAutoRepeat() || IsLoneModifierKey(event.key()) || !takeOnce(_taken_key, receiver, event, event.key()))
  {
    return;
  }
  _shortcut_target = buildSelector(receiver);
  _shortcut_sequence = RecordedKeySequence(event.key(), event.modifiers());
}

void UIEventRecorder::onShortcut()
{
  if (_shortcut_sequence.isEmpty())
  {
    return;
  }
  flushPendingText();
  recordAction("key_sequence", {{"target", _shortcut_target}, {"sequence", _shortcut_sequence}});
  _shortcut_sequence.clear();
}

void UIEventRecorder::recordAction(const QString& command, const QJsonObject& params)
{
  _actions.append(QJsonObject{{"command", command}, {"params", params}, {"timestamp_ms", elapsedMs()}});
}

void UIEventRecorder::flushPendingText()
{
  if (_pending_text.isEmpty())
  {
    return;
  }
  recordAction("type", TypeParams(_pending_text_selector, _pending_text));
  _pending_text.clear();
}

void UIEventRecorder::save()
{
  if (!_pending_text.isEmpty())
  {
    _actions.append(QJsonObject{{"command", "type"},
                                {"params", TypeParams(_pending_text_selector, _pending_text)},
                                {"timestamp_ms", _pending_text_time}});
    _pending_text.clear();
  }
  if (_actions.isEmpty())
  {
    qInfo() << "[UIEventRecorder] No actions recorded, skipping save";
    return;
  }

  const QString started = _start_time.toString(Qt::ISODate);
  const QJsonObject recording{
      {"name", "Recorded Session - " + started},
      {"description", "UI recording for debugging. Replay with Marionex."},
      {"recorded_at", started},
      {"action_count", _actions.size()},
      {"tests", QJsonArray{QJsonObject{{"name", "Recorded Actions"}, {"steps", _actions}}}},
  };
  // Written beside the old file and renamed over it: a failed write never leaves half a file.
  const bool replacing = QFileInfo::exists(_output_path);
  QSaveFile file(_output_path);
  if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(recording).toJson(QJsonDocument::Indented)) < 0 ||
      !file.commit())
  {
    qWarning() << "[UIEventRecorder] Failed to write recording to:" << _output_path;
    return;
  }
  if (replacing)
  {
    qInfo() << "[UIEventRecorder] Saved" << _actions.size() << "actions to:" << _output_path
            << "(replaced the earlier file)";
  }
  else
  {
    qInfo() << "[UIEventRecorder] Saved" << _actions.size() << "actions to:" << _output_path;
  }
}
