/*
 * Starts the update check first and regardless of the telemetry setting, which then decides
 * whether the reports object is created at all.
 */
#include "online_exchanges.h"

#include <QSettings>
#include <QTimer>
#include <QWidget>

#include "online_reports.h"
#include "update_checker.h"
#include "update_notice_box.h"
#include "utils/message_box.h"

namespace vantu
{
void StartOnlineExchanges(QWidget* window, std::chrono::milliseconds reportDelay)
{
  auto* checker = new UpdateChecker([window](const QString& text) { return AskToHideUpdateNotice(window, text); },
                                    IsHeadlessMode(), window);
  checker->checkUpdatesOnline();
  if (!QSettings().value("Settings::allow_telemetry", true).toBool())
  {
    return;
  }
  auto* reports = new OnlineReports(window);
  reports->lookUpCountry();
  // The delay gives the country look-up time to answer before the usage report reads its result.
  QTimer::singleShot(reportDelay, reports, [reports] {
    reports->reportUsageOnline();
    reports->reportCrashOnline();
  });
}
}  // namespace vantu
