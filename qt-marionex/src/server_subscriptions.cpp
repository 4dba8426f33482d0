// The server's side of event subscriptions: the subscribe and unsubscribe messages, the
// broadcasting switch and the delivery of events to the clients' connections.
#include <marionex/server.h>

#include <marionex/error_codes.h>
#include <marionex/event_types.h>
#include <marionex/message_type.h>

#include <QSet>

#include <utility>

namespace marionex
{

namespace
{

// Filled on the first call from the broadcaster's list and kept for the life of the process, so
// later lookups cost one hash probe.
const QSet<QString>& validEventTypes()
{
  static const QSet<QString> types = [] {
    const QStringList available = EventBroadcaster::availableEventTypes();
    return QSet<QString>(available.cbegin(), available.cend());
  }();
  return types;
}

// Why a subscription cannot be made, as {code, message}; empty codes when it can.
std::pair<QString, QString> subscriptionError(const QString& eventType, const QJsonObject& filter)
{
  if (eventType.isEmpty())
  {
    return {QString::fromLatin1(errors::MissingParam), QStringLiteral("Missing event_type parameter")};
  }
  if (!validEventTypes().contains(eventType))
  {
    return {QString::fromLatin1(errors::InvalidParams), QStringLiteral("Unsupported event_type: %1").arg(eventType)};
  }
  // A message whose filter is absent or not an object also arrives here as an empty object,
  // because toObject() yields one for any other value.
  if (filter.isEmpty())
  {
    return {};
  }
  if (eventType == QLatin1String(events::PropertyChanged))
  {
    if (!filter.value(QLatin1String("target")).isString() || !filter.value(QLatin1String("property")).isString())
    {
      return {QString::fromLatin1(errors::InvalidParams),
              QStringLiteral("property_changed subscriptions require filter.target and filter.property")};
    }
  }
  else if (filter.contains(QLatin1String("property")))
  {
    return {QString::fromLatin1(errors::InvalidParams),
            QStringLiteral("filter.property is only valid for property_changed subscriptions")};
  }
  return {};
}

}  // namespace

// The switch is one half of wantsEvent(), so the event sources must be re-evaluated at once:
// turning it off removes the filter, the handlers and the poll timer even while clients stay
// subscribed.
void Server::setEventBroadcastingEnabled(bool enabled)
{
  broadcaster_->setEnabled(enabled);
  updateUiEventTrackingState();
}

// True only when an event would have somebody to go to. Callers ask first, which spares them
// looking up paths and building data for nothing.
bool Server::wantsEvent(const char* eventType) const
{
  return broadcaster_->isEnabled() && broadcaster_->hasSubscribers(QString::fromLatin1(eventType));
}

// Checks the request before touching any state, so a refused subscription leaves the broadcaster
// and the tracking as they were. The sources are brought up to date before the reply goes out, so
// they are in place by the time the client reads its confirmation.
void Server::handleSubscribe(QWebSocket* client, const QJsonObject& message)
{
  const QString clientId = clientIdForSocket(client);
  const QString id = message.value(QLatin1String("id")).toString();
  const QString eventType = message.value(QLatin1String("event_type")).toString();
  const QJsonObject filter = message.value(QLatin1String("filter")).toObject();

  const auto [code, error] = subscriptionError(eventType, filter);
  if (!code.isEmpty())
  {
    sendReply(client, Response::fail(id, code, error));
    return;
  }
  broadcaster_->subscribe(clientId, eventType, filter);
  updateUiEventTrackingState();
  log("Client", clientId, "subscribed to", eventType, "filter", filter);
  sendReply(client, Response::ok(id, QJsonObject{{QLatin1String("subscribed"), eventType}}));
}

// An absent or empty event_type drops all of this client's subscriptions and is answered with
// "all". The type is not checked against the known ones: an unknown name is passed on and echoed
// back in a successful reply.
void Server::handleUnsubscribe(QWebSocket* client, const QJsonObject& message)
{
  const QString clientId = clientIdForSocket(client);
  const QString eventType = message.value(QLatin1String("event_type")).toString();
  if (eventType.isEmpty())
  {
    broadcaster_->unsubscribeAll(clientId);
  }
  else
  {
    broadcaster_->unsubscribe(clientId, eventType);
  }
  // This may have been the last subscriber to a UI event, in which case the sources are taken down
  // here.
  updateUiEventTrackingState();
  if (eventType.isEmpty())
  {
    log("Client", clientId, "unsubscribed from all events");
  }
  else
  {
    log("Client", clientId, "unsubscribed from", eventType);
  }
  const QString unsubscribed = eventType.isEmpty() ? QStringLiteral("all") : eventType;
  sendReply(client, Response::ok(message.value(QLatin1String("id")).toString(),
                                 QJsonObject{{QLatin1String("unsubscribed"), unsubscribed}}));
}

// Ids without an entry in clients_ are skipped: stop() empties that table without telling the
// broadcaster, so a recipient may no longer have a connection.
void Server::onEventReady(const QString& eventType, const QJsonObject& data, const QStringList& recipientClientIds)
{
  for (const QString& clientId : recipientClientIds)
  {
    const auto client = clients_.constFind(clientId);
    if (client != clients_.constEnd())
    {
      sendEvent(client->socket, eventType, data);
    }
  }
}

// Takes the same path as replies, down to sendText(), so events count towards the client's
// backlog: a subscriber that stops reading is closed once the limit is passed.
void Server::sendEvent(QWebSocket* client, const QString& eventType, const QJsonObject& data)
{
  sendResponse(client, QJsonObject{
                           {QLatin1String("type"), messageTypeToString(MessageType::Event)},
                           {QLatin1String("event_type"), eventType},
                           {QLatin1String("data"), data},
                       });
}

}  // namespace marionex
