#pragma once

#include <QString>
#include <QUrl>

#include <vantu2/expected.h>

namespace vantu
{
// `path` (with its query) on the service whose base address is `base`. Only HTTPS leaves the
// machine: plain HTTP is accepted for a loopback host alone, where local test servers live.
Expected<QUrl> ServiceUrl(const QString& base, const QString& path);
}  // namespace vantu
