/*
 * Turns the JSON of a reply into a tree of entries by mutual recursion: parseRecursive walks the
 * members or elements of a container, and processEntry makes one child and calls parseRecursive
 * again for what is inside it. The depth handed along grows by one per level and ends the descent
 * beyond kMaxDepth. An error at any level is passed straight up, so parse yields a complete tree
 * or a reason. A discarded value below the top is no such error: it marks its own entry and the
 * rest goes on.
 */
#include "monitor/widgets/blackboard_parser.h"

namespace vantu
{

namespace
{
const char* const kTypeMember = "__type";

bool isNonEmptyContainer(const BlackboardParser::Json& json)
{
  return (json.is_object() || json.is_array()) && !json.empty();
}

// "text[n]"; appended piece by piece, since GCC 12 warns about a chain of string additions.
std::string withIndex(std::string text, std::size_t index)
{
  text += '[';
  text += std::to_string(index);
  text += ']';
  return text;
}
}  // namespace

Expected<BlackboardEntry> BlackboardParser::parse(const Json& json)
{
  // A discarded value is neither primitive nor container, so without this test it would come out
  // as an empty root instead of an error.
  if (json.is_discarded())
  {
    return std::unexpected("The blackboard reply is nested too deeply to read.");
  }
  // Null is let through and gives a root without children, as an empty object does.
  if (json.is_primitive() && !json.is_null())
  {
    return std::unexpected("The blackboard reply holds a single value instead of blackboards.");
  }
  BlackboardEntry root;
  root.isRoot = true;
  if (Valid filled = parseRecursive(root, json, true, false, 1); !filled)
  {
    return std::unexpected(filled.error());
  }
  return root;
}

Expected<std::string> BlackboardParser::extractTypeName(const Json& json)
{
  if (!json.is_object())
  {
    return std::string();
  }
  const auto type = json.find(kTypeMember);
  if (type == json.end())
  {
    return std::string();
  }
  if (!type->is_string())
  {
    return std::unexpected(std::string("its \"__type\" member is not a text."));
  }
  return type->get<std::string>();
}

bool BlackboardParser::isTypedArray(const Json& json)
{
  // The emptiness test must precede front(), which needs an element. Later elements are not looked
  // at, so the first one decides for the whole array.
  return json.is_array() && !json.empty() && json.front().is_object() && json.front().contains(kTypeMember);
}

std::string BlackboardParser::valueToString(const Json& json)
{
  if (json.is_string())
  {
    return json.get<std::string>();
  }
  if (json.is_boolean() || json.is_number())
  {
    return json.dump();
  }
  return std::string();
}

Valid BlackboardParser::processEntry(BlackboardEntry& parent, const std::string& key, const Json& valueJson,
                                     bool isRoot, bool skipTypeField, int depth)
{
  // The reference stays valid during the recursion below, which grows the child's own list and not
  // the parent's.
  BlackboardEntry& child = parent.children.emplace_back();
  child.key = key;
  child.isRoot = isRoot;
  // The reader leaves a discarded value where the executor nested one too deep to read.
  if (valueJson.is_discarded())
  {
    child.refusal = "nested deeper than " + std::to_string(Monitor::kMaxNesting) + " levels";
    return {};
  }
  // With a limit of 32, a non-empty container at level 33 becomes text. An empty one goes on to
  // the branches below and ends without children or text.
  if (depth > kMaxDepth && isNonEmptyContainer(valueJson))
  {
    // Strings of the reply need not be valid UTF-8; they are shown with replacement marks.
    child.value = valueJson.dump(-1, ' ', false, Json::error_handler_t::replace);
    return {};
  }
  if (isTypedArray(valueJson) || (valueJson.is_object() && valueJson.contains(kTypeMember)))
  {
    const Json& typed = valueJson.is_array() ? valueJson.front() : valueJson;
    Expected<std::string> type = extractTypeName(typed);
    if (!type)
    {
      return std::unexpected("\"" + key + "\": " + type.error());
    }
    // An array of 3 whose first element has the type "Pose" gets "Pose[3]".
    child.typeInfo = valueJson.is_array() ? withIndex(*type, valueJson.size()) : *type;
    child.isTypedValue = true;
    // The type is already kept in typeInfo, so the member that held it is skipped among the
    // children.
    return parseRecursive(child, valueJson, false, true, depth + 1);
  }
  if (valueJson.is_object() || valueJson.is_array())
  {
    return parseRecursive(child, valueJson, false, skipTypeField, depth + 1);
  }
  child.value = valueToString(valueJson);
  return {};
}

Valid BlackboardParser::parseRecursive(BlackboardEntry& entry, const Json& json, bool isRoot, bool skipTypeField,
                                       int depth)
{
  if (json.is_array())
  {
    entry.children.reserve(json.size());
    for (std::size_t index = 0; index < json.size(); ++index)
    {
      if (Valid done = processEntry(entry, withIndex({}, index), json[index], isRoot, skipTypeField, depth); !done)
      {
        return done;
      }
    }
  }
  else if (json.is_object())
  {
    entry.children.reserve(json.size());
    for (const auto& [name, value] : json.items())
    {
      if (skipTypeField && name == kTypeMember)
      {
        continue;
      }
      if (Valid done = processEntry(entry, name, value, isRoot, skipTypeField, depth); !done)
      {
        return done;
      }
    }
  }
  return {};
}

}  // namespace vantu
