#pragma once

#include <QJsonObject>

#include <cstddef>
#include <functional>
#include <string>

#include <vantu2/expected.h>

// The clipboard is shared with every program, so a graph object to paste is checked as a whole
// before any of it is used: nothing is pasted unless all of it can be.
namespace vantu
{
// Larger model backups are refused without being parsed.
inline constexpr std::size_t kMaxModelBackupSize = 256 * 1024;

// `hasModel` tells whether the target library holds a model of that name; other models must
// come with a backup that parses.
Valid ValidatePastedGraph(const QJsonObject& graph, const std::function<bool(const std::string&)>& hasModel);
}  // namespace vantu
