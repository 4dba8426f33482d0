#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace marionex
{

// The clients' event subscriptions: who wants which events, through which filters, and so who
// receives an event that happened. Sends nothing itself; the server delivers.
class EventBroadcaster : public QObject
{
  Q_OBJECT

public:
  struct SubscriptionEntry
  {
    QString eventType;
    QJsonObject filter;  // empty: every event of the type
  };

  explicit EventBroadcaster(QObject* parent = nullptr);

  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }

  void subscribe(const QString& clientId, const QString& eventType, const QJsonObject& filter);
  void unsubscribe(const QString& clientId, const QString& eventType);
  void unsubscribeAll(const QString& clientId);
  void removeClient(const QString& clientId);

  bool hasSubscribers(const QString& eventType) const;
  QStringList subscribersFor(const QString& eventType) const;
  QStringList clientSubscriptions(const QString& clientId) const;
  QList<QJsonObject> filtersForEvent(const QString& eventType) const;

  static QStringList availableEventTypes();

signals:
  void eventReady(const QString& eventType, const QJsonObject& data, const QStringList& recipientClientIds);

public slots:
  void emitEvent(const QString& eventType, const QJsonObject& data);

private:
  bool matchesFilter(const QString& eventType, const QJsonObject& data, const QJsonObject& filter) const;
  void forgetSubscriber(const QString& clientId, const QString& eventType);

  bool enabled_ = false;
  QHash<QString, QList<SubscriptionEntry>> clientSubscriptions_;
  QHash<QString, QSet<QString>> eventSubscribers_;
};

}  // namespace marionex
