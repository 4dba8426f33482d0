#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

namespace vantu
{
using RawHeaders = QList<std::pair<QByteArray, QByteArray>>;

// An exchange whose base address is blank is off.
bool IsServiceConfigured(const QString& base);

// The one road to the web services. Sends a GET, or a POST of `body` when there is one, for
// `path` on the service at `base`, with `headers` in their order. Null when nothing was sent:
// `base` is empty (that exchange is off) or refused by ServiceUrl (logged as a warning).
// SSL errors are never ignored, and no redirect leads to plain HTTP.
QNetworkReply* SendServiceRequest(QNetworkAccessManager& manager, const QString& base, const QString& path,
                                  const RawHeaders& headers = {}, const std::optional<QByteArray>& body = {});

// How many requests this process has sent to any service.
int ServiceRequestsSent();

// Empty when the service answered with success (2xx), else the network error's name, or the
// HTTP status when the network layer saw no error (an unfollowed redirect).
QString ReplyFailure(const QNetworkReply& reply);
}  // namespace vantu
