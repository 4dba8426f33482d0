/*
 * Maps the behavior tree enums to their text and reads a status back from text. The two directions
 * are not symmetric: the IDLE_FROM_ states can be written but are not recognised on reading.
 */
#include "vantu2/basic_types.h"

namespace BT
{
const char* toStr(const NodeStatus& status)
{
  // Without a default case, compilers can warn when a new enumerator has no text.
  switch (status)
  {
    case NodeStatus::IDLE: return "IDLE";
    case NodeStatus::RUNNING: return "RUNNING";
    case NodeStatus::SUCCESS: return "SUCCESS";
    case NodeStatus::FAILURE: return "FAILURE";
    case NodeStatus::SKIPPED: return "SKIPPED";
    case NodeStatus::IDLE_FROM_RUNNING: return "IDLE_FROM_RUNNING";
    case NodeStatus::IDLE_FROM_SUCCESS: return "IDLE_FROM_SUCCESS";
    case NodeStatus::IDLE_FROM_FAILURE: return "IDLE_FROM_FAILURE";
  }
  // Reached only for a value outside the enumerators; check for null before building a std::string
  // from the result.
  return nullptr;
}

const char* toStr(const NodeType& type)
{
  switch (type)
  {
    case NodeType::UNDEFINED: return "Undefined";
    case NodeType::ACTION: return "Action";
    case NodeType::CONDITION: return "Condition";
    case NodeType::CONTROL: return "Control";
    case NodeType::DECORATOR: return "Decorator";
    case NodeType::SUBTREE: return "SubTree";
  }
  return nullptr;
}

const char* toStr(const PortDirection& direction)
{
  switch (direction)
  {
    case PortDirection::INPUT: return "Input";
    case PortDirection::OUTPUT: return "Output";
    case PortDirection::INOUT: return "InOut";
    case PortDirection::REMAP: return "Remapping";
  }
  return nullptr;
}

// Matching is exact and case-sensitive. Unknown text leaves `status` untouched, so the caller's
// initial value acts as the fallback.
void fromString(const std::string& text, NodeStatus& status)
{
  static const std::pair<const char*, NodeStatus> known[] = {
    {"IDLE", NodeStatus::IDLE},
    {"RUNNING", NodeStatus::RUNNING},
    {"SUCCESS", NodeStatus::SUCCESS},
    {"FAILURE", NodeStatus::FAILURE},
    {"SKIPPED", NodeStatus::SKIPPED},
  };
  for (const auto& [name, value] : known)
  {
    if (text == name)
    {
      status = value;
      return;
    }
  }
}
}  // namespace BT
