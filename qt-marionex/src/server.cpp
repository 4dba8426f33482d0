#include <marionex/server.h>

#include <marionex/error_codes.h>
#include <marionex/event_types.h>
#include <marionex/json_writer.h>
#include <marionex/message_type.h>

#include "builtin_command_names.h"
#include "text_frame.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QWidget>

#include <utility>

namespace marionex
{

namespace
{

const QString kServerName = QStringLiteral("Marionex");

// In UTF-16 units, the size from which a message is one that takes notable time to copy or free.
constexpr qsizetype kLongMessage = qsizetype{1} << 20;

// How long a client closed for not reading has to take what waits for it before that is dropped.
constexpr int kClosingGraceMs = 1000;

// Runs work on the application's main thread, waiting for it when called from another thread.
template <typename Work>
auto onMainThread(Work work)
{
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread())
  {
    return work();
  }
  decltype(work()) result;
  QMetaObject::invokeMethod(app, [&result, &work] { result = work(); }, Qt::BlockingQueuedConnection);
  return result;
}

bool hasIpv6Loopback()
{
  return QNetworkInterface::allAddresses().contains(QHostAddress(QHostAddress::LocalHostIPv6));
}

}  // namespace

Server::Server(QObject* parent)
    : QObject(parent),
      wsServer_(std::make_unique<QWebSocketServer>(kServerName, QWebSocketServer::NonSecureMode, this)),
      wsServer6_(std::make_unique<QWebSocketServer>(kServerName, QWebSocketServer::NonSecureMode, this)),
      executor_(std::make_unique<CommandExecutor>()),
      recorder_(std::make_unique<ActionRecorder>(this)),
      broadcaster_(std::make_unique<EventBroadcaster>(this)),
      allowedHosts_{QStringLiteral("127.0.0.1"), QStringLiteral("::1"), QStringLiteral("localhost")}
{
  connect(wsServer_.get(), &QWebSocketServer::newConnection, this, &Server::onNewConnection);
  connect(wsServer6_.get(), &QWebSocketServer::newConnection, this, &Server::onNewConnection);
  connect(broadcaster_.get(), &EventBroadcaster::eventReady, this, &Server::onEventReady);
}

Server::~Server()
{
  stop();
  // The application's event filter and the widgets' handlers must not reach members being destroyed.
  broadcaster_->setEnabled(false);
  updateUiEventTrackingState();
}

bool Server::start(quint16 port)
{
  if (running_)
  {
    return true;
  }
  port_ = port;
  if (!wsServer_->listen(QHostAddress::LocalHost, port))
  {
    emit serverError(QStringLiteral("Failed to start server on port %1: %2").arg(port).arg(wsServer_->errorString()));
    return false;
  }
  // The same port on ::1, so that "localhost" reaches this server whichever address it resolves to.
  const quint16 bound = wsServer_->serverPort();
  if (hasIpv6Loopback() && !wsServer6_->listen(QHostAddress::LocalHostIPv6, bound))
  {
    const QString error = wsServer6_->errorString();
    wsServer_->close();
    emit serverError(QStringLiteral("Failed to start server on port %1: %2").arg(port).arg(error));
    return false;
  }
  running_ = true;
  port_ = bound;
  log("Marionex WebSocket server started on port", port_);
  emit serverStarted(port_);
  return true;
}

void Server::stop()
{
  if (!running_)
  {
    return;
  }
  // Forgotten before closing: a socket may report its disconnection at once, and these clients
  // leave without a clientDisconnected.
  const QHash<QString, ClientInfo> clients = std::exchange(clients_, {});
  socketToClientId_.clear();
  for (const ClientInfo& client : clients)
  {
    if (client.socket)
    {
      client.socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
    }
  }
  wsServer_->close();
  wsServer6_->close();
  running_ = false;
  log("Marionex server stopped");
  emit serverStopped();
}

void Server::setRootWidget(QWidget* root)
{
  rootWidget_ = root;
}

void Server::registerObject(const QString& name, QObject* object)
{
  if (!object)
  {
    qWarning() << "Marionex: Cannot register null object with name:" << name;
    return;
  }
  registeredObjects_.insert(name, QPointer<QObject>(object));
  executor_->setRegisteredObjects(&registeredObjects_);
  log("Marionex: Registered object:", name, "->", object->metaObject()->className());
}

void Server::unregisterObject(const QString& name)
{
  registeredObjects_.remove(name);
  log("Marionex: Unregistered object:", name);
}

void Server::registerCommand(const QString& name, CommandHandler handler)
{
  if (!handler)
  {
    qWarning() << "Marionex: Cannot register null handler for command:" << name;
    return;
  }
  if (builtinCommandNames().contains(name))
  {
    qWarning() << "Marionex: Cannot override built-in command:" << name;
    return;
  }
  customCommands_.insert(name, std::move(handler));
  executor_->setCustomCommands(&customCommands_);
  log("Marionex: Registered custom command:", name);
}

void Server::unregisterCommand(const QString& name)
{
  customCommands_.remove(name);
  log("Marionex: Unregistered custom command:", name);
}

