/*
 * Looks up commands by name, runs their handlers and turns the outcome into a response. A handler
 * reports failure through an "error" member in its result object, and exceptions are brought into
 * the same form, so one check covers both. Single commands can also report how their target widget
 * changed or return ready JSON text, while transactions send each step through dispatch() and use
 * the undo stack to go back after a failure.
 */
#include <marionex/command_executor.h>

#include <marionex/error_codes.h>

#include "builtin_commands.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>

#include <exception>

namespace marionex
{

namespace
{

// Nothing a handler throws may escape into the event loop: it becomes a failure object.
QJsonObject runGuarded(const CommandHandler& handler, const QJsonObject& params, const QString& who)
{
  try
  {
    return handler(params);
  }
  catch (const std::exception& exception)
  {
    return commandError(errors::InvocationFailed,
                        QStringLiteral("%1 threw exception: %2").arg(who, QString::fromUtf8(exception.what())));
  }
  catch (...)
  {
    return commandError(errors::InvocationFailed,
                        QStringLiteral("%1 threw exception: %2").arg(who, QStringLiteral("unknown exception")));
  }
}

QString builtinCaller(const QString& name)
{
  return QStringLiteral("Command '%1'").arg(name);
}

void addTextState(QWidget* widget, QJsonObject& state)
{
  // The first matching class wins, and qobject_cast also accepts subclasses, so an application's
  // own QLabel subclass is read as a label.
  if (auto* label = qobject_cast<QLabel*>(widget))
  {
    state.insert(QLatin1String("text"), label->text());
  }
  else if (auto* lineEdit = qobject_cast<QLineEdit*>(widget))
  {
    state.insert(QLatin1String("text"), lineEdit->text());
  }
  else if (auto* textEdit = qobject_cast<QTextEdit*>(widget))
  {
    state.insert(QLatin1String("text"), textEdit->toPlainText());
  }
  else if (auto* plainTextEdit = qobject_cast<QPlainTextEdit*>(widget))
  {
    state.insert(QLatin1String("text"), plainTextEdit->document()->toPlainText());
  }
  else if (auto* button = qobject_cast<QAbstractButton*>(widget))
  {
    state.insert(QLatin1String("text"), button->text());
    state.insert(QLatin1String("checked"), button->isChecked());
  }
}

void addValueState(QWidget* widget, QJsonObject& state)
{
  // The two spin boxes share only a base class without a value(), so each needs its own branch.
  // QAbstractSlider covers sliders, scroll bars and dials together.
  if (auto* spinBox = qobject_cast<QSpinBox*>(widget))
  {
    state.insert(QLatin1String("value"), spinBox->value());
  }
  else if (auto* doubleSpinBox = qobject_cast<QDoubleSpinBox*>(widget))
  {
    state.insert(QLatin1String("value"), doubleSpinBox->value());
  }
  else if (auto* slider = qobject_cast<QAbstractSlider*>(widget))
  {
    state.insert(QLatin1String("value"), slider->value());
  }
  else if (auto* progressBar = qobject_cast<QProgressBar*>(widget))
  {
    state.insert(QLatin1String("value"), progressBar->value());
  }
}

void addSelectionState(QWidget* widget, QJsonObject& state)
{
  if (auto* comboBox = qobject_cast<QComboBox*>(widget))
  {
    state.insert(QLatin1String("currentIndex"), comboBox->currentIndex());
    state.insert(QLatin1String("currentText"), comboBox->currentText());
  }
  else if (auto* tabWidget = qobject_cast<QTabWidget*>(widget))
  {
    state.insert(QLatin1String("currentIndex"), tabWidget->currentIndex());
  }
  else if (auto* listWidget = qobject_cast<QListWidget*>(widget))
  {
    state.insert(QLatin1String("currentRow"), listWidget->currentRow());
  }
}

}  // namespace

// The synchronizer keeps the address of finder_, so waits and target lookups go through the same
// finder.
CommandExecutor::CommandExecutor(QObject* parent) : QObject(parent), synchronizer_(&finder_)
{
  initializeCommandRegistry();
}

Response CommandExecutor::execute(const Command& command)
{
  QElapsedTimer timer;
  timer.start();

  // A guarded pointer, because the command may destroy its own target, for instance by closing a
  // dialog. It then turns null and no changes are reported.
  QPointer<QWidget> tracked;
  QJsonObject before;
  if (command.options.value(QLatin1String("track_changes")).toBool(false) &&
      command.params.contains(QLatin1String("target")))
  {
    // A failed lookup only means that no changes are tracked; the command still runs and gives its
    // own answer.
    QString ignored;
    if (QWidget* widget = resolveTarget(command.params, ignored))
    {
      before = captureWidgetState(widget);
      tracked = widget;
    }
  }

  QJsonObject result;
  QString resultText;
  const auto text = textCommands_.constFind(command.name);
  // A tracked command takes the other path even if it can write text, since "changes" has to be
  // inserted into a result object.
  if (text != textCommands_.constEnd() && !tracked)
  {
    const TextCommandHandler handler = *text;
    result = runGuarded(
        [&handler, &resultText](const QJsonObject& params) {
          resultText = handler(params);
          // An empty object has no "error" member and so counts as success below. If the handler
          // throws, runGuarded() returns a failure object in its place.
          return QJsonObject();
        },
        command.params, builtinCaller(command.name));
  }
  else
  {
    result = dispatch(command.name, command.params);
  }
  // Taken before the second state capture, so the duration includes the first capture but not the
  // comparison.
  const int durationMs = static_cast<int>(timer.elapsed());

  if (result.contains(QLatin1String("error")))
  {
    const QJsonObject error = result.value(QLatin1String("error")).toObject();
    Response response = Response::fail(command.id, error.value(QLatin1String("code")).toString(),
                                       error.value(QLatin1String("message")).toString(),
                                       error.value(QLatin1String("details")).toObject());
    response.durationMs = durationMs;
    return response;
  }

  if (tracked)
  {
    const QJsonArray changes = computeStateChanges(before, captureWidgetState(tracked));
    if (!changes.isEmpty())
    {
      result.insert(QLatin1String("changes"), changes);
    }
  }
  Response response = Response::ok(command.id, result);
  response.resultText = std::move(resultText);
  response.durationMs = durationMs;
  return response;
}

// Runs the steps in order up to the first failure. They go straight to dispatch(), so a step's
// "track_changes" option has no effect and its result object is not passed on, only whether it
// succeeded.
TransactionResponse CommandExecutor::execute(const Transaction& transaction)
{
  TransactionResponse response;
  response.id = transaction.id;
  response.totalSteps = static_cast<int>(transaction.steps.size());

  // Undo actions left by earlier commands must go first, or a rollback would also revert changes
  // made before this transaction.
  clearUndoStack();
  for (int i = 0; i < response.totalSteps; ++i)
  {
    const Command& step = transaction.steps[i];
    const QJsonObject result = dispatch(step.name, step.params);
    if (result.contains(QLatin1String("error")))
    {
      response.stepsResults.append(QJsonObject{
          {QLatin1String("step"), i},
          {QLatin1String("command"), step.name},
          {QLatin1String("success"), false},
          {QLatin1String("error"), result.value(QLatin1String("error")).toObject()},
      });
      if (transaction.rollbackOnFailure)
      {
        // Also undoes whatever the failed step recorded before it failed. The flag below is set
        // even when there was nothing to undo.
        rollback();
        response.rollbackPerformed = true;
      }
      // The index of the failed step equals the number of steps done before it: if the third of
      // five fails, i is 2 and the answer says 2 of 5.
      response.completedSteps = i;
      emit transactionCompleted(transaction.id, false);
      return response;
    }
    response.stepsResults.append(QJsonObject{
        {QLatin1String("step"), i},
        {QLatin1String("command"), step.name},
        {QLatin1String("success"), true},
    });
    emit stepCompleted(i, true);
  }

  response.completedSteps = response.totalSteps;
  response.success = true;
  clearUndoStack();
  emit transactionCompleted(transaction.id, true);
  return response;
}

void CommandExecutor::setRegisteredObjects(const ObjectTable* objects)
{
  registeredObjects_ = objects;
}

// Only the pointer is kept, so commands the owner adds later are found at once, and the table must
// live as long as it is set here. Null means that there are no custom commands.
void CommandExecutor::setCustomCommands(const CommandTable* commands)
{
  customCommands_ = commands;
}

// Returns null with errorOut filled when the target is missing or not found; on success errorOut
// is left as it was.
QWidget* CommandExecutor::resolveTarget(const QJsonObject& params, QString& errorOut)
{
  const QString target = params.value(QLatin1String("target")).toString();
  if (target.isEmpty())
  {
    errorOut = QStringLiteral("Missing 'target' parameter");
    return nullptr;
  }
  const ElementFinder::FindResult found = finder_.find(target);
  if (!found.widget)
  {
    errorOut = found.error;
  }
  return found.widget;
}

void CommandExecutor::recordUndo(UndoAction action)
{
  undoStack_.push(std::move(action));
}

void CommandExecutor::rollback()
{
  while (!undoStack_.isEmpty())
  {
    // Newest first, each exactly once.
    const UndoAction action = undoStack_.pop();
    if (action.undo)
    {
      action.undo();
    }
  }
}

void CommandExecutor::clearUndoStack()
{
  undoStack_.clear();
}

// Built-in commands are looked up first, so a custom command cannot replace one. An unknown name
// comes back as a failure object like any other error.
QJsonObject CommandExecutor::dispatch(const QString& name, const QJsonObject& params)
{
  if (const auto builtin = commandRegistry_.constFind(name); builtin != commandRegistry_.constEnd())
  {
    return runGuarded(*builtin, params, builtinCaller(name));
  }
  if (customCommands_)
  {
    if (const auto custom = customCommands_->constFind(name); custom != customCommands_->constEnd())
    {
      // A copy: the command may unregister itself while it runs.
      const CommandHandler handler = *custom;
      return runGuarded(handler, params, QStringLiteral("Custom command '%1'").arg(name));
    }
  }
  return commandError(errors::InvalidCommand, QStringLiteral("Unknown command: %1").arg(name));
}

void CommandExecutor::registerCommand(const QString& name, CommandHandler handler)
{
  // execute() asks the text table first, so an older text handler under this name would go on
  // answering in place of the new one.
  textCommands_.remove(name);
  commandRegistry_.insert(name, std::move(handler));
}

void CommandExecutor::registerTextCommand(const QString& name, TextCommandHandler handler)
{
  // The object form serves transactions and tracked commands, which need an object and not text.
  // The lambda copies the handler, so this has to come before the move below.
  commandRegistry_.insert(name, [handler](const QJsonObject& params) {
    return QJsonDocument::fromJson(handler(params).toUtf8()).object();
  });
  textCommands_.insert(name, std::move(handler));
}

QJsonObject CommandExecutor::captureWidgetState(QWidget* widget)
{
  if (!widget)
  {
    return {};
  }
  QJsonObject state{
      {QLatin1String("enabled"), widget->isEnabled()},
      {QLatin1String("visible"), widget->isVisible()},
  };
  addTextState(widget, state);
  addValueState(widget, state);
  addSelectionState(widget, state);
  return state;
}

// Goes by the keys of the later state; both states come from the same widget, so they normally
// have the same keys. A slider moved from 3 to 7 gives one entry with property "value", old 3 and
// new 7.
QJsonArray CommandExecutor::computeStateChanges(const QJsonObject& before, const QJsonObject& after)
{
  QJsonArray changes;
  for (auto it = after.constBegin(); it != after.constEnd(); ++it)
  {
    const QJsonValue old = before.value(it.key());
    if (old != it.value())
    {
      changes.append(QJsonObject{
          {QLatin1String("property"), it.key()},
          {QLatin1String("old"), old},
          {QLatin1String("new"), it.value()},
      });
    }
  }
  return changes;
}

void CommandExecutor::initializeCommandRegistry()
{
  registerBuiltinCommands(*this);
}

}  // namespace marionex
