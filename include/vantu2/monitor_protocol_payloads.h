#pragma once

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "vantu2/basic_types.h"
#include "vantu2/expected.h"
#include "vantu2/log_info.h"
#include "vantu2/monitor_protocol.h"

// Reading the payloads an executor sends: status and transition records, blackboards, JSON
// texts and breakpoint notices. All of it is peer input, so every reader is bounded.
namespace vantu::Monitor
{

// Qt knows the JSON type from the signals that carry it; declaring it here as well would clash
// with code that used it in a signal first.
using Blackboard = nlohmann::json;

inline constexpr std::size_t kStatusRecordSize = 3;
inline constexpr std::size_t kTransitionRecordSize = 9;
// Deep enough for any blackboard, shallow enough that no reader of the value runs out of stack.
inline constexpr std::size_t kMaxNesting = 64;
// How deep a part too deep to keep may go while it is read past; deeper, the input is refused.
inline constexpr std::size_t kMaxSkippedNesting = 1000;

// A later record for a uid wins; a trailing partial record and unknown statuses are dropped.
inline BT::NodeStatusMap DecodeStatusFrame(std::string_view frame)
{
  BT::NodeStatusMap statuses;
  statuses.reserve(frame.size() / kStatusRecordSize);
  for (std::size_t offset = 0; offset + kStatusRecordSize <= frame.size(); offset += kStatusRecordSize)
  {
    std::uint16_t uid = 0;
    std::uint8_t status = 0;
    Deserialize(frame.data(), Deserialize(frame.data(), offset, uid), status);
    if (IsKnownStatus(static_cast<BT::NodeStatus>(status)))
    {
      statuses[uid] = static_cast<BT::NodeStatus>(status);
    }
  }
  return statuses;
}

// Times count microseconds from the recording's reference time, in 48 bits.
inline std::vector<LogTransition> DecodeTransitionFrame(std::string_view frame)
{
  std::vector<LogTransition> transitions;
  transitions.reserve(frame.size() / kTransitionRecordSize);
  for (std::size_t offset = 0; offset + kTransitionRecordSize <= frame.size(); offset += kTransitionRecordSize)
  {
    std::uint32_t low = 0;
    std::uint16_t high = 0;
    std::uint16_t uid = 0;
    std::uint8_t status = 0;
    std::size_t at = Deserialize(frame.data(), offset, low);
    at = Deserialize(frame.data(), at, high);
    at = Deserialize(frame.data(), at, uid);
    Deserialize(frame.data(), at, status);
    if (IsKnownStatus(static_cast<BT::NodeStatus>(status)))
    {
      const auto time = static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
      transitions.push_back({Microseconds{time}, uid, static_cast<BT::NodeStatus>(status)});
    }
  }
  return transitions;
}

// Builds the value like the library's own parser, but goes no deeper than kMaxNesting. Past
// that it refuses the whole input, or, given `refused_steps`, keeps a null in place of the too
// deep container, reads on without building anything of it, and notes the first
// `refused_steps` steps of the way to it.
class BoundedJsonBuilder : public nlohmann::detail::json_sax_dom_parser<nlohmann::json>
{
public:
  using Base = nlohmann::detail::json_sax_dom_parser<nlohmann::json>;

  explicit BoundedJsonBuilder(nlohmann::json& result, std::size_t refused_steps = 0)
    : Base(result)
    , _refused_steps(refused_steps)
  {
  }

  bool null() { return skipping() || (element(), Base::null()); }
  bool boolean(bool value) { return skipping() || (element(), Base::boolean(value)); }
  bool number_integer(number_integer_t value) { return skipping() || (element(), Base::number_integer(value)); }
  bool number_unsigned(number_unsigned_t value) { return skipping() || (element(), Base::number_unsigned(value)); }
  bool number_float(number_float_t value, const string_t& text)
  {
    return skipping() || (element(), Base::number_float(value, text));
  }
  bool string(string_t& value) { return skipping() || (element(), Base::string(value)); }
  bool binary(binary_t& value) { return skipping() || (element(), Base::binary(value)); }
  bool key(string_t& name)
  {
    if (_skipped > 0)
    {
      return true;
    }
    _path.back().key = name;
    return Base::key(name);
  }
  bool start_object(std::size_t length) { return enter(false) && (_skipped > 0 || Base::start_object(length)); }
  bool start_array(std::size_t length) { return enter(true) && (_skipped > 0 || Base::start_array(length)); }
  bool end_object() { return leave() || Base::end_object(); }
  bool end_array() { return leave() || Base::end_array(); }

  // Where the refused containers were, in order, possibly more than once.
  const std::vector<nlohmann::json::json_pointer>& refused() const { return _refused; }

private:
  struct Level
  {
    bool array = false;
    std::size_t elements = 0;
    std::string key;
  };

