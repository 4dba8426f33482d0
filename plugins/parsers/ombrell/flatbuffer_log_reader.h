#pragma once

#include <QIODevice>

#include "parsed_log.h"
#include "vantu2/expected.h"

namespace vantu
{
// Reads a flat-buffer log from an open device: the size H, a buffer of exactly H bytes holding
// the tree, then 12-byte transition records up to the end, streamed. The transitions keep the
// file's order; the log is marked `unsorted` when their times go backwards.
Expected<ParsedLog> ReadFlatBufferLog(QIODevice& file);
}  // namespace vantu
