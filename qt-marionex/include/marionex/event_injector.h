#pragma once

#include <QKeySequence>
#include <QPoint>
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

  // The click runs 10 ms later; the result only says that it was scheduled.
  Result click(QWidget* target, Qt::MouseButton button, QPoint pos, Qt::KeyboardModifiers modifiers);
  Result doubleClick(QWidget* target, QPoint pos);
  Result rightClick(QWidget* target, QPoint pos);
  Result press(QWidget* target, Qt::MouseButton button, QPoint pos);
  Result release(QWidget* target, Qt::MouseButton button, QPoint pos);
  Result move(QWidget* target, QPoint pos);
  Result hover(QWidget* target, QPoint pos);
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
};

}  // namespace marionex
