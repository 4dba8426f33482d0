#pragma once

#include <cstring>

#include <QByteArray>
#include <QIODevice>

namespace vantu
{
// Calls `decode(const char* record)` for every complete record of `record_size` bytes from the
// device's position to its end, in order. The records come through one buffer of many records
// at a time: reading them one by one costs more than decoding them, and the whole file is never
// held. A partial record at the end is left undecoded.
template <typename Decode>
void ForEachRecord(QIODevice& device, qsizetype record_size, Decode&& decode)
{
  constexpr qsizetype kRecordsPerRead = 8192;
  QByteArray buffer(record_size * kRecordsPerRead, Qt::Uninitialized);
  qsizetype filled = 0;
  for (;;)
  {
    const qint64 got = device.read(buffer.data() + filled, buffer.size() - filled);
    if (got <= 0)
    {
      return;
    }
    filled += got;
    const qsizetype complete = filled / record_size * record_size;
    for (qsizetype at = 0; at < complete; at += record_size)
    {
      decode(buffer.constData() + at);
    }
    // A device may deliver less than asked before its end: keep the started record for the next read.
    filled -= complete;
    std::memmove(buffer.data(), buffer.constData() + complete, static_cast<size_t>(filled));
  }
}
}  // namespace vantu
