#pragma once

#include <marionex/command.h>
#include <marionex/command_handler.h>
#include <marionex/element_finder.h>
#include <marionex/event_injector.h>
#include <marionex/response.h>
#include <marionex/synchronizer.h>
#include <marionex/transaction.h>
#include <marionex/transaction_response.h>
#include <marionex/introspector.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStack>
#include <QString>

#include <functional>

class QWidget;

namespace marionex
{

// Runs commands and transactions on the GUI thread through the table of built-in commands, then
// the application's own commands, and turns what a handler returns into a response.
class CommandExecutor : public QObject
{
  Q_OBJECT

public:
  using ObjectTable = QHash<QString, QPointer<QObject>>;
  using CommandTable = QHash<QString, CommandHandler>;

  struct UndoAction
  {
    std::function<void()> undo;
    QString description;
  };

  explicit CommandExecutor(QObject* parent = nullptr);

  Response execute(const Command& command);
  TransactionResponse execute(const Transaction& transaction);

  // The server's tables; not owned, read only while a command runs.
  void setRegisteredObjects(const ObjectTable* objects);
  void setCustomCommands(const CommandTable* commands);
  const ObjectTable* registeredObjects() const { return registeredObjects_; }
  const CommandTable* customCommands() const { return customCommands_; }

  // Services for the built-in handlers.
  ElementFinder& finder() { return finder_; }
  const UIIntrospector& introspector() const { return introspector_; }
  EventInjector& injector() { return injector_; }
  Synchronizer& synchronizer() { return synchronizer_; }
  QWidget* resolveTarget(const QJsonObject& params, QString& errorOut);
  void recordUndo(UndoAction action);
  void rollback();
  void clearUndoStack();

  QJsonObject dispatch(const QString& name, const QJsonObject& params);
  void registerCommand(const QString& name, CommandHandler handler);
  // Dispatched like the others; a single command's response carries the text as it is.
  void registerTextCommand(const QString& name, TextCommandHandler handler);

  static QJsonObject captureWidgetState(QWidget* widget);
  static QJsonArray computeStateChanges(const QJsonObject& before, const QJsonObject& after);

signals:
  void stepCompleted(int index, bool success);
  void transactionCompleted(const QString& id, bool success);

private:
  void initializeCommandRegistry();

  CommandTable commandRegistry_;
  QHash<QString, TextCommandHandler> textCommands_;
  QStack<UndoAction> undoStack_;
  ElementFinder finder_;
  UIIntrospector introspector_;
  EventInjector injector_;
  Synchronizer synchronizer_;  // polls through finder_, so waits share its cache
  const ObjectTable* registeredObjects_ = nullptr;
  const CommandTable* customCommands_ = nullptr;
};

}  // namespace marionex
