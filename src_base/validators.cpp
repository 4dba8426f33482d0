/*
 * Checks model names, port names and port values against the naming rules, and gives the message
 * of the first rule broken or an empty success. Port values in braces are reduced to their key,
 * which then goes through the same check as a port name.
 */
#include "vantu2/validators.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vantu
{
namespace
{
// Spelled out as ranges because the standard character tests depend on the locale and are
// undefined for negative char values.
bool IsWordChar(char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Matched as whole words with their case, so "Name" is not reserved.
constexpr std::array<std::string_view, 13> ReservedPortNames = {
  "ID",         "name",       "_description", "_skipIf", "_successIf", "_failureIf",         "_while",
  "_onSuccess", "_onFailure", "_onHalted",    "_post",   "_autoremap", "__shared_blackboard"};

// One or more ASCII letters, digits or underscores; bytes of other characters never match.
bool IsWordText(std::string_view text)
{
  return !text.empty() && std::all_of(text.begin(), text.end(), IsWordChar);
}
}  // namespace

Valid CheckModelName(const std::string& name)
{
  if (name.empty())
  {
    return std::unexpected("Model name can not be empty");
  }
  if (name == "Root")
  {
    return std::unexpected("The name 'Root' is forbidden");
  }
  if (!IsWordText(name))
  {
    return std::unexpected("Invalid model name: use only letters, digits and underscores.");
  }
  return {};
}

Valid CheckPortName(const std::string& name)
{
  if (name.empty())
  {
    return std::unexpected("Can not be empty.");
  }
  if (std::find(ReservedPortNames.begin(), ReservedPortNames.end(), name) != ReservedPortNames.end())
  {
    return std::unexpected("Reserved value: the words \"name\" and \"ID\" should not be used.");
  }
  if (!IsWordText(name))
  {
    return std::unexpected("Use only letters, digits and underscore.");
  }
  // Model names have no such rule: "2nd" passes CheckModelName and fails here.
  if (name.front() >= '0' && name.front() <= '9')
  {
    return std::unexpected("Must not start with digits.");
  }
  return {};
}

// Text without braces at either end is accepted as it is. With both braces the inside must be a
// key, so "{}" fails because the key is empty.
Valid CheckPortValue(const std::string& value)
{
  if (value.empty())
  {
    return {};
  }
  const bool opens = value.front() == '{';
  const bool closes = value.back() == '}';
  if (opens != closes)
  {
    return std::unexpected("Blackboard values should start with '{' and end with '}'.");
  }
  if (!opens)
  {
    return {};
  }
  std::string key;
  // A lone brace has already failed above, so the value has at least two characters and the length
  // cannot wrap around. Line feeds are dropped, so a key broken over two lines is checked as one
  // word.
  for (char c : std::string_view(value).substr(1, value.size() - 2))
  {
    if (c != '\n')
    {
      key.push_back(c);
    }
  }
  // These must be accepted before the prefix is cut off, as "name" and "ID" would then be refused
  // as reserved.
  if (key == "=" || key == "_name" || key == "_ID")
  {
    return {};
  }
  std::string prefix;
  // For "{@1x}" the prefix is "@" and "1x" is checked, so the message says that the value after
  // "@" must not start with digits.
  if (!key.empty() && (key.front() == '_' || key.front() == '@'))
  {
    prefix = key.substr(0, 1);
    key.erase(0, 1);
  }
  const Valid name = CheckPortName(key);
  if (name)
  {
    return {};
  }
  std::string message = "Invalid port value:\n";
  if (!prefix.empty())
  {
    message += "Value after `" + prefix + "`: ";
  }
  return std::unexpected(message + name.error());
}
}  // namespace vantu
