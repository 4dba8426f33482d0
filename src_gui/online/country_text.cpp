/*
 * Trims before judging, so a trailing line break passes, while a digit, comma or inner line break
 * rejects the whole answer.
 */
#include "country_text.h"

#include <algorithm>

namespace vantu
{
std::optional<QString> CountryFromAnswer(const QByteArray& body)
{
  const QString text = QString::fromUtf8(body).trimmed();
  const bool plain =
      std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter() || c == u' '; });
  if (text.isEmpty() || text.size() > 64 || !plain)
  {
    return std::nullopt;
  }
  return text;
}
}  // namespace vantu
