#pragma once

#include <QString>
#include <QVariant>

class QObject;

namespace marionex
{

class ElementFinder;

// Waits on the GUI thread by polling a selector and pumping the event loop in between.
class Synchronizer
{
public:
  enum class Condition
  {
    Exists,
    NotExists,
    Visible,
    NotVisible,
    Enabled,
    Disabled,
    Focused,
    PropertyEquals,
    Stable,
    Idle
  };

  struct WaitParams
  {
    QString target;
    Condition condition = Condition::Exists;
    QString propertyName;
    QVariant propertyValue;
    int timeoutMs = 5000;
    int pollIntervalMs = 50;
    int stabilityMs = 200;  // how long the geometry must stay put, for Stable
  };

  struct WaitResult
  {
    bool success = false;
    int elapsedMs = 0;
    QString error;
  };

  explicit Synchronizer(ElementFinder* finder);

  WaitResult wait(const WaitParams& params);
  WaitResult waitForIdle(int timeoutMs);
  // signal in the connection string form, e.g. the text SIGNAL(clicked()) produces.
  WaitResult waitForSignal(QObject* object, const char* signal, int timeoutMs);

  // Unknown words, and "property:" without a name before '=', give Exists.
  static Condition parseCondition(const QString& word, QString& propertyName, QVariant& propertyValue);

private:
  bool checkCondition(const WaitParams& params);

  ElementFinder* finder_;
};

}  // namespace marionex