  bool skipping() const { return _skipped > 0; }
  // A value inside an array takes the next index.
  void element()
  {
    if (!_path.empty() && _path.back().array)
    {
      ++_path.back().elements;
    }
  }
  bool enter(bool array)
  {
    if (_skipped > 0)
    {
      // The library's reader recurses once per level, skipped or not.
      return ++_skipped <= kMaxSkippedNesting;
    }
    element();
    if (_path.size() < kMaxNesting)
    {
      _path.push_back({array, 0, {}});
      return true;
    }
    if (_refused_steps == 0)
    {
      return false;
    }
    _refused.push_back(pointerHere());
    _skipped = 1;
    // The container's place keeps a value, so the members and elements around it stay.
    return Base::null();
  }
  // True when the container ended inside a skipped part, which the builder never saw.
  bool leave()
  {
    if (_skipped > 0)
    {
      --_skipped;
      return true;
    }
    _path.pop_back();
    return false;
  }
  nlohmann::json::json_pointer pointerHere() const
  {
    nlohmann::json::json_pointer pointer;
    for (std::size_t i = 0; i < _path.size() && i < _refused_steps; ++i)
    {
      const Level& level = _path[i];
      pointer.push_back(level.array ? std::to_string(level.elements - 1) : level.key);
    }
    return pointer;
  }

  std::size_t _refused_steps;
  std::vector<Level> _path;
  std::size_t _skipped = 0;
  std::vector<nlohmann::json::json_pointer> _refused;
};

inline std::string NestingError()
{
  return "Nesting deeper than " + std::to_string(kMaxNesting) + " levels";
}

// One whole value in `format` (JSON text or MessagePack); bytes after it are an error, and so is
// nesting past kMaxNesting.
inline Expected<nlohmann::json> ParseBounded(std::string_view bytes, nlohmann::json::input_format_t format)
{
  nlohmann::json result;
  BoundedJsonBuilder builder(result);
  try
  {
    if (!nlohmann::json::sax_parse(bytes, &builder, format, true))
    {
      return std::unexpected(NestingError());
    }
  }
  catch (const nlohmann::json::exception& error)
  {
    return std::unexpected(error.what());
  }
  return result;
}

// A value of a blackboard nested too deep is refused alone: the blackboard's member that holds
// it becomes a discarded value, and the rest of the reply reads as sent. A reply too deep even
// to read past is discarded whole. Either way the panel says what it does not show.
inline Expected<Blackboard> DecodeBlackboard(std::string_view frame)
{
  constexpr std::size_t kBlackboardMember = 2;
  Blackboard result;
  BoundedJsonBuilder builder(result, kBlackboardMember);
  try
  {
    if (!nlohmann::json::sax_parse(frame, &builder, nlohmann::json::input_format_t::msgpack, true))
    {
      return Blackboard(Blackboard::value_t::discarded);
    }
  }
  catch (const nlohmann::json::exception& error)
  {
    return std::unexpected(error.what());
  }
  for (const nlohmann::json::json_pointer& member : builder.refused())
  {
    result[member] = Blackboard(Blackboard::value_t::discarded);
  }
  return result;
}

inline Expected<nlohmann::json> ParseJsonText(std::string_view text)
{
  return ParseBounded(text, nlohmann::json::input_format_t::json);
}

// Reads an int the way std::stoi does (leading blanks, a sign, trailing text ignored) without
// throwing; empty when there are no digits or the value does not fit 32 bits.
inline std::optional<std::int32_t> ParseLeadingInt(std::string_view text)
{
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
  {
    ++i;
  }
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+'))
  {
    ++i;
  }
  const std::size_t first_digit = i;
  std::int64_t magnitude = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
  {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > std::int64_t{1} << 31)
    {
      return std::nullopt;
    }
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (i == first_digit || value > INT32_MAX)
  {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

struct BreakpointNotice
{
  enum class Kind
  {
    NotANotice,   // some other message on the publisher: dropped
    WrongFormat,  // a notice without exactly two frames: skipped with a warning
    Unreadable,   // a notice whose uid is no number: ends the reception
    Reached,
  };

  Kind kind = Kind::NotANotice;
  std::uint16_t uid = 0;
};

inline BreakpointNotice DecodeBreakpointNotice(std::span<const std::string_view> frames)
{
  using Kind = BreakpointNotice::Kind;
  if (frames.empty() || frames[0].size() < 2 || frames[0][1] != static_cast<char>(RequestType::BREAKPOINT_REACHED))
  {
    return {Kind::NotANotice};
  }
  if (frames.size() != 2)
  {
    return {Kind::WrongFormat};
  }
  const std::optional<std::int32_t> value = ParseLeadingInt(frames[1]);
  if (!value)
  {
    return {Kind::Unreadable};
  }
  return {Kind::Reached, static_cast<std::uint16_t>(static_cast<std::uint32_t>(*value))};
}

}  // namespace vantu::Monitor
