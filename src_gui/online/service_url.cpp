/*
 * Joins a service's base address and a path into one URL and hands it out only when it parses
 * strictly, names a host and has an allowed scheme; otherwise the caller gets an error text that
 * shows the address.
 */
#include "service_url.h"

#include <QHostAddress>

namespace vantu
{
namespace
{
bool isLoopback(const QString& host)
{
  return host.compare("localhost", Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}
}  // namespace

Expected<QUrl> ServiceUrl(const QString& base, const QString& path)
{
  QString root = base.trimmed();
  while (root.endsWith('/'))
  {
    root.chop(1);
  }
  const QUrl url(root + path, QUrl::StrictMode);
  // Credentials written into an address stay out of the log.
  const std::string shown = url.toDisplayString(QUrl::RemoveUserInfo).toStdString();
  if (!url.isValid() || url.host().isEmpty())
  {
    return std::unexpected("not a web address: \"" + shown + "\"");
  }
  if (url.scheme() == "https" || (url.scheme() == "http" && isLoopback(url.host())))
  {
    return url;
  }
  return std::unexpected(shown + " is refused: only HTTPS is used, except on the loopback address");
}
}  // namespace vantu
