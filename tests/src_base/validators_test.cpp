/*
 * Tables of input and expected message pin down the rules for model names, port names and port
 * values. Each test sends its rows through one checker and turns the result into text, where empty
 * stands for valid. The messages are compared whole, so a changed word in a validator fails here.
 * Port value messages are built from the port name messages with a prefix in front.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vantu2/validators.h"

namespace
{
struct Case
{
  std::string input;
  std::string error;  // empty: valid
};

// A success becomes empty text, so one string comparison covers both valid and invalid rows.
std::string Outcome(const vantu::Valid& result)
{
  return result ? std::string() : result.error();
}

const std::string Reserved = "Reserved value: the words \"name\" and \"ID\" should not be used.";
}  // namespace

// Case matters: "root" passes while "Root" is forbidden. A leading digit is allowed here, unlike
// in port names, and letters outside ASCII are refused.
TEST(Validators, ModelName)
{
  const std::vector<Case> cases = {
    {"3DPose", ""},
    {"Move_To", ""},
    {"root", ""},
    {"_", ""},
    {"", "Model name can not be empty"},
    {"Root", "The name 'Root' is forbidden"},
    {"Move To", "Invalid model name: use only letters, digits and underscores."},
    {"Bewegung-\xC3\x84", "Invalid model name: use only letters, digits and underscores."},
    {"Stra\xC3\x9F" "e", "Invalid model name: use only letters, digits and underscores."},
    {"tab\t", "Invalid model name: use only letters, digits and underscores."},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(Outcome(vantu::CheckModelName(c.input)), c.error) << c.input;
  }
}

// The characters are checked before the first digit: "9 lives" breaks both rules and reports the
// characters, while "9lives" reports the digit.
TEST(Validators, PortName)
{
  std::vector<Case> cases = {
    {"goal", ""},
    {"_fullpath", ""},
    {"_uid", ""},
    {"__autoremap", ""},
    {"Name", ""},
    {"a9", ""},
    {"", "Can not be empty."},
    {"9lives", "Must not start with digits."},
    {"my value", "Use only letters, digits and underscore."},
    {"9 lives", "Use only letters, digits and underscore."},
    {"na\xC3\xAFve", "Use only letters, digits and underscore."},
  };
  // Only the exact spelling is reserved, so "Name" and "__autoremap" stay valid in the table
  // above.
  for (const char* reserved : {"ID", "name", "_description", "_skipIf", "_successIf", "_failureIf", "_while",
                               "_onSuccess", "_onFailure", "_onHalted", "_post", "_autoremap",
                               "__shared_blackboard"})
  {
    cases.push_back({reserved, Reserved});
  }
  for (const Case& c : cases)
  {
    EXPECT_EQ(Outcome(vantu::CheckPortName(c.input)), c.error) << c.input;
  }
}

// A brace at just one end is an error, while braces in the middle, as in "a{b}c", are plain text.
// Inside a full pair, one leading '@' or '_' is removed before the name is checked. So "{_while}"
// is checked as "while" and passes, but "{__while}" is checked as "_while", which is reserved.
TEST(Validators, PortValue)
{
  const std::string braces = "Blackboard values should start with '{' and end with '}'.";
  // Line breaks do not count as part of the name: "{tar\nget}" passes and "{\n}" is reported as
  // empty.
  const std::vector<Case> cases = {
    {"", ""},
    {"hello world", ""},
    {"42", ""},
    {"a{b}c", ""},
    {"{=}", ""},
    {"{_name}", ""},
    {"{_ID}", ""},
    {"{target}", ""},
    {"{@target}", ""},
    {"{_target}", ""},
    {"{tar\nget}", ""},
    {"{target", braces},
    {"target}", braces},
    {"{", braces},
    {"}", braces},
    {"{}", "Invalid port value:\nCan not be empty."},
    {"{name}", "Invalid port value:\n" + Reserved},
    {"{ID}", "Invalid port value:\n" + Reserved},
    {"{9x}", "Invalid port value:\nMust not start with digits."},
    {"{@robot pose}", "Invalid port value:\nValue after `@`: Use only letters, digits and underscore."},
    {"{@}", "Invalid port value:\nValue after `@`: Can not be empty."},
    {"{_while}", ""},
    {"{_9}", "Invalid port value:\nValue after `_`: Must not start with digits."},
    {"{__while}", "Invalid port value:\nValue after `_`: " + Reserved},
    {"{\n}", "Invalid port value:\nCan not be empty."},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(Outcome(vantu::CheckPortValue(c.input)), c.error) << c.input;
  }
}
