/*
 * Converts hooks to and from the JSON text of a hook file. Reading goes from the outside in:
 * ReadHookFile parses the text and checks the root and the list, then gives each element to a
 * fresh EntryReader, which checks the fields and builds one HookFileEntry. The first failure ends
 * the read and discards the entries built so far, so the caller gets either the complete list or
 * an error. Writing makes no such checks and takes the hook's own fields from its toJson.
 */
#include "monitor/hook_file.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <vantu2/monitor_protocol_payloads.h>

using vantu::Monitor::Hook;

namespace
{
constexpr const char* kRootExpected = "Invalid file. Root element [Hooks] expected.";

// A whole number in [low, high]; floats, booleans and text are refused.
std::optional<std::int64_t> WholeNumber(const nlohmann::json& value, std::int64_t low, std::int64_t high)
{
  // The parser stores non-negative integers as unsigned, and is_number_integer is true for those
  // as well, so this test has to come first. Comparing as unsigned keeps a number beyond the
  // signed 64-bit range from turning negative and slipping through.
  if (value.is_number_unsigned())
  {
    const std::uint64_t number = value.get<std::uint64_t>();
    return number <= static_cast<std::uint64_t>(high) ? std::optional<std::int64_t>(number) : std::nullopt;
  }
  if (value.is_number_integer())
  {
    const std::int64_t number = value.get<std::int64_t>();
    return number >= low && number <= high ? std::optional(number) : std::nullopt;
  }
  return std::nullopt;
}

// Reads one element of the hook list. It holds a reference to the JSON, so the parsed document
// must outlive the reader.
class EntryReader
{
public:
  EntryReader(const nlohmann::json& entry, std::size_t index) : _entry(entry), _index(index) {}

  vantu::Expected<HookFileEntry> read()
  {
    if (!_entry.is_object() || !_entry.contains("hook") || !_entry["hook"].is_object())
    {
      return fail(QObject::tr("it holds no \"hook\" object"));
    }
    const nlohmann::json& hook = _entry["hook"];
    HookFileEntry result;
    // A field that cannot be read comes back empty and leaves its problem in _error, which is
    // tested once after the last field. The order of these lines decides what is told: with both
    // uid and mode wrong, the message names uid.
    const auto enabled = boolean(hook, "enabled");
    const auto uid = number(hook, "uid", 0, UINT16_MAX);
    const auto once = boolean(hook, "once");
    const auto mode = number(hook, "mode", Hook::BREAKPOINT, Hook::UNDEFINED);
    const auto position = number(hook, "position", Hook::PRE, Hook::POST);
    const auto status = text(hook, "desired_status");
    const auto treeName = text(_entry, "treeName");
    const auto nodeName = text(_entry, "nodeName");
    if (!_error.isEmpty())
    {
      return fail(_error);
    }
    // The optionals can be dereferenced here because a helper that returns nothing also sets
    // _error. The range check has already limited uid to 16 bits, so the cast loses nothing.
    result.hook.enabled = *enabled;
    result.hook.node_uid = static_cast<std::uint16_t>(*uid);
    result.hook.remove_when_done = *once;
    result.hook.mode = static_cast<Hook::Mode>(*mode);
    result.hook.position = static_cast<Hook::Position>(*position);
    // Only the exact status names count; any other text leaves SKIPPED.
    BT::fromString(*status, result.hook.desired_status);
    result.treeName = QString::fromStdString(*treeName);
    result.nodeName = QString::fromStdString(*nodeName);
    return result;
  }

private:
  std::optional<bool> boolean(const nlohmann::json& object, const char* key)
  {
    // The key must be tested first: operator[] on a const JSON object is undefined for an absent
    // key.
    if (!object.contains(key) || !object[key].is_boolean())
    {
      note(QObject::tr("\"%0\" must be true or false").arg(key));
      return std::nullopt;
    }
    return object[key].get<bool>();
  }

  std::optional<std::int64_t> number(const nlohmann::json& object, const char* key, std::int64_t low,
                                     std::int64_t high)
  {
    std::optional<std::int64_t> value;
    if (object.contains(key))
    {
      value = WholeNumber(object[key], low, high);
    }
    // An absent key and an unfit value share one message: a uid of 70000 is told as having to be a
    // whole number from 0 to 65535.
    if (!value)
    {
      note(QObject::tr("\"%0\" must be a whole number from %1 to %2").arg(key).arg(low).arg(high));
    }
    return value;
  }

  std::optional<std::string> text(const nlohmann::json& object, const char* key)
  {
    if (!object.contains(key) || !object[key].is_string())
    {
      note(QObject::tr("\"%0\" must be a text").arg(key));
      return std::nullopt;
    }
    return object[key].get<std::string>();
  }

  // The first problem of the entry is the one told.
  void note(const QString& problem)
  {
    if (_error.isEmpty())
    {
      _error = problem;
    }
  }

  std::unexpected<std::string> fail(const QString& problem) const
  {
    // Users count from one, so the element at index 1 is reported as hook 2.
    return std::unexpected(QObject::tr("Invalid file: in hook %0, %1.").arg(_index + 1).arg(problem).toStdString());
  }

  const nlohmann::json& _entry;
  std::size_t _index;
  QString _error;
};
}  // namespace

QByteArray WriteHookFile(const std::vector<HookFileEntry>& entries)
{
  // A default JSON value is null; starting from an array makes an empty list come out as [], which
  // ReadHookFile accepts, while it refuses null.
  nlohmann::json hooks = nlohmann::json::array();
  for (const HookFileEntry& entry : entries)
  {
    nlohmann::json hook;
    entry.hook.toJson(hook);
    hooks.push_back({{"hook", hook}, {"treeName", entry.treeName.toStdString()}, {"nodeName", entry.nodeName.toStdString()}});
  }
  return QByteArray::fromStdString(nlohmann::json{{"Hooks", hooks}}.dump(2));
}

vantu::Expected<std::vector<HookFileEntry>> ReadHookFile(const QByteArray& content)
{
  const vantu::Expected<nlohmann::json> parsed =
    vantu::Monitor::ParseJsonText(std::string_view(content.constData(), static_cast<std::size_t>(content.size())));
  if (!parsed)
  {
    return std::unexpected(QObject::tr("Not a valid JSON file: %0").arg(QString::fromStdString(parsed.error())).toStdString());
  }
  if (!parsed->is_object() || !parsed->contains("Hooks") || (*parsed)["Hooks"].is_null())
  {
    return std::unexpected(kRootExpected);
  }
  const nlohmann::json& hooks = (*parsed)["Hooks"];
  if (!hooks.is_array())
  {
    return std::unexpected(QObject::tr("Invalid file: [Hooks] must be a list of hooks.").toStdString());
  }
  std::vector<HookFileEntry> entries;
  entries.reserve(hooks.size());
  for (std::size_t i = 0; i < hooks.size(); ++i)
  {
    vantu::Expected<HookFileEntry> entry = EntryReader(hooks[i], i).read();
    if (!entry)
    {
      return std::unexpected(entry.error());
    }
    entries.push_back(std::move(*entry));
  }
  return entries;
}
