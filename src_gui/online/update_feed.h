#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vantu
{
// The latest version an update feed names: the text of "Version" under the root "Vantu2Updates".
// Empty when the feed is not of that shape (a failed request gives an empty body).
std::optional<QString> LatestVersionInFeed(const QByteArray& feed);
}  // namespace vantu
