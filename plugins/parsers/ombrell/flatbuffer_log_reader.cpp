#include "flatbuffer_log_reader.h"

#include <algorithm>
#include <cstdint>

#include <QByteArray>
#include <QtEndian>

#include "BT_logger_generated.h"
#include "flatbuffer_tree.h"

namespace vantu
{
namespace
{
constexpr char kCorrupted[] = "Log file is corrupted";
constexpr qsizetype kSizeFieldSize = 4;
// Seconds and microseconds (unsigned 32-bit each), uid, previous status, new status.
constexpr qsizetype kRecordSize = 12;
constexpr uint64_t kMicrosecondsPerSecond = 1'000'000;

Expected<FlatBufferTree> ReadTree(QByteArrayView file)
{
  // Everything after the size field may hold the tree's tables; the verifier takes no more than
  // its largest buffer, beyond which no offset reaches anyway.
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data()) + kSizeFieldSize;
  const auto length = std::min<std::size_t>(static_cast<std::size_t>(file.size() - kSizeFieldSize),
                                            FLATBUFFERS_MAX_BUFFER_SIZE - 1);
  flatbuffers::Verifier verifier(bytes, length);
  if (!Serialization::VerifyBehaviorTreeBuffer(verifier))
  {
    return std::unexpected("Flatbuffer verification failed");
  }
  return RebuildFlatBufferTree(*Serialization::GetBehaviorTree(bytes));
}
}  // namespace

Expected<ParsedLog> ReadFlatBufferLog(QByteArrayView file)
{
  if (file.size() < kSizeFieldSize)
  {
    return std::unexpected(kCorrupted);
  }
  const auto size = qFromLittleEndian<uint32_t>(file.data());
  if (size == 0 || size >= FLATBUFFERS_MAX_BUFFER_SIZE || size > file.size() - kSizeFieldSize)
  {
    return std::unexpected(kCorrupted);
  }
  Expected<FlatBufferTree> tree = ReadTree(file);
  if (!tree)
  {
    return std::unexpected(std::move(tree.error()));
  }
  ParsedLog log{QByteArray::fromStdString(tree->xml), std::make_shared<LogInfo>()};
  log.log_info->node_uids = std::move(tree->node_uids);

  const QByteArrayView records = file.sliced(kSizeFieldSize + size);
  std::vector<LogTransition>& transitions = log.log_info->transitions;
  transitions.reserve(static_cast<std::size_t>(records.size() / kRecordSize));
  for (qsizetype at = 0; at + kRecordSize <= records.size(); at += kRecordSize)
  {
    const char* record = records.data() + at;
    const uint64_t time = qFromLittleEndian<uint32_t>(record) * kMicrosecondsPerSecond +
                          qFromLittleEndian<uint32_t>(record + 4);
    transitions.push_back({Microseconds{static_cast<int64_t>(time)}, qFromLittleEndian<uint16_t>(record + 8),
                           static_cast<BT::NodeStatus>(static_cast<uint8_t>(record[11]))});
  }
  log.log_info->updateUnsorted();
  return log;
}

Expected<ParsedLog> ReadFlatBufferLog(QFile& file)
{
  const qint64 size = file.size();
  if (uchar* mapped = size > 0 ? file.map(0, size) : nullptr)
  {
    Expected<ParsedLog> log = ReadFlatBufferLog(QByteArrayView(mapped, size));
    file.unmap(mapped);
    return log;
  }
  // Files that cannot be mapped (none at all, some special file systems) are read instead.
  return ReadFlatBufferLog(QByteArrayView(file.readAll()));
}
}  // namespace vantu
