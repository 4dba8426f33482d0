/*
 * Puts together log files from single fields, all little-endian, in two layouts. The whole-log
 * functions join a header, the first timestamp and one record per entry; the current layout opens
 * with a signature, the older one directly with the XML length.
 */
#include "btlog_bytes.h"

#include <QFile>

namespace test_logs
{
QByteArray CurrentRecord(uint64_t offset, uint16_t uid, uint8_t status)
{
  // The offset is split into 32 low and 16 high bits: 0x100000002 gives 02 00 00 00, then 01 00.
  return LittleEndian(static_cast<uint32_t>(offset)) + LittleEndian(static_cast<uint16_t>(offset >> 32)) +
         LittleEndian(uid) + QByteArray(1, static_cast<char>(status));
}

QByteArray PackedRecord(uint64_t offset, uint16_t uid, uint8_t status)
{
  // Offset in bits 0 to 44, uid in 45 to 60, status in 61 to 63. The mask keeps a large offset out
  // of the uid, and a status above 7 loses its upper bits. Offset 5, uid 3, status 1 gives 5 + 3 *
  // 2^45 + 2^61.
  const uint64_t word = (offset & ((uint64_t{1} << 45) - 1)) | uint64_t{uid} << 45 | uint64_t{status} << 61;
  return LittleEndian(word);
}

QByteArray CurrentHeader(const QByteArray& xml, uint8_t protocol)
{
  return QByteArray("BRNCR4-FileLogger2") + QByteArray(1, static_cast<char>(protocol)) +
         LittleEndian<int32_t>(static_cast<int32_t>(xml.size())) + xml;
}

QByteArray CurrentLog(const QByteArray& xml, int64_t first_timestamp, const std::vector<BtlogRecord>& records)
{
  QByteArray bytes = CurrentHeader(xml) + LittleEndian<int64_t>(first_timestamp);
  for (const BtlogRecord& record : records)
  {
    bytes += CurrentRecord(record.offset, record.uid, record.status);
  }
  return bytes;
}

QByteArray OlderLog(const QByteArray& xml, int64_t first_timestamp, const std::vector<BtlogRecord>& records)
{
  QByteArray bytes = LittleEndian<int32_t>(static_cast<int32_t>(xml.size())) + xml + LittleEndian<int64_t>(first_timestamp);
  for (const BtlogRecord& record : records)
  {
    bytes += PackedRecord(record.offset, record.uid, record.status);
  }
  return bytes;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
  QFile file(path);
  // A short write counts as failure too, as does the -1 of a write error.
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
}  // namespace test_logs
