#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include "service_request.h"

namespace vantu
{
// The usage report: "version", "platform", "user_daily_id" (without braces) and "country".
QByteArray UsageReportBody(const QString& version, const QString& platform, const QUuid& dailyId,
                           const QString& country);

// The crash report: "version" and "backtrace", the trace with every occurrence of the source-path
// prefix removed, so that no local directory leaves the machine.
QByteArray CrashReportBody(const QString& version, const QString& trace, const QString& sourcePathPrefix);

// The headers of both reports, in the order the service expects. Without a token the two that
// carry it are left out rather than sent empty.
RawHeaders ReportHeaders(const QString& serviceToken);
}  // namespace vantu