void Server::onNewConnection()
{
  for (QWebSocketServer* listener : {wsServer_.get(), wsServer6_.get()})
  {
    while (listener->hasPendingConnections())
    {
      admit(listener->nextPendingConnection());
    }
  }
}

void Server::admit(QWebSocket* socket)
{
  // The listener hands sockets over without a parent: the server owns them until they are deleted.
  socket->setParent(this);
  const QString address = socket->peerAddress().toString();
  if (!isAllowedHost(address))
  {
    log("Rejected connection from disallowed host:", address);
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Forbidden"));
    socket->deleteLater();
    return;
  }
  // Browsers always send an Origin; without this any web page could drive the program through loopback.
  if (!socket->origin().isEmpty())
  {
    log("Rejected connection from browser origin:", socket->origin());
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Forbidden"));
    socket->deleteLater();
    return;
  }
  if (!apiKey_.isEmpty() && !validateApiKey(socket->requestUrl()))
  {
    log("Rejected connection: Invalid or missing API key");
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Unauthorized"));
    socket->deleteLater();
    return;
  }

  // Every message in one frame: a Qt peer spends time on each frame of a long message that grows
  // with what came before, seconds for a whole-UI tree in the default frames.
  socket->setOutgoingFrameSize(socket->maxOutgoingFrameSize());
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  clients_.insert(id, ClientInfo{socket, id, true});
  socketToClientId_.insert(socket, id);
  connect(socket, &QWebSocket::textMessageReceived, this, &Server::onTextMessageReceived);
  connect(socket, &QWebSocket::disconnected, this, &Server::onClientDisconnected);
  log("Client connected:", id, "from", address);
  emit clientConnected(id);
}

void Server::onClientDisconnected()
{
  auto* socket = qobject_cast<QWebSocket*>(sender());
  if (!socket)
  {
    return;
  }
  // Unknown after stop(): then the socket only needs deleting.
  const QString id = clientIdForSocket(socket);
  if (!id.isEmpty())
  {
    broadcaster_->removeClient(id);
    updateUiEventTrackingState();
    clients_.remove(id);
    socketToClientId_.remove(socket);
    log("Client disconnected:", id);
    emit clientDisconnected(id);
  }
  socket->deleteLater();
}

void Server::onTextMessageReceived(const QString& message)
{
  auto* socket = qobject_cast<QWebSocket*>(sender());
  if (!socket)
  {
    return;
  }
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError)
  {
    sendMessageError(socket, errors::ParseError, QStringLiteral("Invalid JSON: %1").arg(error.errorString()));
    return;
  }
  handleMessage(socket, document.object());
}

void Server::handleMessage(QWebSocket* client, const QJsonObject& message)
{
  const QJsonValue transaction = message.value(QLatin1String("transaction"));
  if (transaction.isBool() && transaction.toBool())
  {
    handleTransaction(client, message);
    return;
  }

  const QString type = message.value(QLatin1String("type")).toString();
  const std::optional<MessageType> kind = stringToMessageType(type);
  if (!kind)
  {
    sendMessageError(client, errors::InvalidType, QStringLiteral("Unknown message type: %1").arg(type));
    return;
  }
  switch (*kind)
  {
    case MessageType::Command:
      handleCommand(client, message);
      return;
    case MessageType::Subscribe:
      handleSubscribe(client, message);
      return;
    case MessageType::Unsubscribe:
      handleUnsubscribe(client, message);
      return;
    case MessageType::RecordStart:
      handleRecordStart(client, message);
      return;
    case MessageType::RecordStop:
      handleRecordStop(client, message);
      return;
    case MessageType::Response:
    case MessageType::Event:
      break;
  }
  sendMessageError(client, errors::InvalidType, QStringLiteral("Cannot handle message type: %1").arg(type));
}

void Server::handleCommand(QWebSocket* client, const QJsonObject& message)
{
  const Command command = Command::fromJson(message);
  emit requestReceived(command.id, command.name);
  log("Command:", command.name, "Target:", command.params.value(QLatin1String("target")).toString());
  // The client id names this very connection: a later socket at the same address never matches.
  const QString clientId = clientIdForSocket(client);
  QTimer::singleShot(0, this, [this, clientId, command] { runCommand(clientId, command); });
}

void Server::handleTransaction(QWebSocket* client, const QJsonObject& message)
{
  const Transaction transaction = Transaction::fromJson(message);
  emit requestReceived(transaction.id, QStringLiteral("transaction"));
  log("Transaction:", transaction.id, "steps:", transaction.steps.size());
  const QString clientId = clientIdForSocket(client);
  QTimer::singleShot(0, this, [this, clientId, transaction] { runTransaction(clientId, transaction); });
}

