#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include <QMetaType>
#include <nlohmann/json.hpp>

#include "vantu2/basic_types.h"
#include "vantu2/monitor_protocol.h"

namespace vantu::Monitor
{

// A breakpoint or a result replacement on one node of the executor's tree.
struct Hook
{
  using Ptr = std::shared_ptr<Hook>;

  enum Position : int
  {
    PRE = 0,
    POST = 1,
  };

  enum Mode : int
  {
    BREAKPOINT = 0,
    REPLACE = 1,
    UNDEFINED = 2,
  };

  bool enabled = true;
  Position position = PRE;
  std::uint16_t node_uid = 0;
  Mode mode = UNDEFINED;
  // Only the client knows that the executor is stopped here; it is never sent.
  bool isWaiting = false;
  bool remove_when_done = false;
  BT::NodeStatus desired_status = BT::NodeStatus::SKIPPED;

  Hook() = default;
  explicit Hook(std::uint16_t uid) : node_uid(uid) {}

  // Replaces `json` with the hook's members; "once" carries `remove_when_done`.
  void toJson(nlohmann::json& json) const
  {
    const char* status = BT::toStr(desired_status);
    json = nlohmann::json{
      {"enabled", enabled},
      {"uid", node_uid},
      {"mode", static_cast<int>(mode)},
      {"once", remove_when_done},
      {"desired_status", status ? status : ""},
      {"position", static_cast<int>(position)},
    };
  }

  // Fills the fields member by member; throws the library's exceptions for a missing member or
  // one of the wrong kind, leaving the fields read before it set.
  void fromJson(const nlohmann::json& json)
  {
    enabled = json.at("enabled").get<bool>();
    node_uid = static_cast<std::uint16_t>(lowBits(json.at("uid")));
    remove_when_done = json.at("once").get<bool>();
    mode = static_cast<Mode>(toInt(json.at("mode")));
    position = static_cast<Position>(toInt(json.at("position")));
    BT::fromString(json.at("desired_status").get<std::string>(), desired_status);
  }

  static bool isValidMode(Mode mode) { return mode >= BREAKPOINT && mode <= UNDEFINED; }
  static bool isValidPosition(Position position) { return position == PRE || position == POST; }

private:
  // A number truncated toward zero, or a boolean; the low 16 bits of any finite value.
  static std::uint32_t lowBits(const nlohmann::json& value)
  {
    if (!value.is_number_float())
    {
      return static_cast<std::uint32_t>(integer(value));
    }
    const double number = value.get<double>();
    if (!std::isfinite(number))
    {
      return 0;
    }
    const double low = std::fmod(std::trunc(number), 65536.0);
    return static_cast<std::uint32_t>(low < 0 ? low + 65536.0 : low);
  }

  // An integer or a boolean; anything else throws the library's type error.
  static std::int64_t integer(const nlohmann::json& value)
  {
    return value.is_boolean() ? std::int64_t{value.get<bool>()} : value.get<std::int64_t>();
  }

  // Floats are truncated and clamped: a cast of one outside int's range is undefined.
  static int toInt(const nlohmann::json& value)
  {
    if (!value.is_number_float())
    {
      return static_cast<int>(integer(value));
    }
    const double number = value.get<double>();
    if (std::isnan(number))
    {
      return 0;
    }
    return static_cast<int>(std::clamp(std::trunc(number), double{INT_MIN}, double{INT_MAX}));
  }
};

}  // namespace vantu::Monitor

Q_DECLARE_METATYPE(vantu::Monitor::Hook::Ptr)
