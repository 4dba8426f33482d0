#pragma once

#include <QByteArrayView>
#include <QFile>

#include "parsed_log.h"
#include "vantu2/expected.h"

namespace vantu
{
// Reads a flat-buffer log from the bytes of the whole file: the size H, the buffer holding the
// tree from offset 4 (verified up to the end of the file, since its tables may lie past H), then
// 12-byte transition records from 4 + H up to the end. The transitions keep the file's order; the
// log is marked `unsorted` when their times go backwards.
Expected<ParsedLog> ReadFlatBufferLog(QByteArrayView file);

// The same from an open file, mapped rather than read: the verifier and the records touch only
// the pages they need, and no copy of the file is held beside the transitions.
Expected<ParsedLog> ReadFlatBufferLog(QFile& file);
}  // namespace vantu
