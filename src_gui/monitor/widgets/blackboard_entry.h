#pragma once

#include <string>
#include <vector>

namespace vantu
{

// One row of the blackboard panel as parsed from a reply: a blackboard, an object member or
// an array element ("[index]"), with its plain value or the name of its type.
struct BlackboardEntry
{
  std::string key;
  std::string value;
  std::string typeInfo;
  // The parse root and the blackboards themselves.
  bool isRoot = false;
  bool isTypedValue = false;
  // Why the value is not shown, for one the reply could not carry whole; empty otherwise.
  std::string refusal;
  std::vector<BlackboardEntry> children;
};

}  // namespace vantu
