#pragma once

#include <QKeySequence>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <Qt>

class QWidget;

namespace marionex
{

// Synthetic mouse, wheel, keyboard and focus input on live widgets, through Qt Test.
// The null point (0, 0) stands for the centre of the target.
class EventInjector
{
public:
  struct Result
  {
    bool success = false;
    QString error;
  };

  // Each operation with the target check first makes the target's window the active one.
  // The click runs 10 ms later; the result only says that it was scheduled.
  Result click(QWidget* target, Qt::MouseButton button, QPoint pos, Qt::KeyboardModifiers modifiers);
  // Press, release, double-click press, release: what widgets get from a real double click.
  Result doubleClick(QWidget* target, QPoint pos);
  // Press and release, then, once control is back in the event loop, the context-menu request.
  Result rightClick(QWidget* target, QPoint pos);
  Result press(QWidget* target, Qt::MouseButton button, QPoint pos);
  Result release(QWidget* target, Qt::MouseButton button, QPoint pos);
  Result move(QWidget* target, QPoint pos);
  Result hover(QWidget* target, QPoint pos);
  // Returns once the release, and any drop it makes, has been delivered.
  Result drag(QWidget* source, QPoint from, QWidget* destination, QPoint to);
  Result scroll(QWidget* target, int deltaX, int deltaY, QPoint pos);
  Result type(QWidget* target, const QString& text);
  Result keyPress(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers);
  Result keyRelease(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers);
  Result keyClick(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers);
  Result shortcut(QWidget* target, const QKeySequence& sequence);
  Result setFocus(QWidget* target);
  Result clearFocus();

  // Press and release of one key on a live widget, without the target check; keys that Qt Test
  // cannot map go out as plain key events. The key must not be Key_unknown.
  static void sendKeyClick(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers);

  // Makes the window that shows the target the active one, as the operations do before their
  // input: input to a window that is not active goes astray (no shortcuts, no focus). Waits a
  // while for the window system, events being processed meanwhile, but not for a window that
  // cannot become active: one that takes no focus, one behind a modal window, or one whose last
  // activation never came and that has not been active since.
  static void bringWindowForward(QWidget* target);

  enum class KeyStroke
  {
    Press,
    Release,
    Click
  };

private:
  Result keyStroke(KeyStroke stroke, QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers);
  bool ensureVisible(QWidget* target, QString& error) const;
  QPoint resolvePosition(QWidget* target, QPoint pos) const;
  Result checked(QWidget* target) const;
  // The target check, then the target's window brought forward; fails if the target goes meanwhile.
  Result ready(const QPointer<QWidget>& target) const;
};

}  // namespace marionex
