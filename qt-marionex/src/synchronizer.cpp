/*
 * Blocks the caller until a widget meets a condition, the application has had time to settle or a
 * signal fires, while still letting events run. A condition word goes through parseCondition()
 * into the wait parameters, and wait() then polls it with checkCondition(), except for Stable,
 * which it follows itself from one poll to the next. Each kind of wait returns success, elapsed
 * milliseconds and an error text. Since events are handled during a wait, other slots may run and
 * widgets may be deleted before it returns.
 */
#include <marionex/synchronizer.h>

#include <marionex/element_finder.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRect>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace marionex
{
namespace
{

int elapsedMs(const QElapsedTimer& timer)
{
  return static_cast<int>(timer.elapsed());
}

}  // namespace

Synchronizer::Synchronizer(ElementFinder* finder) : finder_(finder) {}

// The two output arguments are written only for a property condition. "property:text=a=b" splits
// at the first equals sign into the name "text" and the value "a=b". An unknown word, or a
// property with no name as in "property:=x", falls back to Exists.
Synchronizer::Condition Synchronizer::parseCondition(const QString& word, QString& propertyName,
                                                     QVariant& propertyValue)
{
  static const QList<std::pair<QString, Condition>> words{
      {QStringLiteral("exists"), Condition::Exists},
      {QStringLiteral("not_exists"), Condition::NotExists},
      {QStringLiteral("visible"), Condition::Visible},
      {QStringLiteral("not_visible"), Condition::NotVisible},
      {QStringLiteral("enabled"), Condition::Enabled},
      {QStringLiteral("disabled"), Condition::Disabled},
      {QStringLiteral("focused"), Condition::Focused},
      {QStringLiteral("stable"), Condition::Stable},
      {QStringLiteral("idle"), Condition::Idle},
  };
  for (const auto& [text, condition] : words)
  {
    if (word == text)
    {
      return condition;
    }
  }
  const QString prefix = QStringLiteral("property:");
  if (word.startsWith(prefix))
  {
    const QString rest = word.mid(prefix.size());
    const qsizetype equals = rest.indexOf(QLatin1Char('='));
    if (equals > 0)
    {
      propertyName = rest.left(equals);
      propertyValue = QVariant(rest.mid(equals + 1));
      return Condition::PropertyEquals;
    }
  }
  return Condition::Exists;
}

// Finds the target anew on each call, so no pointer is held while events run between polls. A
// missing widget counts as not visible, but not as disabled.
bool Synchronizer::checkCondition(const WaitParams& params)
{
  QWidget* widget = finder_->find(params.target).widget;
  switch (params.condition)
  {
  case Condition::Exists:
    return widget != nullptr;
  case Condition::NotExists:
    return widget == nullptr;
  case Condition::Visible:
    return widget != nullptr && widget->isVisible();
  case Condition::NotVisible:
    return widget == nullptr || !widget->isVisible();
  case Condition::Enabled:
    return widget != nullptr && widget->isEnabled();
  case Condition::Disabled:
    return widget != nullptr && !widget->isEnabled();
  case Condition::Focused:
    return widget != nullptr && widget->hasFocus();
  case Condition::PropertyEquals:
    return widget != nullptr && !params.propertyName.isEmpty() &&
           widget->property(params.propertyName.toUtf8().constData()) == params.propertyValue;
  // One look cannot tell whether a widget has stopped moving; wait() handles this condition
  // without coming here.
  case Condition::Stable:
    return false;
  case Condition::Idle:
    return true;
  }
  return false;
}

// The time limit is tested only between rounds, so the wait can overrun by one round, and a limit
// of zero or less fails without checking the condition at all.
Synchronizer::WaitResult Synchronizer::wait(const WaitParams& params)
{
  QElapsedTimer timer;
  timer.start();
  QRect lastGeometry;
  // Zero means no quiet period has begun. With polls about 100 ms apart and stabilityMs at 200,
  // the poll at 0 stores the geometry, the one at 100 starts the period, and the one at 300
  // succeeds.
  qint64 stableSince = 0;
  while (timer.elapsed() < params.timeoutMs)
  {
    if (params.condition == Condition::Stable)
    {
      if (QWidget* widget = finder_->find(params.target).widget)
      {
        const QRect geometry = widget->geometry();
        const qint64 now = timer.elapsed();
        if (geometry != lastGeometry)
        {
          lastGeometry = geometry;
          stableSince = 0;
        }
        else if (stableSince == 0)
        {
          stableSince = now;
        }
        else if (now - stableSince >= params.stabilityMs)
        {
          return WaitResult{true, elapsedMs(timer), {}};
        }
      }
    }
    else if (checkCondition(params))
    {
      return WaitResult{true, elapsedMs(timer), {}};
    }
    // The sleep below blocks this thread, so the awaited change can only happen if its events are
    // handled here.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // A negative interval would turn into an enormous unsigned sleep without the clamp.
    QThread::msleep(static_cast<unsigned long>(std::max(0, params.pollIntervalMs)));
  }
  return WaitResult{false, elapsedMs(timer), QStringLiteral("Timeout waiting for condition on '%1'").arg(params.target)};
}

// Each pass lasts at least 50 ms and passes repeat until 100 ms are spent, so success usually
// takes two. A limit of 80 passes the checks at 0 and about 50 and succeeds; a limit of 40 fails
// at the second check.
Synchronizer::WaitResult Synchronizer::waitForIdle(int timeoutMs)
{
  QElapsedTimer timer;
  timer.start();
  do
  {
    if (timer.elapsed() >= timeoutMs)
    {
      return WaitResult{false, elapsedMs(timer), QStringLiteral("Timeout waiting for idle state")};
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(50);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  } while (timer.elapsed() < 100);
  return WaitResult{true, elapsedMs(timer), {}};
}

// The signal must be given in the SIGNAL() form, as the connection is made by name. An emission
// before the call is missed. If the object is destroyed meanwhile, its connection goes with it and
// the wait ends by timeout.
Synchronizer::WaitResult Synchronizer::waitForSignal(QObject* object, const char* signal, int timeoutMs)
{
  if (object == nullptr)
  {
    return WaitResult{false, 0, QStringLiteral("Object is null")};
  }
  QElapsedTimer timer;
  timer.start();
  QEventLoop loop;
  const QMetaObject::Connection connection = QObject::connect(object, signal, &loop, SLOT(quit()));
  if (!connection)
  {
    return WaitResult{false, elapsedMs(timer), QStringLiteral("Failed to connect to signal")};
  }
  bool timedOut = false;
  QTimer timeout;
  timeout.setSingleShot(true);
  QObject::connect(&timeout, &QTimer::timeout, &loop, [&timedOut, &loop]() {
    // Both the signal and the timer quit the same loop; this flag tells afterwards which one did.
    timedOut = true;
    loop.quit();
  });
  timeout.start(std::max(0, timeoutMs));
  loop.exec();
  QObject::disconnect(connection);
  if (timedOut)
  {
    return WaitResult{false, elapsedMs(timer), QStringLiteral("Timeout waiting for signal")};
  }
  return WaitResult{true, elapsedMs(timer), {}};
}

}  // namespace marionex
