#pragma once

#include <QString>

#include "parsed_log.h"
#include "vantu2/expected.h"

namespace vantu
{
// Reads a FileLogger2 log of either layout as a stream. The transitions keep the file's order;
// the log is marked `unsorted` when their times go backwards. The error texts are meant for the user.
Expected<ParsedLog> ReadFileLogger2(const QString& path);
}  // namespace vantu
