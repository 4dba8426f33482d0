#pragma once

#include <QByteArray>
#include <QtEndian>

namespace test_logs
{
// The bytes of `value`, least significant first, as every log format stores its integers.
template <typename T>
QByteArray LittleEndian(T value)
{
  QByteArray bytes(sizeof(T), Qt::Uninitialized);
  qToLittleEndian(value, bytes.data());
  return bytes;
}
}  // namespace test_logs
