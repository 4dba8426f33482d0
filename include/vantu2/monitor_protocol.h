#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "vantu2/basic_types.h"

// The bytes that travel between the monitor and a running executor: request and reply headers.
// Everything is little-endian and packed, independent of the host.
namespace vantu::Monitor
{

inline constexpr std::uint8_t kProtocolID = 2;
// Executors that speak up to this protocol are understood.
inline constexpr int kHighestServerProtocol = 2;
// Recording needs at least this protocol on the executor's side.
inline constexpr int kRecordingProtocol = 2;

inline constexpr std::size_t kRequestHeaderSize = 6;
inline constexpr std::size_t kReplyHeaderSize = 22;

// Identifies the tree instance an executor serves; only stored and compared.
using TreeUniqueUUID = std::array<char, 16>;

enum class RequestType : std::uint8_t
{
  FULLTREE = 'T',
  STATUS = 'S',
  BLACKBOARD = 'B',
  HOOK_INSERT = 'I',
  HOOK_REMOVE = 'R',
  BREAKPOINT_REACHED = 'N',
  BREAKPOINT_UNLOCK = 'U',
  HOOKS_DUMP = 'D',
  REMOVE_ALL_HOOKS = 'A',
  DISABLE_ALL_HOOKS = 'X',
  TOGGLE_RECORDING = 'r',
  GET_TRANSITIONS = 't',
  UNDEFINED = 0,
};

// A fresh random id per request. The device may not be safe to call from two threads at once.
inline std::uint32_t NewRequestId()
{
  static std::random_device device;
  static std::mutex device_mutex;
  std::uint32_t seed = 0;
  {
    const std::lock_guard lock(device_mutex);
    seed = device();
  }
  std::mt19937 twister(seed);
  return std::uniform_int_distribution<std::uint32_t>(0, 0xFFFFFFFFu)(twister);
}

struct RequestHeader
{
  std::uint32_t unique_id = 0;
  std::uint8_t protocol = kProtocolID;
  RequestType type = RequestType::UNDEFINED;

  RequestHeader() = default;
  explicit RequestHeader(RequestType request_type) : unique_id(NewRequestId()), type(request_type) {}

  // The protocol byte is the sender's; only the request it answers matters.
  friend bool operator==(const RequestHeader& a, const RequestHeader& b)
  {
    return a.type == b.type && a.unique_id == b.unique_id;
  }
};

struct ReplyHeader
{
  RequestHeader request;
  TreeUniqueUUID tree_id{};
};

// Writes `value` least significant byte first at `offset`; returns the offset past it.
template <std::unsigned_integral T>
std::size_t Serialize(char* buffer, std::size_t offset, T value)
{
  for (std::size_t i = 0; i < sizeof(T); ++i)
  {
    buffer[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
  }
  return offset + sizeof(T);
}

template <std::unsigned_integral T>
std::size_t Deserialize(const char* buffer, std::size_t offset, T& value)
{
  value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
  {
    value |= static_cast<T>(static_cast<T>(static_cast<unsigned char>(buffer[offset + i])) << (8 * i));
  }
  return offset + sizeof(T);
}

inline std::size_t Deserialize(const char* buffer, std::size_t offset, TreeUniqueUUID& value)
{
  std::memcpy(value.data(), buffer + offset, value.size());
  return offset + value.size();
}

inline std::string SerializeHeader(const RequestHeader& header)
{
  std::string bytes(kRequestHeaderSize, '\0');
  std::size_t offset = Serialize(bytes.data(), 0, header.protocol);
  offset = Serialize(bytes.data(), offset, static_cast<std::uint8_t>(header.type));
  Serialize(bytes.data(), offset, header.unique_id);
  return bytes;
}

// Empty when `bytes` is too short to hold a header.
inline std::optional<RequestHeader> DeserializeRequestHeader(std::string_view bytes)
{
  if (bytes.size() < kRequestHeaderSize)
  {
    return std::nullopt;
  }
  RequestHeader header;
  std::uint8_t type = 0;
  std::size_t offset = Deserialize(bytes.data(), 0, header.protocol);
  offset = Deserialize(bytes.data(), offset, type);
  Deserialize(bytes.data(), offset, header.unique_id);
  header.type = static_cast<RequestType>(type);
  return header;
}

inline std::optional<ReplyHeader> DeserializeReplyHeader(std::string_view bytes)
{
  if (bytes.size() < kReplyHeaderSize)
  {
    return std::nullopt;
  }
  ReplyHeader header;
  header.request = *DeserializeRequestHeader(bytes);
  Deserialize(bytes.data(), kRequestHeaderSize, header.tree_id);
  return header;
}

// Peer bytes can hold any value; only the enumeration's own have a name to show or send.
inline bool IsKnownStatus(BT::NodeStatus status)
{
  return BT::toStr(status) != nullptr;
}

}  // namespace vantu::Monitor
