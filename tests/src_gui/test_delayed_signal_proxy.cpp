/*
 * Checks the timing of the proxy that gathers many triggers into one delayed signal. The first
 * trigger starts the delay, further ones during it neither extend it nor add a signal, and a
 * trigger after the signal starts a new round. The limits are wide because timers may fire late on
 * a busy machine.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "utils/delayed_signal_proxy.h"

namespace
{

// Triggers every 5 ms for `duration_ms` and returns the times (from the first trigger) at which
// the proxy emitted.
QList<qint64> burstTimes(vantu::DelayedSignalProxy& proxy, int duration_ms)
{
  QList<qint64> emitted;
  QElapsedTimer clock;
  QObject::connect(&proxy, &vantu::DelayedSignalProxy::delayedSignal, [&] { emitted << clock.elapsed(); });
  QTimer trigger;
  trigger.setTimerType(Qt::PreciseTimer);
  QObject::connect(&trigger, &QTimer::timeout, &proxy, &vantu::DelayedSignalProxy::triggerSignal);
  clock.start();
  proxy.triggerSignal();
  trigger.start(5);
  // Waiting in steps of 1 ms runs the event loop, without which neither the trigger timer nor the
  // proxy could fire.
  while (clock.elapsed() < duration_ms)
  {
    QTest::qWait(1);
  }
  trigger.stop();
  return emitted;
}

TEST(DelayedSignalProxy, LaterTriggersDoNotPostponeTheSignal)
{
  // A debounce would stay silent while the triggers go on; the proxy fires once per delay.
  vantu::DelayedSignalProxy proxy(nullptr, 60);
  const QList<qint64> times = burstTimes(proxy, 400);
  // At one signal per 60 ms at the earliest, 400 ms have room for 6; the lower limit allows for
  // late timers.
  ASSERT_GE(times.size(), 3);
  EXPECT_LE(times.size(), 7);
  EXPECT_GE(times[0], 60);
  for (qsizetype i = 1; i < times.size(); ++i)
  {
    EXPECT_GE(times[i] - times[i - 1], 60) << i;
  }
}

TEST(DelayedSignalProxy, OneBurstGivesOneSignal)
{
  vantu::DelayedSignalProxy proxy(nullptr, 50);
  QSignalSpy spy(&proxy, &vantu::DelayedSignalProxy::delayedSignal);
  for (int i = 0; i < 5; ++i)
  {
    proxy.triggerSignal();
  }
  EXPECT_TRUE(spy.wait(1000));
  // Waits more than two further delays, so a second signal from the same burst would show up.
  QTest::qWait(120);
  EXPECT_EQ(spy.size(), 1);

  proxy.triggerSignal();
  EXPECT_TRUE(spy.wait(1000));
  EXPECT_EQ(spy.size(), 2);
}

TEST(DelayedSignalProxy, DefaultDelayIsShort)
{
  vantu::DelayedSignalProxy proxy;
  QSignalSpy spy(&proxy, &vantu::DelayedSignalProxy::delayedSignal);
  QElapsedTimer clock;
  clock.start();
  proxy.triggerSignal();
  ASSERT_TRUE(spy.wait(1000));
  EXPECT_GE(clock.elapsed(), 20);
}

TEST(DelayedSignalProxy, DestructionDropsAPendingSignal)
{
  int emitted = 0;
  auto* proxy = new vantu::DelayedSignalProxy(nullptr, 20);
  QObject::connect(proxy, &vantu::DelayedSignalProxy::delayedSignal, [&] { ++emitted; });
  proxy->triggerSignal();
  delete proxy;
  // Four times the delay passes, enough for a signal that had outlived its proxy.
  QTest::qWait(80);
  EXPECT_EQ(emitted, 0);
}

}  // namespace
