/*
 * Feeds synthetic mouse, wheel and keyboard input to widgets and reports each attempt as a Result
 * with an error text. Most actions take the same path: ready() checks the target and brings its
 * window forward, which can run pending events and so delete widgets. For that reason the target
 * is put in a QPointer before ready() and its position is worked out afterwards. click() and the
 * context menu of rightClick() are delivered after the caller has its Result, so success there
 * means the input was accepted, not that it was handled.
 */
#include <marionex/event_injector.h>

#include "drag_gesture.h"
#include "qtest_key_map.h"
#include "top_level_widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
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
  QTest::sendKeyEvent(action, target, key, qtestkeys::keyText(key, modifiers), modifiers);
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

// Expects at least one code unit. Characters the key map knows go through keyClick; others are
// sent as an event that carries the text itself.
void typeCharacter(QWidget* target, const QString& character)
{
  const char16_t unit = character.at(0).unicode();
  if (character.size() == 1 && qtestkeys::mapsCharacter(unit))
  {
    QTest::keyClick(target, static_cast<char>(unit));
    return;
  }
  // Joins a surrogate pair into one code point for the key lookup, while the event's text keeps
  // both units.
  const char32_t codePoint = character.toUcs4().value(0);
  QTest::sendKeyEvent(QTest::Click, target, qtestkeys::keyForCharacter(codePoint), character, Qt::NoModifier);
}

const QString unknownKeyError = QStringLiteral("Unknown key");
const QString nullTargetError = QStringLiteral("Target widget is null");

constexpr int activationWaitMs = 2000;

// Climbs from the widget itself, so a widget holds itself. The climb crosses window borders: a
// dialog is held by the window its parent belongs to.
bool holds(const QWidget* ancestor, const QWidget* widget)
{
  for (const QWidget* parent = widget; parent != nullptr; parent = parent->parentWidget())
  {
    if (parent == ancestor)
    {
      return true;
    }
  }
  return false;
}

// A window behind a modal one cannot become active until the modal one closes.
bool blockedByModal(const QWidget* window)
{
  const QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || holds(modal, window))
  {
    return false;
  }
  // An application-modal widget blocks every window outside it; any other modal one counts as
  // blocking only the windows it descends from.
  return modal->windowModality() == Qt::ApplicationModal || holds(window, modal);
}

// The window whose last activation never came, while it has not been active since: a window
// system without a window manager can ignore every later request too, and each wait would stall
// the input for nothing.
QPointer<QWidget> g_unanswered;

}  // namespace

