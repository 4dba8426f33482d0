/*
 * Checks the base address, builds the URL and issues the request, then lets callers judge the
 * finished reply with ReplyFailure. An address that is blank ends silently, one that is refused
 * ends with a warning, and neither is counted.
 */
#include "service_request.h"

#include <QDebug>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "service_url.h"

namespace vantu
{
namespace
{
// Counts requests handed to the network manager, whether or not they succeed.
int g_requests_sent = 0;
}  // namespace

bool IsServiceConfigured(const QString& base)
{
  return !base.trimmed().isEmpty();
}

QNetworkReply* SendServiceRequest(QNetworkAccessManager& manager, const QString& base, const QString& path,
                                  const RawHeaders& headers, const std::optional<QByteArray>& body)
{
  if (!IsServiceConfigured(base))
  {
    return nullptr;
  }
  const Expected<QUrl> url = ServiceUrl(base, path);
  if (!url)
  {
    qWarning().noquote() << QString::fromStdString(url.error());
    return nullptr;
  }
  QNetworkRequest request(*url);
  // A plain-HTTP (loopback) address follows no redirect: it could lead off the machine unencrypted.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       url->scheme() == "https" ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                : QNetworkRequest::ManualRedirectPolicy);
  for (const auto& [name, value] : headers)
  {
    // Setting a name again replaces its earlier value.
    request.setRawHeader(name, value);
  }
  ++g_requests_sent;
  // A body that is present but empty still makes a POST; only an absent one makes a GET.
  return body ? manager.post(request, *body) : manager.get(request);
}

int ServiceRequestsSent()
{
  return g_requests_sent;
}

QString ReplyFailure(const QNetworkReply& reply)
{
  if (reply.error() != QNetworkReply::NoError)
  {
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply.error()));
  }
  // A missing status reads as 0 and so counts as a failure; an unfollowed redirect gives, for
  // example, "HTTP status 302".
  const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  return status >= 200 && status < 300 ? QString() : QString("HTTP status %1").arg(status);
}
}  // namespace vantu
