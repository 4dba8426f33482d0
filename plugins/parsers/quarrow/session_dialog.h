#pragma once

#include <optional>

#include <QStringList>

// Asks the user which session to open, given their start dates: the index chosen, or nothing
// when cancelled. In headless mode no window opens: the first session is taken and a
// "[headless]" log line names it.
std::optional<qsizetype> ChooseSessionWithDialog(const QStringList& dates);
