#include "version_number.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace vantu
{
int VersionNumber(const QString& text)
{
  const QStringList parts = text.split('.', Qt::KeepEmptyParts);
  const qint64 weights[] = {10000, 100, 1};
  qint64 number = 0;
  for (qsizetype i = 0; i < std::min<qsizetype>(parts.size(), 3); ++i)
  {
    // toInt() gives 0 for anything that is not a whole number.
    number += parts[i].toInt() * weights[i];
  }
  return static_cast<int>(std::clamp<qint64>(number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace vantu
