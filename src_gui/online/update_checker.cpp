/*
 * Runs the update check as one asynchronous chain: a request is sent, its finished signal brings
 * the reply back, and the version read from the body decides whether the user is asked. The user's
 * wish not to be asked again is kept in QSettings, so it also holds for later checks and later
 * runs.
 */
#include "update_checker.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>

#include "app_version.h"
#include "online_settings.h"
#include "service_request.h"
#include "update_feed.h"
#include "update_notice.h"

namespace vantu
{
UpdateChecker::UpdateChecker(Question ask, bool headless, QObject* parent)
  : QObject(parent)
  , _ask(std::move(ask))
  , _headless(headless)
  , _network_manager(new QNetworkAccessManager(this))
{
}

void UpdateChecker::checkUpdatesOnline()
{
  if (QNetworkReply* reply = SendServiceRequest(*_network_manager, OnlineSettings::read().updateFeed, "/Update.xml"))
  {
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFeedReceived(reply); });
  }
}

void UpdateChecker::onFeedReceived(QNetworkReply* reply)
{
  // Deferred because this runs inside the reply's own signal; the body can still be read below.
  reply->deleteLater();
  const std::optional<QString> latest = LatestVersionInFeed(reply->readAll());
  if (!latest)
  {
    return;
  }
  const QString current = QString::fromLatin1(kAppVersion);
  qDebug().noquote() << "current version: " + current;
  qDebug().noquote() << "latest online version: " + *latest;
  if (ShouldShowUpdateNotice(current, *latest, QSettings().value("Vantu2::dont_show_version").toString(), _headless) &&
      _ask(UpdateNoticeText(current, *latest)))
  {
    QSettings().setValue("Vantu2::dont_show_version", *latest);
  }
}
}  // namespace vantu
