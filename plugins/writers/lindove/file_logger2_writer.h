#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <QFile>
#include <QString>

#include "vantu2/basic_types.h"
#include "vantu2/expected.h"

namespace vantu
{
// Writes a FileLogger2 log in the current layout. Every write is checked: `start` returns its
// failure, a failure of `append` or `flush` is kept and returned by `stop`. After a failed write
// nothing more is written, since a record cut short would shift every record after it.
class FileLogger2Writer
{
public:
  // Creates the log at `path`; `first_timestamp` is decimal microseconds (0 when it is not a number).
  Valid start(const QString& path, const QString& tree_xml, const QString& first_timestamp);
  // One record; `time` counts from the first timestamp. A negative time is refused, as a record
  // cannot hold it; a time beyond 48 bits keeps its low 48 bits.
  void append(Microseconds time, BT::NodeStatus status, uint16_t uid);
  // Hands the buffered records to the system, so that a crash of the program cannot lose them.
  void flush();
  // Closes the log. Fails with the first write error or the number of refused records since `start`.
  Valid stop();
  bool isOpen() const;

private:
  bool write(const QByteArray& bytes);
  void keepError();

  QFile _file;
  std::string _write_error;
  std::size_t _refused = 0;
};
}  // namespace vantu
