#include "flatbuffer_log_reader.h"

#include <cstdint>

#include <QByteArray>
#include <QtEndian>

#include "BT_logger_generated.h"
#include "flatbuffer_tree.h"
#include "record_reader.h"

namespace vantu
{
namespace
{
constexpr char kCorrupted[] = "Log file is corrupted";
constexpr qint64 kSizeFieldSize = 4;
// Seconds and microseconds (unsigned 32-bit each), uid, previous status, new status.
constexpr qsizetype kRecordSize = 12;
constexpr uint64_t kMicrosecondsPerSecond = 1'000'000;

// The buffer of exactly the size that the file gives for it; the verifier takes no larger one.
Expected<QByteArray> ReadTreeBuffer(QIODevice& file)
{
  char size_field[kSizeFieldSize];
  if (file.read(size_field, kSizeFieldSize) != kSizeFieldSize)
  {
    return std::unexpected(kCorrupted);
  }
  const auto size = qFromLittleEndian<uint32_t>(size_field);
  if (size == 0 || size >= FLATBUFFERS_MAX_BUFFER_SIZE || size > file.size() - kSizeFieldSize)
  {
    return std::unexpected(kCorrupted);
  }
  QByteArray buffer = file.read(size);
  if (buffer.size() != static_cast<qsizetype>(size))
  {
    return std::unexpected(kCorrupted);
  }
  return buffer;
}

Expected<FlatBufferTree> ReadTree(QIODevice& file)
{
  const Expected<QByteArray> buffer = ReadTreeBuffer(file);
  if (!buffer)
  {
    return std::unexpected(buffer.error());
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(buffer->constData());
  flatbuffers::Verifier verifier(bytes, static_cast<size_t>(buffer->size()));
  if (!Serialization::VerifyBehaviorTreeBuffer(verifier))
  {
    return std::unexpected("Flatbuffer verification failed");
  }
  return RebuildFlatBufferTree(*Serialization::GetBehaviorTree(bytes));
}
}  // namespace

Expected<ParsedLog> ReadFlatBufferLog(QIODevice& file)
{
  Expected<FlatBufferTree> tree = ReadTree(file);
  if (!tree)
  {
    return std::unexpected(std::move(tree.error()));
  }
  ParsedLog log{QByteArray::fromStdString(tree->xml), std::make_shared<LogInfo>()};
  log.log_info->node_uids = std::move(tree->node_uids);

  std::vector<LogTransition>& transitions = log.log_info->transitions;
  transitions.reserve(static_cast<size_t>((file.size() - file.pos()) / kRecordSize));
  ForEachRecord(file, kRecordSize, [&](const char* record) {
    const uint64_t time = qFromLittleEndian<uint32_t>(record) * kMicrosecondsPerSecond +
                          qFromLittleEndian<uint32_t>(record + 4);
    transitions.push_back({Microseconds{static_cast<int64_t>(time)}, qFromLittleEndian<uint16_t>(record + 8),
                           static_cast<BT::NodeStatus>(static_cast<uint8_t>(record[11]))});
  });
  log.log_info->updateUnsorted();
  return log;
}
}  // namespace vantu
