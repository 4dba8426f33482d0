#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QString>

#include "little_endian.h"

// FileLogger2 logs byte by byte, so that tests can also build broken ones.
namespace test_logs
{
// One record of the current layout (9 bytes): 48-bit offset, uid, status.
QByteArray CurrentRecord(uint64_t offset, uint16_t uid, uint8_t status);
// One record of the older layout: the 64-bit word with offset (45 bits), uid and status (3 bits).
QByteArray PackedRecord(uint64_t offset, uint16_t uid, uint8_t status);

// Signature, protocol byte, XML length and XML.
QByteArray CurrentHeader(const QByteArray& xml, uint8_t protocol = 1);

struct BtlogRecord
{
  uint64_t offset;
  uint16_t uid;
  uint8_t status;
};

// Whole logs: header, first timestamp, records.
QByteArray CurrentLog(const QByteArray& xml, int64_t first_timestamp, const std::vector<BtlogRecord>& records);
QByteArray OlderLog(const QByteArray& xml, int64_t first_timestamp, const std::vector<BtlogRecord>& records);

// Writes `bytes` to a new file at `path`; false when it cannot.
bool WriteFile(const QString& path, const QByteArray& bytes);
}  // namespace test_logs
