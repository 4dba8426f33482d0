#pragma once

#include <string>

#include <nlohmann/json.hpp>
#include <vantu2/expected.h>
#include <vantu2/monitor_protocol_payloads.h>

#include "monitor/widgets/blackboard_entry.h"

namespace vantu
{

// Turns a blackboard reply (an object of blackboards by name) into entries: objects and arrays
// nest, objects with a string "__type" member show that type (arrays of them "Type[n]"), other
// values show as text. The reply is the executor's: a top-level plain value or a "__type" that
// is not a text refuses the whole reply, containers nested deeper than `kMaxDepth` show as
// one value, their compact JSON, and a discarded value (one too deep to read) as refused.
class BlackboardParser
{
public:
  using Json = nlohmann::json;

  static constexpr int kMaxDepth = 32;

  static Expected<BlackboardEntry> parse(const Json& json);
  // The "__type" member of an object, empty without one; an error when it is not a text.
  static Expected<std::string> extractTypeName(const Json& json);
  // A non-empty array whose first element is an object with "__type".
  static bool isTypedArray(const Json& json);
  // Strings without quotes; numbers and booleans as compact JSON; null and binary empty.
  static std::string valueToString(const Json& json);

  // Appends the child `key` to `parent` and fills it from `valueJson`; `depth` is the
  // child's nesting level (the blackboards are at 1).
  static Valid processEntry(BlackboardEntry& parent, const std::string& key, const Json& valueJson, bool isRoot,
                            bool skipTypeField, int depth);
  // Fills `entry.children` from the members or elements of `json`.
  static Valid parseRecursive(BlackboardEntry& entry, const Json& json, bool isRoot, bool skipTypeField, int depth);
};

}  // namespace vantu
