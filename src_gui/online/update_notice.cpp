/*
 * Decides whether an update notice is due and builds its HTML, working from version strings alone.
 */
#include "update_notice.h"

#include "version_number.h"

namespace vantu
{
bool ShouldShowUpdateNotice(const QString& current, const QString& latest, const QString& dismissed, bool headless)
{
  // Dismissal compares texts, newness compares numbers: "1.2" and "1.2.0" both count 10200, yet
  // dismissing one does not silence the other.
  return !headless && latest != dismissed && VersionNumber(current) < VersionNumber(latest);
}

QString UpdateNoticeText(const QString& current, const QString& latest)
{
  return QStringLiteral("<p>A new version of Vantu2 is available for download.</p>"
                        "<p><b>Current</b> : %1<br><b>Latest</b> : %2</p>"
                        "<p>Use the Maintanance Tool in the <b>bin</b> directory to update, or visit our "
                        "website to download the latest version.</p>")
      .arg(current.toHtmlEscaped(), latest.toHtmlEscaped());
}
}  // namespace vantu
