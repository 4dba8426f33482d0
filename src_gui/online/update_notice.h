#pragma once

#include <QString>

namespace vantu
{
// Whether the user is told about `latest`: it must be newer than `current`, not the version the
// user asked not to hear about again (`dismissed`), and someone must be there to read it.
bool ShouldShowUpdateNotice(const QString& current, const QString& latest, const QString& dismissed, bool headless);

// The notice's rich text. Both versions are escaped: the latest one comes from the network.
QString UpdateNoticeText(const QString& current, const QString& latest);
}  // namespace vantu
