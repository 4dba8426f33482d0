#include "file_logger2_reader.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>

#include <QFile>
#include <QtEndian>

#include <fmt/format.h>
#include <tinyxml2.h>

#include "file_logger2_format.h"
#include "record_reader.h"

namespace vantu
{
namespace
{
constexpr char kCorrupted[] = "Corrupted file";
constexpr qsizetype kSignatureSize = FileLogger2::kSignature.size();

// The text as the C library's strtol reads it (blanks, a sign, digits, the rest ignored), kept in
// 16 bits. Nothing for a text that does not start with a number or lies outside 32 bits.
std::optional<uint16_t> ReadUid(const char* text)
{
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE || value < std::numeric_limits<int32_t>::min() ||
      value > std::numeric_limits<int32_t>::max())
  {
    return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

// Pre-order, an element before its children. The XML parser limits the depth, so recursion is safe.
Valid CollectUids(const tinyxml2::XMLElement& element, std::vector<uint16_t>& uids)
{
  if (const char* text = element.Attribute("_uid"))
  {
    const std::optional<uint16_t> uid = ReadUid(text);
    if (!uid)
    {
      return std::unexpected(fmt::format("Invalid node uid \"{}\" in the tree XML", text));
    }
    uids.push_back(*uid);
  }
  for (const auto* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
  {
    if (auto result = CollectUids(*child, uids); !result)
    {
      return result;
    }
  }
  return {};
}

// The uids of the nodes of every BehaviorTree below the document's root, in document order.
Expected<std::shared_ptr<std::vector<uint16_t>>> NodeUids(const QByteArray& xml)
{
  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  if (doc.Parse(xml.constData(), static_cast<size_t>(xml.size())) != tinyxml2::XML_SUCCESS)
  {
    return std::unexpected(fmt::format("Error parsing the XML:\n{}", doc.ErrorStr()));
  }
  auto uids = std::make_shared<std::vector<uint16_t>>();
  if (const tinyxml2::XMLElement* root = doc.RootElement())
  {
    for (auto* tree = root->FirstChildElement("BehaviorTree"); tree; tree = tree->NextSiblingElement("BehaviorTree"))
    {
      if (auto result = CollectUids(*tree, *uids); !result)
      {
        return std::unexpected(std::move(result.error()));
      }
    }
  }
  return uids;
}

template <typename T>
std::optional<T> ReadLittleEndian(QIODevice& file)
{
  char bytes[sizeof(T)];
  if (file.read(bytes, sizeof(T)) != sizeof(T))
  {
    return std::nullopt;
  }
  return qFromLittleEndian<T>(bytes);
}

// The XML of the current layout, after the signature. The length is checked against what is
// left of the file before anything is allocated for it.
Expected<QByteArray> ReadCurrentXml(QFile& file)
{
  char protocol = 0;
  const int value = file.getChar(&protocol) ? static_cast<uint8_t>(protocol) : 255;
  if (value != FileLogger2::kProtocol)
  {
    return std::unexpected(fmt::format("Not supporting protocol number [{}]", value));
  }
  const std::optional<int32_t> length = ReadLittleEndian<int32_t>(file);
  if (!length || *length < 0 || *length > file.size() - file.pos())
  {
    return std::unexpected(kCorrupted);
  }
  QByteArray xml = file.read(*length);
  if (xml.size() != *length)
  {
    return std::unexpected(kCorrupted);
  }
  return xml;
}

// The XML of the older layout, whose length field and first XML bytes are already in `head`.
Expected<QByteArray> ReadOlderXml(QFile& file, const QByteArray& head)
{
  constexpr qsizetype kLengthSize = 4;
  if (head.size() < kSignatureSize)
  {
    return std::unexpected(kCorrupted);
  }
  const auto length = qFromLittleEndian<int32_t>(head.constData());
  const qsizetype in_head = head.size() - kLengthSize;
  if (length < in_head || length - in_head > file.size() - file.pos())
  {
    return std::unexpected(kCorrupted);
  }
  QByteArray xml = head.mid(kLengthSize);
  xml += file.read(length - in_head);
  if (xml.size() != length)
  {
    return std::unexpected(kCorrupted);
  }
  return xml;
}

// Offsets are unsigned: the sum wraps rather than overflow a signed time.
Microseconds TimeAt(int64_t first, uint64_t offset)
{
  return Microseconds{static_cast<int64_t>(static_cast<uint64_t>(first) + offset)};
}

void ReadTransitions(QFile& file, bool current, int64_t first, std::vector<LogTransition>& transitions)
{
  const int record_size = current ? FileLogger2::kRecordSize : FileLogger2::kPackedRecordSize;
  // The file's size bounds the count, so the list is allocated once and no larger than needed.
  transitions.reserve(static_cast<size_t>((file.size() - file.pos()) / record_size));
  if (current)
  {
    ForEachRecord(file, record_size, [&](const char* record) {
      const uint64_t offset = qFromLittleEndian<uint32_t>(record) |
                              uint64_t{qFromLittleEndian<uint16_t>(record + 4)} << 32;
      transitions.push_back({TimeAt(first, offset), qFromLittleEndian<uint16_t>(record + 6),
                             static_cast<BT::NodeStatus>(static_cast<uint8_t>(record[8]))});
    });
    return;
  }
  ForEachRecord(file, record_size, [&](const char* record) {
    const auto word = qFromLittleEndian<uint64_t>(record);
    transitions.push_back({TimeAt(first, word & FileLogger2::kPackedOffsetMask),
                           static_cast<uint16_t>(word >> FileLogger2::kPackedUidShift),
                           static_cast<BT::NodeStatus>(word >> FileLogger2::kPackedStatusShift)});
  });
}
}  // namespace

Expected<ParsedLog> ReadFileLogger2(const QString& path)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
  {
    return std::unexpected("Can't open file");
  }
  const QByteArray head = file.read(kSignatureSize);
  const bool current = head == QByteArrayView(FileLogger2::kSignature);
  Expected<QByteArray> xml = current ? ReadCurrentXml(file) : ReadOlderXml(file, head);
  if (!xml)
  {
    return std::unexpected(std::move(xml.error()));
  }
  auto uids = NodeUids(*xml);
  if (!uids)
  {
    return std::unexpected(std::move(uids.error()));
  }

  ParsedLog log{std::move(*xml), std::make_shared<LogInfo>()};
  log.log_info->node_uids = std::move(*uids);
  // Without a first timestamp no record can follow.
  if (const std::optional<int64_t> first = ReadLittleEndian<int64_t>(file))
  {
    ReadTransitions(file, current, *first, log.log_info->transitions);
  }
  log.log_info->updateUnsorted();
  return log;
}
}  // namespace vantu
