#pragma once

#include <QString>

namespace vantu
{
// A comparable number for "major.minor.patch": major × 10000 + minor × 100 + patch. A part that
// is not a whole number, or is missing, counts 0; parts after the third are ignored. Feeds are
// downloaded text, so a huge part saturates instead of overflowing.
int VersionNumber(const QString& text);
}  // namespace vantu