// The null test has to come first, and the error text is written only on failure.
bool EventInjector::ensureVisible(QWidget* target, QString& error) const
{
  if (target == nullptr)
  {
    error = nullTargetError;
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
  // A null point, that is (0, 0), stands for "not given" and becomes the centre: in a 100 by 40
  // widget that is (50, 20). Any other point is used as it is.
  return pos.isNull() ? QPoint(target->width() / 2, target->height() / 2) : pos;
}

// Only looks at the target and changes nothing, so callers can use it to refuse bad input before
// any window is moved forward.
EventInjector::Result EventInjector::checked(QWidget* target) const
{
  Result result;
  result.success = ensureVisible(target, result.error);
  return result;
}

EventInjector::Result EventInjector::ready(const QPointer<QWidget>& target) const
{
  Result result = checked(target.data());
  if (result.success)
  {
    bringWindowForward(target.data());
    // Handlers that ran during the activation may have deleted the target; a success returned then
    // would lead callers to a null pointer.
    if (!target)
    {
      return Result{false, nullTargetError};
    }
  }
  return result;
}

EventInjector::Result EventInjector::click(QWidget* target, Qt::MouseButton button, QPoint pos,
                                           Qt::KeyboardModifiers modifiers)
{
  QPointer<QWidget> guarded(target);
  Result result = ready(guarded);
  if (!result.success)
  {
    return result;
  }
  const QPoint at = resolvePosition(guarded, pos);
  // The click runs from the event loop, so a handler that opens a modal dialog holds up this
  // callback and not the caller. The widget can disappear in the meantime, hence the second look
  // at the pointer.
  QTimer::singleShot(10, Qt::PreciseTimer, [guarded, at, button, modifiers]() {
    QWidget* widget = guarded.data();
    if (widget == nullptr)
    {
      return;
    }
    auto* asButton = qobject_cast<QAbstractButton*>(widget);
    // A left click in the middle of a button calls click() directly. As a mouse event it could
    // miss: a wide check box reacts only on its indicator and label, which may end before the
    // centre.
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
  QPointer<QWidget> guarded(target);
  Result result = ready(guarded);
  if (!result.success)
  {
    return result;
  }
  // What a real double click brings: a click, then a double-click press and its release. A widget
  // shown in a graphics scene gets them through its view, as a user's do: the scene hands the
  // double-click press on as a plain press to a widget that let the first press pass.
  const WidgetPoint placed = placedPoint(guarded, resolvePosition(guarded, pos));
  // The receiver can be another widget than the target, and each of the four events may delete it,
  // so it has its own guard that is tested before every send.
  const QPointer<QWidget> receiver(placed.widget);
  for (const QTest::MouseAction action : {QTest::MousePress, QTest::MouseRelease, QTest::MouseDClick, QTest::MouseRelease})
  {
    if (receiver)
    {
      QTest::mouseEvent(action, receiver.data(), Qt::LeftButton, Qt::NoModifier, placed.pos);
    }
  }
  return result;
}

EventInjector::Result EventInjector::rightClick(QWidget* target, QPoint pos)
{
  QPointer<QWidget> guarded(target);
  Result result = ready(guarded);
  if (!result.success)
  {
    return result;
  }
  const QPoint at = resolvePosition(guarded, pos);
  QTest::mouseClick(guarded.data(), Qt::RightButton, Qt::NoModifier, at);
  // The handlers of the click may have deleted the widget. The posted event belongs to the event
  // queue, which frees it.
  if (guarded)
  {
    // The window system follows a right click with the request for a context menu. Widgets run
    // their menus modally: it comes after the caller has answered, so that it can act on the menu.
    QCoreApplication::postEvent(guarded.data(), new QContextMenuEvent(QContextMenuEvent::Mouse, at,
                                                                      screenPoint(guarded.data(), at), Qt::NoModifier));
  }
  return result;
}

EventInjector::Result EventInjector::press(QWidget* target, Qt::MouseButton button, QPoint pos)
{
  QPointer<QWidget> guarded(target);
  Result result = ready(guarded);
  if (result.success)
  {
    // The press is left open: no release follows until release() is called for it.
    QTest::mousePress(guarded.data(), button, Qt::NoModifier, resolvePosition(guarded, pos));
  }
  return result;
}

EventInjector::Result EventInjector::release(QWidget* target, Qt::MouseButton button, QPoint pos)
{
  QPointer<QWidget> guarded(target);
  Result result = ready(guarded);
  if (result.success)
  {
    QTest::mouseRelease(guarded.data(), button, Qt::NoModifier, resolvePosition(guarded, pos));
  }
  return result;
}

EventInjector::Result EventInjector::move(QWidget* target, QPoint pos)
{
  QPointer<QWidget> guarded(target);
  Result result = ready(guarded);
  if (result.success)
  {
    // Into a widget shown in a graphics scene through its view, as the pointer goes there.
    const WidgetPoint placed = placedPoint(guarded, resolvePosition(guarded, pos));
    QTest::mouseMove(placed.widget, placed.pos);
  }
  return result;
}

EventInjector::Result EventInjector::hover(QWidget* target, QPoint pos)
{
  return move(target, pos);
}

// Both ends are checked before the source's window is brought forward, so an unusable destination
// fails without side effects.
EventInjector::Result EventInjector::drag(QWidget* source, QPoint from, QWidget* destination, QPoint to)
{
  Result result = checked(source);
  if (result.success)
  {
    result = checked(destination);
  }
  QPointer<QWidget> guardedSource(source);
  const QPointer<QWidget> guardedDestination(destination);
  if (result.success)
  {
    result = ready(guardedSource);
  }
  // Activating the source's window can delete the destination as well, which ready() does not
  // watch.
  if (result.success && !guardedDestination)
  {
    result = Result{false, nullTargetError};
  }
  if (result.success)
  {
    DragGesture(guardedSource, resolvePosition(guardedSource, from), guardedDestination,
                resolvePosition(guardedDestination, to))
        .run();
  }
  return result;
}

EventInjector::Result EventInjector::scroll(QWidget* target, int deltaX, int deltaY, QPoint pos)
{
  QPointer<QWidget> guarded(target);
  Result result = ready(guarded);
  if (!result.success)
  {
    return result;
  }
  const QPoint at = resolvePosition(guarded, pos);
  const QPoint delta(deltaX, deltaY);
  // The same delta serves as pixel and as angle delta; as an angle, 120 is one notch of a common
  // wheel. sendEvent() delivers at once and takes no ownership, so the event can live on the
  // stack.
  QWheelEvent event(QPointF(at), QPointF(screenPoint(guarded, at)), delta, delta, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized, QPointingDevice::primaryPointingDevice());
  QCoreApplication::sendEvent(guarded.data(), &event);
  return result;
}

EventInjector::Result EventInjector::type(QWidget* target, const QString& text)
{
  QPointer<QWidget> guarded(target);
  Result result = ready(guarded);
  if (!result.success)
  {
    return result;
  }
  // Lets the focus change be handled before the first key arrives. A widget that already has the
  // focus is left alone, which spares it another focus event.
  if (!guarded->hasFocus())
  {
    guarded->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
  }
  // One key event per character; a surrogate pair is one character.
  for (qsizetype i = 0; i < text.size() && guarded; ++i)
  {
    // For a letter followed by an emoji, three units in all, the lengths are 1 and 2; adding
    // length - 1 to i steps over the second half. A lone surrogate counts as one character.
    const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
    typeCharacter(guarded.data(), text.mid(i, length));
    i += length - 1;
  }
  return result;
}

// The target is judged before the key, so a null target is reported as such even with an unknown
// key. Both tests come before the window is touched.
EventInjector::Result EventInjector::keyStroke(KeyStroke stroke, QWidget* target, Qt::Key key,
                                               Qt::KeyboardModifiers modifiers)
{
  Result result = checked(target);
  if (result.success && key == Qt::Key_unknown)
  {
    return Result{false, unknownKeyError};
  }
  QPointer<QWidget> guarded(target);
  if (result.success)
  {
    result = ready(guarded);
  }
  if (result.success)
  {
    sendKey(toQTest(stroke), guarded.data(), key, modifiers);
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

// Asks for activation and waits for it, but reports nothing: input goes on to the widget even if
// the window stays inactive. The target must not be null, and the caller must test it afterwards,
// because events are processed here.
void EventInjector::bringWindowForward(QWidget* target)
{
  const QPointer<QWidget> window(windowOf(target));
  if (window->isActiveWindow())
  {
    // The window did become active after all, so a later request for it may be waited for again.
    if (g_unanswered == window)
    {
      g_unanswered = nullptr;
    }
    return;
  }
  if (window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) || blockedByModal(window))
  {
    return;
  }
  window->activateWindow();
  QCoreApplication::processEvents();
  // A window that failed to answer before still gets its request and one round of events, but not
  // the wait of up to two seconds.
  if (!window || window->isActiveWindow() || g_unanswered == window)
  {
    return;
  }
  // A window system activates a window in its own time: on X11 the news can miss that round of
  // events.
  if (!QTest::qWaitFor([&window] { return !window || window->isActiveWindow(); }, activationWaitMs))
  {
    g_unanswered = window;
  }
}

EventInjector::Result EventInjector::shortcut(QWidget* target, const QKeySequence& sequence)
{
  Result result = checked(target);
  if (!result.success)
  {
    return result;
  }
  // Every key is tested before any is sent, so a sequence of two strokes with an unknown second
  // one is not half performed.
  for (int i = 0; i < sequence.count(); ++i)
  {
    if (sequence[i].key() == Qt::Key_unknown)
    {
      return Result{false, unknownKeyError};
    }
  }
  QPointer<QWidget> guarded(target);
  result = ready(guarded);
  // No test of the result is needed: the target passed checked() just before, so ready() can fail
  // only by its deletion, which also stops this loop.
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
    return Result{false, nullTargetError};
  }
  // A disabled widget is not refused here; it cannot take the focus and so ends in the error at
  // the bottom.
  if (!target->isVisible())
  {
    return Result{false, QStringLiteral("Target widget is not visible")};
  }
  const QPointer<QWidget> guarded(target);
  target->setFocus(Qt::OtherFocusReason);
  QCoreApplication::processEvents();
  // Focus is held only in the active window, so the window is brought forward and the request
  // repeated when the first attempt brought nothing.
  if (guarded && !guarded->hasFocus())
  {
    bringWindowForward(guarded);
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
  // Having no focused widget is a success too, since the wanted state is already reached.
  if (QWidget* focused = QApplication::focusWidget())
  {
    focused->clearFocus();
    QCoreApplication::processEvents();
  }
  return Result{true, {}};
}

}  // namespace marionex
