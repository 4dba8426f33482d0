/*
 * Registers the commands that imitate user input on a widget, and one that sets a value directly.
 * Most handlers share one path: onTarget resolves the widget, a lambda reads its own parameters
 * and calls the injector, and answer turns the injector's result into a reply or an error. A drag
 * needs two widgets and so resolves them itself. A key press can also be deferred to a timer, in
 * which case the reply is returned first.
 */
#include "commands/input_commands.h"

#include "commands/key_names.h"
#include "commands/set_value.h"
#include "json_geometry.h"

#include <marionex/command_executor.h>
#include <marionex/error_codes.h>
#include <marionex/event_injector.h>

#include <QKeySequence>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace marionex
{
namespace
{

// A point parameter; absent, it is the null point that stands for the centre.
QPoint pointParam(const QJsonObject& params, const char* key)
{
  // Anything that isn't an object reads as an empty one, so it gives (0, 0), the same point as an
  // explicit x 0, y 0. With only x 5 given, the result is (5, 0).
  const QJsonObject point = params.value(QLatin1String(key)).toObject();
  return QPoint(point.value(QLatin1String("x")).toInt(0), point.value(QLatin1String("y")).toInt(0));
}

// The caller builds the success reply beforehand, and it's dropped when the injector reports
// failure.
QJsonObject answer(const EventInjector::Result& result, const QJsonObject& success)
{
  if (!result.success)
  {
    return commandError(errors::InvocationFailed, result.error);
  }
  return success;
}

QJsonObject done(const char* key)
{
  return QJsonObject{{QLatin1String(key), true}};
}

// Resolves "target" first, before any other parameter is looked at.
template <typename Act>
QJsonObject onTarget(CommandExecutor& executor, const QJsonObject& params, Act act)
{
  QString error;
  QWidget* target = executor.resolveTarget(params, error);
  if (target == nullptr)
  {
    return commandError(errors::ElementNotFound, error);
  }
  // act runs before this function returns, so lambdas that capture by reference don't outlive what
  // they refer to. target isn't null here.
  return act(target);
}

QJsonObject click(CommandExecutor& executor, const QJsonObject& params)
{
  return onTarget(executor, params, [&](QWidget* target) {
    const QString word = params.value(QLatin1String("button")).toString();
    // A missing or unknown word falls through to the left button.
    const Qt::MouseButton button = word == QLatin1String("right")    ? Qt::RightButton
                                   : word == QLatin1String("middle") ? Qt::MiddleButton
                                                                      : Qt::LeftButton;
    const EventInjector::Result result =
        executor.injector().click(target, button, pointParam(params, "pos"), Qt::NoModifier);
    return answer(result, QJsonObject{{QLatin1String("clicked"), true},
                                      {QLatin1String("target_geometry"), rectToJson(target->geometry())}});
  });
}

QJsonObject type(CommandExecutor& executor, const QJsonObject& params)
{
  return onTarget(executor, params, [&](QWidget* target) {
    const QString text = params.value(QLatin1String("text")).toString();
    // Checked before clearing, so a request without text leaves the widget's content alone.
    if (text.isEmpty())
    {
      return commandError(errors::InvalidParams, QStringLiteral("Missing 'text' parameter"));
    }
    EventInjector& injector = executor.injector();
    // Keystrokes run the application's handlers, which may delete the widget. The QPointer then
    // turns null, where the raw pointer would dangle, so later calls take their target from it.
    const QPointer<QWidget> guarded(target);
    if (params.value(QLatin1String("clear_first")).toBool(false))
    {
      // Select all must precede Delete, which would otherwise remove just one character or the
      // present selection.
      injector.keyClick(target, Qt::Key_A, Qt::ControlModifier);
      injector.keyClick(guarded.data(), Qt::Key_Delete, Qt::NoModifier);
    }
    return answer(injector.type(guarded.data(), text),
                  QJsonObject{{QLatin1String("typed"), true}, {QLatin1String("text"), text}});
  });
}

QJsonObject key(CommandExecutor& executor, const QJsonObject& params)
{
  return onTarget(executor, params, [&](QWidget* target) {
    const QString name = params.value(QLatin1String("key")).toString();
    if (name.isEmpty())
    {
      return commandError(errors::InvalidParams, QStringLiteral("Missing 'key' parameter"));
    }
    const std::optional<Qt::Key> keyCode = keyFromName(name);
    if (!keyCode)
    {
      return commandError(errors::InvalidParams, QStringLiteral("Unknown key name '%1'").arg(name));
    }
    const Qt::KeyboardModifiers modifiers = modifiersFromWords(params.value(QLatin1String("modifiers")));
    // Blocking is the default, also for a value that isn't a boolean: keyClick finishes before the
    // reply is chosen, so its failure can be reported.
    if (params.value(QLatin1String("blocking")).toBool(true))
    {
      return answer(executor.injector().keyClick(target, *keyCode, modifiers), done("key_pressed"));
    }
    const QPointer<QWidget> guarded(target);
    EventInjector::bringWindowForward(target);
    // The lambda runs from the event loop after this handler has returned, so it copies what it
    // needs. The reply doesn't wait for the key's handlers, such as one that opens a modal dialog,
    // and can't tell how they end. If the widget is gone after the 10 ms, nothing is sent.
    QTimer::singleShot(10, Qt::PreciseTimer, [guarded, keyCode, modifiers]() {
      if (guarded)
      {
        EventInjector::sendKeyClick(guarded.data(), *keyCode, modifiers);
      }
    });
    return QJsonObject{{QLatin1String("key_pressed"), true}, {QLatin1String("async"), true}};
  });
}

QJsonObject keySequence(CommandExecutor& executor, const QJsonObject& params)
{
  return onTarget(executor, params, [&](QWidget* target) {
    const QString text = params.value(QLatin1String("sequence")).toString();
    if (text.isEmpty())
    {
      return commandError(errors::InvalidParams, QStringLiteral("Missing 'sequence' parameter"));
    }
    const QKeySequence sequence(text, QKeySequence::NativeText);
    // A sequence can hold several combinations, such as Ctrl+K followed by Ctrl+C. They're checked
    // before the sequence is sent, so one unknown key stops the whole of it.
    for (int i = 0; i < sequence.count(); ++i)
    {
      if (sequence[i].key() == Qt::Key_unknown)
      {
        return commandError(errors::InvalidParams, QStringLiteral("Unknown key in sequence '%1'").arg(text));
      }
    }
    return answer(executor.injector().shortcut(target, sequence),
                  QJsonObject{{QLatin1String("key_sequence_sent"), true}, {QLatin1String("sequence"), text}});
  });
}

QJsonObject drag(CommandExecutor& executor, const QJsonObject& params)
{
  QString error;
  // resolveTarget is given its selector under "target", so each end is wrapped in a small object
  // with that key. The source goes first: if neither end can be resolved, the error speaks of
  // "From".
  QWidget* source = executor.resolveTarget(QJsonObject{{QLatin1String("target"), params.value(QLatin1String("from"))}}, error);
  if (source == nullptr)
  {
    return commandError(errors::ElementNotFound, QStringLiteral("From: %1").arg(error));
  }
  QWidget* destination =
      executor.resolveTarget(QJsonObject{{QLatin1String("target"), params.value(QLatin1String("to"))}}, error);
  if (destination == nullptr)
  {
    return commandError(errors::ElementNotFound, QStringLiteral("To: %1").arg(error));
  }
  const EventInjector::Result result = executor.injector().drag(source, pointParam(params, "from_pos"),
                                                                destination, pointParam(params, "to_pos"));
  return answer(result, done("dragged"));
}

}  // namespace

void registerInputCommands(CommandExecutor& executor)
{
  // The handlers hold the executor by reference, so it must still exist whenever one of them runs.
  executor.registerCommand(QStringLiteral("click"), [&executor](const QJsonObject& params) { return click(executor, params); });
  executor.registerCommand(QStringLiteral("double_click"), [&executor](const QJsonObject& params) {
    return onTarget(executor, params, [&](QWidget* target) {
      return answer(executor.injector().doubleClick(target, pointParam(params, "pos")), done("double_clicked"));
    });
  });
  executor.registerCommand(QStringLiteral("right_click"), [&executor](const QJsonObject& params) {
    return onTarget(executor, params, [&](QWidget* target) {
      return answer(executor.injector().rightClick(target, pointParam(params, "pos")), done("right_clicked"));
    });
  });
  executor.registerCommand(QStringLiteral("type"), [&executor](const QJsonObject& params) { return type(executor, params); });
  executor.registerCommand(QStringLiteral("key"), [&executor](const QJsonObject& params) { return key(executor, params); });
  executor.registerCommand(QStringLiteral("key_sequence"),
                           [&executor](const QJsonObject& params) { return keySequence(executor, params); });
  executor.registerCommand(QStringLiteral("drag"), [&executor](const QJsonObject& params) { return drag(executor, params); });
  executor.registerCommand(QStringLiteral("scroll"), [&executor](const QJsonObject& params) {
    return onTarget(executor, params, [&](QWidget* target) {
      // An absent delta counts as 0, so a vertical scroll needs only delta_y. The null point is
      // passed because this command takes no position.
      const int deltaX = params.value(QLatin1String("delta_x")).toInt(0);
      const int deltaY = params.value(QLatin1String("delta_y")).toInt(0);
      return answer(executor.injector().scroll(target, deltaX, deltaY, QPoint()), done("scrolled"));
    });
  });
  executor.registerCommand(QStringLiteral("hover"), [&executor](const QJsonObject& params) {
    return onTarget(executor, params, [&](QWidget* target) {
      return answer(executor.injector().hover(target, pointParam(params, "pos")), done("hovered"));
    });
  });
  executor.registerCommand(QStringLiteral("focus"), [&executor](const QJsonObject& params) {
    return onTarget(executor, params,
                    [&](QWidget* target) { return answer(executor.injector().setFocus(target), done("focused")); });
  });
  executor.registerCommand(QStringLiteral("set_value"), [&executor](const QJsonObject& params) {
    // The injector isn't called here: setWidgetValue returns the complete reply, so answer isn't
    // used. A missing "value" is passed on as undefined, not null.
    return onTarget(executor, params,
                    [&](QWidget* target) { return setWidgetValue(target, params.value(QLatin1String("value"))); });
  });
}

}  // namespace marionex
