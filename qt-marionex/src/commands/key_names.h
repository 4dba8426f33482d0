#pragma once

#include <QJsonValue>
#include <QString>
#include <Qt>

#include <optional>

namespace marionex
{

// The key a "key" parameter names: one character (letters in either case give the same key), or
// one of the few key names understood; empty for any other name.
std::optional<Qt::Key> keyFromName(const QString& name);

// The modifiers named by an array of words such as "ctrl" or "Shift"; other entries are ignored.
Qt::KeyboardModifiers modifiersFromWords(const QJsonValue& words);

}  // namespace marionex
