#include <marionex/event_injector.h>

#include "qtest_key_map.h"
#include "top_level_widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/QTest>

namespace marionex
{
namespace
{

void sendKey(QTest::KeyAction action, QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
  if (qtestkeys::mapsKey(key))
  {
    QTest::keyEvent(action, target, key, modifiers);
  }
  else
  {
    QTest::sendKeyEvent(action, target, key, qtestkeys::textForKey(key), modifiers);
  }
}

QTest::KeyAction toQTest(EventInjector::KeyStroke stroke)
{
  switch (stroke)
  {
  case EventInjector::KeyStroke::Press:
    return QTest::Press;
  case EventInjector::KeyStroke::Release:
    return QTest::Release;
  case EventInjector::KeyStroke::Click:
    break;
  }
  return QTest::Click;
}

void typeCharacter(QWidget* target, const QString& character)
{
  const char16_t unit = character.at(0).unicode();
  if (character.size() == 1 && qtestkeys::mapsCharacter(unit))
  {
    QTest::keyClick(target, static_cast<char>(unit));
    return;
  }
  const char32_t codePoint = character.toUcs4().value(0);
  QTest::sendKeyEvent(QTest::Click, target, qtestkeys::keyForCharacter(codePoint), character, Qt::NoModifier);
}

const QString unknownKeyError = QStringLiteral("Unknown key");

constexpr int activationWaitMs = 2000;

}  // namespace

bool EventInjector::ensureVisible(QWidget* target, QString& error) const
{
  if (target == nullptr)
  {
    error = QStringLiteral("Target widget is null");
    return false;
  }
  if (!target->isVisible())
  {
    error = QStringLiteral("Target widget is not visible");
    return false;
  }
  if (!target->isEnabled())
  {
    error = QStringLiteral("Target widget is not enabled");
    return false;
  }
  return true;
}

QPoint EventInjector::resolvePosition(QWidget* target, QPoint pos) const
{
  return pos.isNull() ? QPoint(target->width() / 2, target->height() / 2) : pos;
}

EventInjector::Result EventInjector::checked(QWidget* target) const
{
  Result result;
  result.success = ensureVisible(target, result.error);
  return result;
}

EventInjector::Result EventInjector::click(QWidget* target, Qt::MouseButton button, QPoint pos,
                                           Qt::KeyboardModifiers modifiers)
{
  Result result = checked(target);
  if (!result.success)
  {
    return result;
  }
  const QPoint at = resolvePosition(target, pos);
  QTimer::singleShot(10, Qt::PreciseTimer, [guarded = QPointer<QWidget>(target), at, button, modifiers]() {
    QWidget* widget = guarded.data();
    if (widget == nullptr)
    {
      return;
    }
    auto* asButton = qobject_cast<QAbstractButton*>(widget);
    if (asButton != nullptr && button == Qt::LeftButton && at == QPoint(widget->width() / 2, widget->height() / 2))
    {
      asButton->click();
      return;
    }
    QTest::mouseClick(widget, button, modifiers, at);
  });
  return result;
}

EventInjector::Result EventInjector::doubleClick(QWidget* target, QPoint pos)
{
  Result result = checked(target);
  if (result.success)
  {
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, resolvePosition(target, pos));
  }
  return result;
}

EventInjector::Result EventInjector::rightClick(QWidget* target, QPoint pos)
{
  Result result = checked(target);
  if (result.success)
  {
    QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, resolvePosition(target, pos));
  }
  return result;
}

EventInjector::Result EventInjector::press(QWidget* target, Qt::MouseButton button, QPoint pos)
{
  Result result = checked(target);
  if (result.success)
  {
    QTest::mousePress(target, button, Qt::NoModifier, resolvePosition(target, pos));
  }
  return result;
}

EventInjector::Result EventInjector::release(QWidget* target, Qt::MouseButton button, QPoint pos)
{
  Result result = checked(target);
  if (result.success)
  {
    QTest::mouseRelease(target, button, Qt::NoModifier, resolvePosition(target, pos));
  }
  return result;
}

EventInjector::Result EventInjector::move(QWidget* target, QPoint pos)
{
  Result result = checked(target);
  if (result.success)
  {
    QTest::mouseMove(target, resolvePosition(target, pos));
  }
  return result;
}

EventInjector::Result EventInjector::hover(QWidget* target, QPoint pos)
{
  return move(target, pos);
}

