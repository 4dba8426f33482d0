#pragma once

#include <QSet>
#include <QString>

namespace marionex
{

// The names of the built-in commands, which application commands may never take.
const QSet<QString>& builtinCommandNames();

}  // namespace marionex
