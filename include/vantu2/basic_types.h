#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>

namespace BT
{
enum class NodeStatus : std::int32_t
{
  IDLE = 0,
  RUNNING = 1,
  SUCCESS = 2,
  FAILURE = 3,
  SKIPPED = 4,
  IDLE_FROM_RUNNING = 11,
  IDLE_FROM_SUCCESS = 12,
  IDLE_FROM_FAILURE = 13
};

enum class NodeType : std::int32_t
{
  UNDEFINED = 0,
  ACTION = 1,
  CONDITION = 2,
  CONTROL = 3,
  DECORATOR = 4,
  SUBTREE = 5
};

enum class PortDirection : std::int32_t
{
  INPUT = 0,
  OUTPUT = 1,
  INOUT = 2,
  REMAP = 3
};

// The two XML dialects.
enum BTFormat : std::int32_t
{
  BRNCR_3 = 3,
  BRNCR_4 = 4
};

using NodeStatusMap = std::unordered_map<std::uint16_t, NodeStatus>;

// Each returns a static text, or nullptr for a value outside the enumeration.
const char* toStr(const NodeStatus& status);
const char* toStr(const NodeType& type);
const char* toStr(const PortDirection& direction);

// Sets `status` for "IDLE", "RUNNING", "SUCCESS", "FAILURE" or "SKIPPED"; leaves it unchanged otherwise.
void fromString(const std::string& text, NodeStatus& status);
}  // namespace BT

using Microseconds = std::chrono::duration<std::int64_t, std::micro>;

namespace vantu
{
using UID = std::uint32_t;

// Allowed number of children of a node.
struct Range
{
  static constexpr std::int32_t Unbounded = std::numeric_limits<std::int32_t>::max();

  std::int32_t min = 0;
  std::int32_t max = 0;

  bool operator==(const Range&) const = default;
};
}  // namespace vantu
