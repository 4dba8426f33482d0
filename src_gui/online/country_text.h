#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vantu
{
// The country named by a look-up answer: the body trimmed, kept only when it is short plain text
// (letters and spaces, 1 to 64 characters). Anything else is not a country and is ignored.
std::optional<QString> CountryFromAnswer(const QByteArray& body);
}  // namespace vantu
