#pragma once

#include <marionex/command_executor.h>
#include <marionex/error_details.h>
#include <marionex/result.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace marionex
{

// Typed calls into the command engine for code inside the program's own process: each method
// runs one command straight through an executor, without a server, recording or events. A
// parameter left at its "nothing" value (a negative depth, false, an empty text or list) is not
// sent, so the command's own default applies.
class MarionexClient : public QObject
{
  Q_OBJECT

public:
  // With an executor of its own, which knows the built-in commands only.
  explicit MarionexClient(QObject* parent = nullptr);
  // With the caller's executor, which must outlive the client.
  explicit MarionexClient(CommandExecutor* executor, QObject* parent = nullptr);
  ~MarionexClient() override;

  CommandExecutor* executor() const { return executor_; }

  Result<void> click(const QString& target);
  Result<void> doubleClick(const QString& target);
  Result<void> rightClick(const QString& target);
  Result<void> type(const QString& target, const QString& text, bool clearFirst = false);
  Result<void> key(const QString& target, const QString& key, const QStringList& modifiers = {});
  Result<void> keySequence(const QString& target, const QString& sequence);
  Result<void> drag(const QString& from, const QString& to);
  Result<void> scroll(const QString& target, int deltaX, int deltaY);
  Result<void> hover(const QString& target);
  Result<void> focus(const QString& target);
  Result<void> setValue(const QString& target, const QJsonValue& value);
  Result<void> setProperty(const QString& target, const QString& property, const QJsonValue& value);
  Result<QJsonValue> getProperty(const QString& target, const QString& property);
  Result<void> invoke(const QString& target, const QString& method);
  Result<bool> exists(const QString& target);
  Result<bool> isVisible(const QString& target);
  Result<QString> getText(const QString& target);
  Result<QJsonArray> listProperties(const QString& target);
  Result<QJsonObject> getTree(int depth = -1, bool includeInvisible = false);
  Result<QJsonObject> find(const QString& query, int maxResults = 100);
  Result<QJsonObject> describe(const QString& target);
  Result<QJsonObject> getActions(const QString& target);
  Result<QJsonObject> getFormFields(const QString& root = {});
  Result<void> waitFor(const QString& target, const QString& condition, int timeoutMs);
  Result<void> waitIdle(int timeoutMs);
  Result<void> waitSignal(const QString& target, const QString& signal, int timeoutMs);
  Result<void> sleep(int ms);
  Result<QJsonObject> screenshot(const QString& target = {});
  Result<QJsonObject> screenshotAnnotated(const QString& target = {});
  Result<QJsonObject> call(const QString& object, const QString& method, const QJsonArray& args = {});
  Result<QJsonObject> listObjects();
  Result<QJsonObject> listCustomCommands();
  Result<void> quit();

private:
  Result<QJsonObject> executeForResult(const QString& command, const QJsonObject& params);
  Result<void> execute(const QString& command, const QJsonObject& params);

  std::unique_ptr<CommandExecutor> ownedExecutor_;
  CommandExecutor* executor_ = nullptr;
};

}  // namespace marionex
