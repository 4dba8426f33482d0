#pragma once

#include <cstdint>
#include <vector>

namespace vantu
{
// Attributes a node may carry besides its ports.
enum class NodeAttribute : std::int32_t
{
  comment = 0,
  pre_skipIf = 1,
  pre_successIf = 2,
  pre_failureIf = 3,
  pre_whileDo = 4,
  post_onSuccess = 5,
  post_onFailure = 6,
  post_onHalted = 7,
  post_postScript = 8,
  sub_autoremap = 9,
  sub_fullpath = 10,
  COUNT = 11
};

// The XML attribute name, or nullptr for COUNT and values outside the enumeration.
const char* toStr(const NodeAttribute& attribute);

// Every attribute from `comment` to `sub_fullpath`, ascending.
const std::vector<NodeAttribute>& AllNodeAttributes();

bool IsPrecondition(NodeAttribute attribute);
bool IsPostcondition(NodeAttribute attribute);
}  // namespace vantu
