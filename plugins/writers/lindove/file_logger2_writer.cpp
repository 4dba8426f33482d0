/*
 * Writes a log as one header followed by fixed nine-byte records, through a file that stays open
 * from start to stop. The header, holding the tree's XML and the first timestamp, is flushed at
 * once, while later records gather in the file's buffer until a flush or the close. The first
 * failure is kept as text, which blocks further writes until stop returns and clears it.
 */
#include "file_logger2_writer.h"

#include <utility>

#include <QtEndian>

#include <fmt/format.h>

#include "file_logger2_format.h"

namespace vantu
{
namespace
{
template <typename T>
void AppendLittleEndian(QByteArray& bytes, T value)
{
  char encoded[sizeof(T)];
  qToLittleEndian(value, encoded);
  bytes.append(encoded, sizeof(T));
}
}  // namespace

Valid FileLogger2Writer::start(const QString& path, const QString& tree_xml, const QString& first_timestamp)
{
  // Opening again would truncate the log still being written, so a running log must be stopped
  // first.
  if (_file.isOpen())
  {
    return std::unexpected("Can't open file in write mode");
  }
  _file.setFileName(path);
  if (!_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
  {
    return std::unexpected("Can't open file in write mode");
  }
  _write_error.clear();
  _refused = 0;

  const QByteArray xml = tree_xml.toUtf8();
  QByteArray header(FileLogger2::kSignature.data(), FileLogger2::kSignature.size());
  header.append(static_cast<char>(FileLogger2::kProtocol));
  AppendLittleEndian(header, static_cast<uint32_t>(xml.size()));
  header.append(xml);
  // The 64-bit argument makes this field eight bytes, the width the reader expects right after the
  // XML.
  AppendLittleEndian(header, first_timestamp.toLongLong());
  // Flushed at once: a log that cannot be written is refused now, not after the run.
  if (write(header))
  {
    flush();
  }
  if (!_write_error.empty())
  {
    _file.close();
    return std::unexpected(std::exchange(_write_error, {}));
  }
  return {};
}

void FileLogger2Writer::append(Microseconds time, BT::NodeStatus status, uint16_t uid)
{
  if (!_file.isOpen() || !_write_error.empty())
  {
    return;
  }
  if (time.count() < 0)
  {
    ++_refused;
    return;
  }
  // The offset is split into a low 32-bit and a high 16-bit part: 4294967301 (2^32 + 5) is stored
  // as 5, then 1.
  const uint64_t offset = static_cast<uint64_t>(time.count()) & FileLogger2::kOffsetMask;
  QByteArray record;
  record.reserve(FileLogger2::kRecordSize);
  AppendLittleEndian(record, static_cast<uint32_t>(offset));
  AppendLittleEndian(record, static_cast<uint16_t>(offset >> 32));
  AppendLittleEndian(record, uid);
  record.append(static_cast<char>(static_cast<uint8_t>(status)));
  write(record);
}

void FileLogger2Writer::flush()
{
  if (_file.isOpen() && _write_error.empty() && !_file.flush())
  {
    keepError();
  }
}

Valid FileLogger2Writer::stop()
{
  if (!_file.isOpen())
  {
    return {};
  }
  flush();
  _file.close();
  // Closing writes out what is still buffered and can itself fail; an earlier error takes
  // precedence.
  if (_write_error.empty() && _file.error() != QFileDevice::NoError)
  {
    keepError();
  }
  std::string error = std::exchange(_write_error, {});
  if (!error.empty())
  {
    error += "; the transitions after it were lost";
  }
  // Refused records are reported even after a write error, on a line of their own, and the count
  // restarts at zero.
  if (const std::size_t refused = std::exchange(_refused, 0); refused > 0)
  {
    error += fmt::format("{}{} transitions with a time before the first timestamp were refused",
                         error.empty() ? "" : "\n", refused);
  }
  if (error.empty())
  {
    return {};
  }
  return std::unexpected(std::move(error));
}

bool FileLogger2Writer::isOpen() const
{
  return _file.isOpen();
}

bool FileLogger2Writer::write(const QByteArray& bytes)
{
  if (_file.write(bytes) != bytes.size())
  {
    keepError();
    return false;
  }
  return true;
}

void FileLogger2Writer::keepError()
{
  // A write that the system takes only in part sets no error of the file.
  const std::string reason = _file.error() == QFileDevice::NoError ? "the system took only part of the data"
                                                                    : _file.errorString().toStdString();
  _write_error = fmt::format("Can't write the log file: {}", reason);
}
}  // namespace vantu
