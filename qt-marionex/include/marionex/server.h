#pragma once

#include <marionex/action_recorder.h>
#include <marionex/client_info.h>
#include <marionex/command_executor.h>
#include <marionex/command_handler.h>
#include <marionex/event_broadcaster.h>

#include <QDebug>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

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
  // What may wait, unread, for one client; past it, a further message closes that client with a
  // policy close code and drops what waits.
  void setClientBacklogLimit(qint64 bytes) { clientBacklogLimit_ = bytes; }
  qint64 clientBacklogLimit() const { return clientBacklogLimit_; }

  void startRecording();
  void stopRecording();
  bool isRecording() const { return recorder_->isRecording(); }
  QJsonObject getRecording() const { return recorder_->getRecording(); }

  // Off by default: subscriptions are kept and answered, but no event is produced or sent.
  void setEventBroadcastingEnabled(bool enabled);
  bool isEventBroadcastingEnabled() const { return broadcaster_->isEnabled(); }

  void registerObject(const QString& name, QObject* object);
  void unregisterObject(const QString& name);
  void registerCommand(const QString& name, CommandHandler handler);
  void unregisterCommand(const QString& name);
  QStringList registeredObjects() const { return registeredObjects_.keys(); }
  QStringList registeredCommands() const { return customCommands_.keys(); }

  // Sees widgets being added to a parent while UI events are tracked; never consumes an event.
  bool eventFilter(QObject* watched, QEvent* event) override;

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
  void onEventReady(const QString& eventType, const QJsonObject& data, const QStringList& recipientClientIds);
  void onFocusChanged(QWidget* oldWidget, QWidget* newWidget);
  void onPropertyPollTimeout();

private:
  // A property of the widget a selector finds, read every poll and reported when it changes.
  struct PropertyWatch
  {
    QString selector;
    QString property;
    QPointer<QWidget> widget;
    QVariant lastValue;  // the baseline of the next comparison
    bool initialized = false;
  };

  void admit(QWebSocket* socket);
  void handleMessage(QWebSocket* client, const QJsonObject& message);
  void handleCommand(QWebSocket* client, const QJsonObject& message);
  void handleTransaction(QWebSocket* client, const QJsonObject& message);
  void runCommand(const QString& clientId, const Command& command);
  void runTransaction(const QString& clientId, const Transaction& transaction);
  void handleRecordStart(QWebSocket* client, const QJsonObject& message);
  void handleRecordStop(QWebSocket* client, const QJsonObject& message);
  void handleSubscribe(QWebSocket* client, const QJsonObject& message);
  void handleUnsubscribe(QWebSocket* client, const QJsonObject& message);
  void sendEvent(QWebSocket* client, const QString& eventType, const QJsonObject& data);
  void updateUiEventTrackingState();
  void refreshPropertyWatches();
  void registerWidgetLifecycle(QObject* object);
  bool wantsEvent(const char* eventType) const;
  void sendResponse(QWebSocket* client, const QJsonObject& response);
  void sendText(QWebSocket* client, const QString& json);
  bool isBacklogTooLong(QWebSocket* client) const;
  void closeUnreadClient(QWebSocket* client);
  void sendReply(QWebSocket* client, Response response);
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
  std::unique_ptr<ActionRecorder> recorder_;
  std::unique_ptr<EventBroadcaster> broadcaster_;
  quint16 port_ = 9000;
  QString apiKey_;
  QStringList allowedHosts_;
  bool loggingEnabled_ = false;
  qint64 clientBacklogLimit_ = qint64{64} << 20;
  QPointer<QWidget> rootWidget_;
  bool running_ = false;
  QHash<QString, ClientInfo> clients_;
  QHash<QWebSocket*, QString> socketToClientId_;
  CommandExecutor::ObjectTable registeredObjects_;
  CommandExecutor::CommandTable customCommands_;
  bool uiEventTrackingActive_ = false;
  QMetaObject::Connection focusChangedConnection_;
  QTimer propertyPollTimer_;
  QList<PropertyWatch> propertyWatches_;
  // Each watched widget with its destruction handler, which is dropped when tracking stops: a
  // widget that lives through a stop and a restart must not report its destruction twice.
  QHash<QObject*, QMetaObject::Connection> lifecycleTrackedWidgets_;
};

}  // namespace marionex
