#include "utils/delayed_signal_proxy.h"

#include <QTimer>

namespace vantu
{

DelayedSignalProxy::DelayedSignalProxy(QObject* parent, int delay_ms)
    : QObject(parent), _delay_timer(new QTimer(this)), _delay_ms(delay_ms)
{
  _delay_timer->setSingleShot(true);
  // The delay is fixed: a coarse timer could fire several percent early.
  _delay_timer->setTimerType(Qt::PreciseTimer);
  connect(_delay_timer, &QTimer::timeout, this, &DelayedSignalProxy::delayedSignal);
}

DelayedSignalProxy::~DelayedSignalProxy()
{
  _delay_timer->stop();
  delete _delay_timer;
}

void DelayedSignalProxy::triggerSignal()
{
  if (!_delay_timer->isActive())
  {
    _delay_timer->start(_delay_ms);
  }
}

}  // namespace vantu