void Server::runCommand(const QString& clientId, const Command& command)
{
  if (!clients_.contains(clientId))
  {
    log("Command", command.name, "skipped: client disconnected");
    return;
  }
  log("Executing command:", command.name);
  Response response = onMainThread([this, &command] { return executor_->execute(command); });
  if (recorder_->isRecording())
  {
    recorder_->recordCommand(command, response);
  }
  if (wantsEvent(events::CommandExecuted))
  {
    broadcaster_->emitEvent(QString::fromLatin1(events::CommandExecuted),
                            QJsonObject{
                                {QLatin1String("command"), command.name},
                                {QLatin1String("params"), command.params},
                                {QLatin1String("success"), response.success},
                                {QLatin1String("duration_ms"), response.durationMs},
                            });
  }
  emit responseReady(response.id, response.success);

  const auto client = clients_.constFind(clientId);
  if (client == clients_.constEnd())
  {
    log("Command", command.name, "completed but client disconnected");
    return;
  }
  sendReply(client->socket, std::move(response));
  log("Response sent for command:", command.name);
}

void Server::runTransaction(const QString& clientId, const Transaction& transaction)
{
  if (!clients_.contains(clientId))
  {
    log("Transaction", transaction.id, "skipped: client disconnected");
    return;
  }
  const TransactionResponse response =
      onMainThread([this, &transaction] { return executor_->execute(transaction); });
  if (wantsEvent(events::CommandExecuted))
  {
    broadcaster_->emitEvent(QString::fromLatin1(events::CommandExecuted),
                            QJsonObject{
                                {QLatin1String("command"), QStringLiteral("transaction")},
                                {QLatin1String("steps"), transaction.steps.size()},
                                {QLatin1String("success"), response.success},
                                {QLatin1String("completed_steps"), response.completedSteps},
                            });
  }
  emit responseReady(response.id, response.success);

  const auto client = clients_.constFind(clientId);
  if (client == clients_.constEnd())
  {
    log("Transaction", transaction.id, "completed but client disconnected");
    return;
  }
  QJsonObject json = response.toJson();
  json.insert(QLatin1String("type"), messageTypeToString(MessageType::Response));
  sendResponse(client->socket, json);
}

void Server::sendText(QWebSocket* client, const QString& json)
{
  // A closing client takes nothing more.
  if (!client || client->state() != QAbstractSocket::ConnectedState)
  {
    return;
  }
  if (isBacklogTooLong(client))
  {
    closeUnreadClient(client);
    return;
  }
  // The WebSocket's own send copies a message twice more on its way to the connection, a third
  // of a second for a whole-UI tree: a long one goes into the connection as the same frame
  // written here.
  if (json.size() >= kLongMessage && client->state() == QAbstractSocket::ConnectedState)
  {
    if (QTcpSocket* transport = transportOf(*this, *client))
    {
      writeLongTextFrame(*transport, json);
      return;
    }
  }
  client->sendTextMessage(json);
}

bool Server::isBacklogTooLong(QWebSocket* client) const
{
  if (client->bytesToWrite() <= clientBacklogLimit_)
  {
    return false;
  }
  // Some of it may only wait for this turn of events to end: what the connection takes at once
  // is not what the client left unread.
  client->flush();
  return client->bytesToWrite() > clientBacklogLimit_;
}

void Server::closeUnreadClient(QWebSocket* client)
{
  qWarning() << "Marionex: Closing client" << clientIdForSocket(client) << "with more than" << clientBacklogLimit_
             << "bytes unread";
  client->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Too much unread data"));
  // The close reaches the client behind what it has not read: one that reads on gets it, for one
  // that does not, what waits is dropped with the connection.
  QTimer::singleShot(kClosingGraceMs, client, [client] { client->abort(); });
}

void Server::sendResponse(QWebSocket* client, const QJsonObject& response)
{
  sendText(client, JsonWriter::write(response));
}

void Server::sendReply(QWebSocket* client, Response response)
{
  QString text = std::move(response).intoJsonText({{QLatin1String("type"), messageTypeToString(MessageType::Response)}});
  sendText(client, text);
  // Handing a whole-UI tree's text back to the system takes tens of milliseconds; done on another
  // thread, the socket starts sending at once.
  if (text.size() >= kLongMessage)
  {
    QThreadPool::globalInstance()->start([released = std::move(text)] {});
  }
}

void Server::sendMessageError(QWebSocket* client, const QString& code, const QString& message)
{
  sendResponse(client, QJsonObject{
                           {QLatin1String("type"), messageTypeToString(MessageType::Response)},
                           {QLatin1String("success"), false},
                           {QLatin1String("error"), ErrorDetails{code, message, {}}.toJson()},
                       });
}

bool Server::isAllowedHost(const QString& address) const
{
  if (allowedHosts_.isEmpty())
  {
    return true;
  }
  const QString mappedPrefix = QStringLiteral("::ffff:");
  const QString plain = address.startsWith(mappedPrefix) ? address.mid(mappedPrefix.size()) : address;
  return allowedHosts_.contains(plain);
}

bool Server::validateApiKey(const QUrl& requestUrl) const
{
  return QUrlQuery(requestUrl).queryItemValue(QStringLiteral("token")) == apiKey_;
}

QString Server::clientIdForSocket(QWebSocket* socket) const
{
  return socketToClientId_.value(socket);
}

}  // namespace marionex
