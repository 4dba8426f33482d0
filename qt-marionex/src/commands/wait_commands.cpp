/*
 * Translates JSON parameters of the waiting commands into calls on the executor's synchronizer,
 * and the results back into JSON. The three waits share one conversion: a success carries a flag
 * chosen by the caller plus the elapsed time, a failure the synchronizer's own text. Sleeping and
 * quitting bypass the synchronizer.
 */
#include "commands/wait_commands.h"

#include <marionex/command_executor.h>
#include <marionex/error_codes.h>
#include <marionex/synchronizer.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace marionex
{
namespace
{

QJsonObject waited(const Synchronizer::WaitResult& result, const char* key)
{
  // Every failed wait gets the Timeout code, whatever ended it; only the error text tells the
  // causes apart.
  if (!result.success)
  {
    return commandError(errors::Timeout, result.error);
  }
  return QJsonObject{{QLatin1String(key), true}, {QLatin1String("elapsed_ms"), result.elapsedMs}};
}

QJsonObject wait(CommandExecutor& executor, const QJsonObject& params)
{
  Synchronizer::WaitParams wait;
  wait.target = params.value(QLatin1String("target")).toString();
  wait.condition = Synchronizer::parseCondition(
      params.value(QLatin1String("condition")).toString(QStringLiteral("exists")), wait.propertyName, wait.propertyValue);
  // Each field serves as its own fallback, so a missing or non-numeric parameter keeps the default
  // that WaitParams sets.
  wait.timeoutMs = params.value(QLatin1String("timeout_ms")).toInt(wait.timeoutMs);
  wait.pollIntervalMs = params.value(QLatin1String("poll_interval_ms")).toInt(wait.pollIntervalMs);
  wait.stabilityMs = params.value(QLatin1String("stability_ms")).toInt(wait.stabilityMs);
  return waited(executor.synchronizer().wait(wait), "waited");
}

QJsonObject waitSignal(CommandExecutor& executor, const QJsonObject& params)
{
  QString error;
  QWidget* target = executor.resolveTarget(params, error);
  if (target == nullptr)
  {
    return commandError(errors::ElementNotFound, error);
  }
  // Normalizing strips needless spaces, so "valueChanged( int )" becomes "valueChanged(int)", the
  // spelling Qt's meta-object uses.
  const QByteArray signal =
      QMetaObject::normalizedSignature(params.value(QLatin1String("signal")).toString().toUtf8().constData());
  const int timeoutMs = params.value(QLatin1String("timeout_ms")).toInt(5000);
  return waited(executor.synchronizer().waitForSignal(target, signal.constData(), timeoutMs), "signal_received");
}

QJsonObject sleep(const QJsonObject& params)
{
  const int ms = params.value(QLatin1String("ms")).toInt(1000);
  // A negative number cast to unsigned long would become a huge delay, so only positive values
  // sleep. The thread is blocked meanwhile and handles no events.
  if (ms > 0)
  {
    QThread::msleep(static_cast<unsigned long>(ms));
  }
  return QJsonObject{{QLatin1String("slept"), true}, {QLatin1String("ms"), ms}};
}

QJsonObject quit()
{
  // The timer needs the event loop to fire, so the reply is returned before the application starts
  // to quit.
  QTimer::singleShot(100, QCoreApplication::instance(), &QCoreApplication::quit);
  return QJsonObject{{QLatin1String("quitting"), true}};
}

}  // namespace

void registerWaitCommands(CommandExecutor& executor)
{
  executor.registerCommand(QStringLiteral("wait"), [&executor](const QJsonObject& params) { return wait(executor, params); });
  executor.registerCommand(QStringLiteral("wait_idle"), [&executor](const QJsonObject& params) {
    return waited(executor.synchronizer().waitForIdle(params.value(QLatin1String("timeout_ms")).toInt(5000)), "idle");
  });
  executor.registerCommand(QStringLiteral("wait_signal"),
                           [&executor](const QJsonObject& params) { return waitSignal(executor, params); });
  executor.registerCommand(QStringLiteral("sleep"), [](const QJsonObject& params) { return sleep(params); });
  executor.registerCommand(QStringLiteral("quit"), [](const QJsonObject&) { return quit(); });
}

}  // namespace marionex
