/*
 * Records which client wants which events and, when an event is emitted, names the clients it
 * concerns in the eventReady signal. Two maps hold the state: clientSubscriptions_ keeps a
 * client's entries of type and filter, and eventSubscribers_ indexes client ids by type, so a
 * change to one must be matched in the other. emitEvent uses the index to find candidates and then
 * tests their filters.
 */
#include <marionex/event_broadcaster.h>

#include <marionex/event_types.h>

#include <QJsonValue>

#include <algorithm>
#include <array>

namespace marionex
{

namespace
{

// Every key of an event's data that names a widget, in the order a target is tried on them.
constexpr std::array<const char*, 8> kWidgetKeys{"path",          "oldPath",       "newPath",       "parentPath",
                                                 "objectName",    "oldObjectName", "newObjectName", "class"};

// A plain target matches an equal value or a path below it: "a/b" accepts "a/b" and "a/b/c" but
// not "a/bc", because the slash is part of the compared prefix. A prefixed target must equal the
// value exactly once its prefix is cut off.
bool satisfiesTarget(const QString& target, const QString& value)
{
  // A key the event lacks reads as an empty string; without this test a bare "@name:" would match
  // it.
  if (value.isEmpty())
  {
    return false;
  }
  const QString namePrefix = QStringLiteral("@name:");
  const QString classPrefix = QStringLiteral("@class:");
  if (target.startsWith(namePrefix))
  {
    return value == target.mid(namePrefix.size());
  }
  if (target.startsWith(classPrefix))
  {
    return value == target.mid(classPrefix.size());
  }
  return value == target || value.startsWith(target + QLatin1Char('/'));
}

}  // namespace

EventBroadcaster::EventBroadcaster(QObject* parent) : QObject(parent) {}

QStringList EventBroadcaster::availableEventTypes()
{
  return {QString::fromLatin1(events::WidgetCreated), QString::fromLatin1(events::WidgetDestroyed),
          QString::fromLatin1(events::PropertyChanged), QString::fromLatin1(events::FocusChanged),
          QString::fromLatin1(events::CommandExecuted)};
}

void EventBroadcaster::subscribe(const QString& clientId, const QString& eventType, const QJsonObject& filter)
{
  QList<SubscriptionEntry>& entries = clientSubscriptions_[clientId];
  // The same type with another filter is a separate entry, so one client can hold several
  // alternatives for a type.
  const bool known = std::any_of(entries.cbegin(), entries.cend(), [&](const SubscriptionEntry& entry) {
    return entry.eventType == eventType && entry.filter == filter;
  });
  if (known)
  {
    return;
  }
  entries.append(SubscriptionEntry{eventType, filter});
  eventSubscribers_[eventType].insert(clientId);
}

void EventBroadcaster::unsubscribe(const QString& clientId, const QString& eventType)
{
  const auto entries = clientSubscriptions_.find(clientId);
  if (entries != clientSubscriptions_.end())
  {
    // Drops the type with all its filters; the client's other types stay.
    entries->removeIf([&eventType](const SubscriptionEntry& entry) { return entry.eventType == eventType; });
    if (entries->isEmpty())
    {
      clientSubscriptions_.erase(entries);
    }
  }
  forgetSubscriber(clientId, eventType);
}

void EventBroadcaster::unsubscribeAll(const QString& clientId)
{
  // take() empties the client's record first, and the loop then works on its own list. A type held
  // with two filters is forgotten twice, the second time without effect.
  const QList<SubscriptionEntry> entries = clientSubscriptions_.take(clientId);
  for (const SubscriptionEntry& entry : entries)
  {
    forgetSubscriber(clientId, entry.eventType);
  }
}

void EventBroadcaster::removeClient(const QString& clientId)
{
  unsubscribeAll(clientId);
}

void EventBroadcaster::forgetSubscriber(const QString& clientId, const QString& eventType)
{
  const auto subscribers = eventSubscribers_.find(eventType);
  if (subscribers == eventSubscribers_.end())
  {
    return;
  }
  subscribers->remove(clientId);
  if (subscribers->isEmpty())
  {
    eventSubscribers_.erase(subscribers);
  }
}

bool EventBroadcaster::hasSubscribers(const QString& eventType) const
{
  const auto subscribers = eventSubscribers_.constFind(eventType);
  return subscribers != eventSubscribers_.constEnd() && !subscribers->isEmpty();
}

QStringList EventBroadcaster::subscribersFor(const QString& eventType) const
{
  return eventSubscribers_.value(eventType).values();
}

QStringList EventBroadcaster::clientSubscriptions(const QString& clientId) const
{
  QStringList types;
  for (const SubscriptionEntry& entry : clientSubscriptions_.value(clientId))
  {
    // A type subscribed with several filters is listed once, at its first position.
    if (!types.contains(entry.eventType))
    {
      types.append(entry.eventType);
    }
  }
  return types;
}

QList<QJsonObject> EventBroadcaster::filtersForEvent(const QString& eventType) const
{
  QList<QJsonObject> filters;
  for (const QString& clientId : eventSubscribers_.value(eventType))
  {
    for (const SubscriptionEntry& entry : clientSubscriptions_.value(clientId))
    {
      if (entry.eventType == eventType)
      {
        filters.append(entry.filter);
      }
    }
  }
  return filters;
}

void EventBroadcaster::emitEvent(const QString& eventType, const QJsonObject& data)
{
  if (!enabled_ || !hasSubscribers(eventType))
  {
    return;
  }
  QStringList recipients;
  for (const QString& clientId : eventSubscribers_.value(eventType))
  {
    const QList<SubscriptionEntry> entries = clientSubscriptions_.value(clientId);
    // One matching entry is enough, and however many match, the client is named once among the
    // recipients.
    const bool matches = std::any_of(entries.cbegin(), entries.cend(), [&](const SubscriptionEntry& entry) {
      return entry.eventType == eventType && matchesFilter(eventType, data, entry.filter);
    });
    if (matches)
    {
      recipients.append(clientId);
    }
  }
  if (!recipients.isEmpty())
  {
    emit eventReady(eventType, data, recipients);
  }
}

// The members of a filter must all hold: with both "property" and "target" set, a property change
// has to pass both. For other event types "property" is ignored and the target alone decides.
bool EventBroadcaster::matchesFilter(const QString& eventType, const QJsonObject& data,
                                     const QJsonObject& filter) const
{
  if (filter.isEmpty())
  {
    return true;
  }
  const QString property = filter.value(QLatin1String("property")).toString();
  if (!property.isEmpty() && eventType == QLatin1String(events::PropertyChanged) &&
      data.value(QLatin1String("property")).toString() != property)
  {
    return false;
  }
  const QString target = filter.value(QLatin1String("target")).toString();
  if (target.isEmpty())
  {
    return true;
  }
  // The target may match under any of the keys, so a move or rename is found by its old as well as
  // its new name.
  return std::any_of(kWidgetKeys.cbegin(), kWidgetKeys.cend(), [&](const char* key) {
    return satisfiesTarget(target, data.value(QLatin1String(key)).toString());
  });
}

}  // namespace marionex