EventInjector::Result EventInjector::drag(QWidget* source, QPoint from, QWidget* destination, QPoint to)
{
  Result result = checked(source);
  if (result.success)
  {
    result = checked(destination);
  }
  if (!result.success)
  {
    return result;
  }
  const QPoint fromPos = resolvePosition(source, from);
  const QPoint toPos = resolvePosition(destination, to);
  // The widgets may go away while events are processed between the moves.
  const QPointer<QWidget> guardedDestination(destination);
  QTest::mousePress(source, Qt::LeftButton, Qt::NoModifier, fromPos);

  const QPoint start = source->mapToGlobal(fromPos);
  const QPoint end = destination->mapToGlobal(toPos);
  const int dx = end.x() - start.x();
  const int dy = end.y() - start.y();
  constexpr int steps = 10;
  for (int i = 1; i <= steps; ++i)
  {
    const double t = static_cast<double>(i) / steps;
    const QPoint point(static_cast<int>(start.x() + dx * t), static_cast<int>(start.y() + dy * t));
    if (QWidget* under = QApplication::widgetAt(point))
    {
      QTest::mouseMove(under, under->mapFromGlobal(point));
    }
    QCoreApplication::processEvents();
  }
  if (guardedDestination)
  {
    QTest::mouseRelease(guardedDestination.data(), Qt::LeftButton, Qt::NoModifier, toPos);
  }
  return result;
}

EventInjector::Result EventInjector::scroll(QWidget* target, int deltaX, int deltaY, QPoint pos)
{
  Result result = checked(target);
  if (!result.success)
  {
    return result;
  }
  const QPoint at = resolvePosition(target, pos);
  const QPoint delta(deltaX, deltaY);
  QWheelEvent event(QPointF(at), QPointF(target->mapToGlobal(at)), delta, delta, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized, QPointingDevice::primaryPointingDevice());
  QCoreApplication::sendEvent(target, &event);
  return result;
}

EventInjector::Result EventInjector::type(QWidget* target, const QString& text)
{
  Result result = checked(target);
  if (!result.success)
  {
    return result;
  }
  const QPointer<QWidget> guarded(target);
  if (!target->hasFocus())
  {
    target->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
  }
  // One key event per character; a surrogate pair is one character.
  for (qsizetype i = 0; i < text.size() && guarded; ++i)
  {
    const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
    typeCharacter(guarded.data(), text.mid(i, length));
    i += length - 1;
  }
  return result;
}

EventInjector::Result EventInjector::keyStroke(KeyStroke stroke, QWidget* target, Qt::Key key,
                                               Qt::KeyboardModifiers modifiers)
{
  Result result = checked(target);
  if (result.success && key == Qt::Key_unknown)
  {
    return Result{false, unknownKeyError};
  }
  if (result.success)
  {
    sendKey(toQTest(stroke), target, key, modifiers);
  }
  return result;
}

EventInjector::Result EventInjector::keyPress(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
  return keyStroke(KeyStroke::Press, target, key, modifiers);
}

EventInjector::Result EventInjector::keyRelease(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
  return keyStroke(KeyStroke::Release, target, key, modifiers);
}

EventInjector::Result EventInjector::keyClick(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
  return keyStroke(KeyStroke::Click, target, key, modifiers);
}

void EventInjector::sendKeyClick(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
  sendKey(QTest::Click, target, key, modifiers);
}

EventInjector::Result EventInjector::shortcut(QWidget* target, const QKeySequence& sequence)
{
  Result result = checked(target);
  if (!result.success)
  {
    return result;
  }
  for (int i = 0; i < sequence.count(); ++i)
  {
    if (sequence[i].key() == Qt::Key_unknown)
    {
      return Result{false, unknownKeyError};
    }
  }
  const QPointer<QWidget> guarded(target);
  for (int i = 0; i < sequence.count() && guarded; ++i)
  {
    sendKeyClick(guarded.data(), sequence[i].key(), sequence[i].keyboardModifiers());
  }
  return result;
}

EventInjector::Result EventInjector::setFocus(QWidget* target)
{
  if (target == nullptr)
  {
    return Result{false, QStringLiteral("Target widget is null")};
  }
  if (!target->isVisible())
  {
    return Result{false, QStringLiteral("Target widget is not visible")};
  }
  const QPointer<QWidget> guarded(target);
  target->setFocus(Qt::OtherFocusReason);
  QCoreApplication::processEvents();
  if (guarded && !guarded->hasFocus())
  {
    const QPointer<QWidget> window(windowOf(guarded));
    window->activateWindow();
    QCoreApplication::processEvents();
    // A window system activates a window in its own time: on X11 the news can miss that round
    // of events, and until it comes the widget cannot take the focus.
    (void)QTest::qWaitFor([&window] { return !window || window->isActiveWindow(); }, activationWaitMs);
    if (guarded)
    {
      guarded->setFocus(Qt::OtherFocusReason);
      QCoreApplication::processEvents();
    }
  }
  if (guarded && guarded->hasFocus())
  {
    return Result{true, {}};
  }
  return Result{false, QStringLiteral("Failed to set focus on widget")};
}

EventInjector::Result EventInjector::clearFocus()
{
  if (QWidget* focused = QApplication::focusWidget())
  {
    focused->clearFocus();
    QCoreApplication::processEvents();
  }
  return Result{true, {}};
}

}  // namespace marionex
