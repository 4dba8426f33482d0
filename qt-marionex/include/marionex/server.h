#pragma once

#include <marionex/client_info.h>
#include <marionex/command_executor.h>
#include <marionex/command_handler.h>

#include <QDebug>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QUrl;
class QWebSocket;
class QWebSocketServer;
class QWidget;

namespace marionex
{

// The WebSocket endpoint through which a test tool on the same machine drives the program: admits
// local clients, reads their JSON messages, runs commands and transactions one event-loop turn
// later and answers on the connection that asked.
class Server : public QObject
{
  Q_OBJECT

public:
  explicit Server(QObject* parent = nullptr);
  ~Server() override;

  bool start(quint16 port);
  void stop();
  bool isRunning() const { return running_; }

  void setPort(quint16 port) { port_ = port; }
  quint16 port() const { return port_; }
  void setAllowedHosts(const QStringList& hosts) { allowedHosts_ = hosts; }
  void enableLogging(bool enabled) { loggingEnabled_ = enabled; }
  void setApiKey(const QString& apiKey) { apiKey_ = apiKey; }
  QString apiKey() const { return apiKey_; }
  void setRootWidget(QWidget* root);

  void registerObject(const QString& name, QObject* object);
  void unregisterObject(const QString& name);
  void registerCommand(const QString& name, CommandHandler handler);
  void unregisterCommand(const QString& name);
  QStringList registeredObjects() const { return registeredObjects_.keys(); }
  QStringList registeredCommands() const { return customCommands_.keys(); }

signals:
  void clientConnected(const QString& clientId);
  void clientDisconnected(const QString& clientId);
  void requestReceived(const QString& id, const QString& command);
  void responseReady(const QString& id, bool success);
  void serverStarted(quint16 port);
  void serverStopped();
  void serverError(const QString& error);

private slots:
  void onNewConnection();
  void onTextMessageReceived(const QString& message);
  void onClientDisconnected();

private:
  void admit(QWebSocket* socket);
  void handleMessage(QWebSocket* client, const QJsonObject& message);
  void handleCommand(QWebSocket* client, const QJsonObject& message);
  void handleTransaction(QWebSocket* client, const QJsonObject& message);
  void runCommand(const QString& clientId, const Command& command);
  void runTransaction(const QString& clientId, const Transaction& transaction);
  void sendResponse(QWebSocket* client, const QJsonObject& response);
  void sendMessageError(QWebSocket* client, const QString& code, const QString& message);
  bool isAllowedHost(const QString& address) const;
  bool validateApiKey(const QUrl& requestUrl) const;
  QString clientIdForSocket(QWebSocket* socket) const;

  template <typename... Values>
  void log(const Values&... values) const
  {
    if (loggingEnabled_)
    {
      (qDebug() << ... << values);
    }
  }

  // One listener per loopback address: the endpoint is never reachable from another machine.
  std::unique_ptr<QWebSocketServer> wsServer_;
  std::unique_ptr<QWebSocketServer> wsServer6_;
  std::unique_ptr<CommandExecutor> executor_;
  quint16 port_ = 9000;
  QString apiKey_;
  QStringList allowedHosts_;
  bool loggingEnabled_ = false;
  QPointer<QWidget> rootWidget_;
  bool running_ = false;
  QHash<QString, ClientInfo> clients_;
  QHash<QWebSocket*, QString> socketToClientId_;
  CommandExecutor::ObjectTable registeredObjects_;
  CommandExecutor::CommandTable customCommands_;
};

}  // namespace marionex
