#pragma once

#include <QObject>

class QTimer;

namespace vantu
{

// Gathers a burst of triggers into one `delayedSignal`, emitted a fixed delay after the first
// trigger of the burst. Later triggers do not postpone it (this is not a debounce). Destroying
// the proxy drops a pending signal.
class DelayedSignalProxy : public QObject
{
  Q_OBJECT

public:
  explicit DelayedSignalProxy(QObject* parent = nullptr, int delay_ms = 20);
  ~DelayedSignalProxy() override;

signals:
  void delayedSignal();

public slots:
  void triggerSignal();

private:
  QTimer* _delay_timer;
  int _delay_ms;
};

}  // namespace vantu
