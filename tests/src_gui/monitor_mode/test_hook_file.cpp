// The hook file's layout, and what a damaged one is refused for.
#include <gtest/gtest.h>

#include "monitor/hook_file.h"

namespace
{
using vantu::Monitor::Hook;

// The whole text is compared byte for byte, so a change in member order, indentation or ending
// fails here. The hook's members come out sorted by name, whatever order they were set in.
TEST(HookFile, WritesMembersInKeyOrderIndentedWithoutAFinalLineBreak)
{
  // `enabled` is not set here, so the `true` in the expected text is the hook's own default.
  Hook hook(12);
  hook.mode = Hook::REPLACE;
  hook.position = Hook::POST;
  hook.remove_when_done = true;
  hook.desired_status = BT::NodeStatus::FAILURE;
  // `remove_when_done` is stored under the name "once". The mode and the position are stored as
  // numbers (REPLACE as 1, POST as 1), but the status as its name.
  EXPECT_EQ(WriteHookFile({{hook, "MainTree", QString::fromUtf8("départ")}}).toStdString(),
            "{\n"
            "  \"Hooks\": [\n"
            "    {\n"
            "      \"hook\": {\n"
            "        \"desired_status\": \"FAILURE\",\n"
            "        \"enabled\": true,\n"
            "        \"mode\": 1,\n"
            "        \"once\": true,\n"
            "        \"position\": 1,\n"
            "        \"uid\": 12\n"
            "      },\n"
            "      \"nodeName\": \"départ\",\n"
            "      \"treeName\": \"MainTree\"\n"
            "    }\n"
            "  ]\n"
            "}");
  // No entry is still a file that loads.
  EXPECT_EQ(WriteHookFile({}).toStdString(), "{\n  \"Hooks\": []\n}");
  // The result is checked before it is dereferenced, since a refused file gives an error and no
  // list.
  ASSERT_TRUE(ReadHookFile(WriteHookFile({})));
  EXPECT_TRUE(ReadHookFile(WriteHookFile({}))->empty());
}

// Builds a file with one entry. `hook` holds the members without their braces, and `names`
// replaces the two names when a case has to damage or drop one.
std::string FileWith(const std::string& hook, const std::string& names = R"("treeName": "T", "nodeName": "n")")
{
  return R"({"Hooks": [{"hook": {)" + hook + "}, " + names + "}]}";
}

// Ends in a comma, so another member must follow it. `enabled` is false because a new hook has it
// true: a reader that skipped the member would be noticed.
const std::string kEnabledOnce = R"("enabled": false, "once": true, )";

TEST(HookFile, ReadsEveryMemberAndOnlyExactStatusNames)
{
  // 65535 is the largest uid accepted; the next test has 65536 refused.
  const auto read = ReadHookFile(QByteArray::fromStdString(
    FileWith(kEnabledOnce + R"("uid": 65535, "mode": 0, "position": 1, "desired_status": "success")")));
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->size(), 1u);
  const HookFileEntry& entry = read->front();
  EXPECT_FALSE(entry.hook.enabled);
  EXPECT_TRUE(entry.hook.remove_when_done);
  EXPECT_EQ(entry.hook.node_uid, 65535);
  EXPECT_EQ(entry.hook.mode, Hook::BREAKPOINT);
  EXPECT_EQ(entry.hook.position, Hook::POST);
  // An unknown status name does not refuse the file: the hook is read with SKIPPED. Only a status
  // that is no text is an error.
  EXPECT_EQ(entry.hook.desired_status, BT::NodeStatus::SKIPPED) << "lower case is no status name";
  EXPECT_EQ(entry.treeName, "T");
  EXPECT_EQ(entry.nodeName, "n");
}

// Each entry case damages one thing and keeps the rest valid, so the message must name exactly
// that member. Entries are counted from 1 in the messages.
TEST(HookFile, RefusesADamagedFileWithTheReason)
{
  // Leaves out "enabled" and "once", so that a case can damage or omit either of them itself.
  const std::string good = R"("uid": 3, "mode": 1, "position": 0, "desired_status": "SUCCESS")";
  struct Case
  {
    std::string content;
    // Only the beginning of the message, because the text after "Not a valid JSON file: " is not
    // fixed here.
    std::string error;
  };
  // The cases go from the file as a whole to single members. A null "Hooks" counts as a missing
  // root element, while an object there is a wrong type with its own message. `true` is not
  // accepted as the number 1, nor is 2.5 rounded to a uid.
  const Case cases[] = {
    {"{\"Hooks\": [", "Not a valid JSON file: "},
    {"", "Not a valid JSON file: "},
    {"[]", "Invalid file. Root element [Hooks] expected."},
    {R"({"hooks": []})", "Invalid file. Root element [Hooks] expected."},
    {R"({"Hooks": null})", "Invalid file. Root element [Hooks] expected."},
    {R"({"Hooks": {}})", "Invalid file: [Hooks] must be a list of hooks."},
    {R"({"Hooks": [null]})", "Invalid file: in hook 1, it holds no \"hook\" object."},
    {R"({"Hooks": [{"hook": 1, "treeName": "T", "nodeName": "n"}]})", "Invalid file: in hook 1, it holds no \"hook\" object."},
    {FileWith(kEnabledOnce + R"("uid": 65536, "mode": 1, "position": 0, "desired_status": "SUCCESS")"),
     "Invalid file: in hook 1, \"uid\" must be a whole number from 0 to 65535."},
    {FileWith(kEnabledOnce + R"("uid": -1, "mode": 1, "position": 0, "desired_status": "SUCCESS")"),
     "Invalid file: in hook 1, \"uid\" must be a whole number from 0 to 65535."},
    {FileWith(kEnabledOnce + R"("uid": 2.5, "mode": 1, "position": 0, "desired_status": "SUCCESS")"),
     "Invalid file: in hook 1, \"uid\" must be a whole number from 0 to 65535."},
    {FileWith(kEnabledOnce + R"("uid": 3, "mode": 3, "position": 0, "desired_status": "SUCCESS")"),
     "Invalid file: in hook 1, \"mode\" must be a whole number from 0 to 2."},
    {FileWith(kEnabledOnce + R"("uid": 3, "mode": true, "position": 0, "desired_status": "SUCCESS")"),
     "Invalid file: in hook 1, \"mode\" must be a whole number from 0 to 2."},
    {FileWith(kEnabledOnce + R"("uid": 3, "mode": 1, "position": 2, "desired_status": "SUCCESS")"),
     "Invalid file: in hook 1, \"position\" must be a whole number from 0 to 1."},
    {FileWith(kEnabledOnce + R"("uid": 3, "mode": 1, "position": 0, "desired_status": 2)"),
     "Invalid file: in hook 1, \"desired_status\" must be a text."},
    {FileWith(R"("enabled": "yes", "once": true, )" + good), "Invalid file: in hook 1, \"enabled\" must be true or false."},
    {FileWith(R"("enabled": true, )" + good), "Invalid file: in hook 1, \"once\" must be true or false."},
    {FileWith(kEnabledOnce + good, R"("treeName": "T")"), "Invalid file: in hook 1, \"nodeName\" must be a text."},
    {FileWith(kEnabledOnce + good, R"("treeName": 4, "nodeName": "n")"),
     "Invalid file: in hook 1, \"treeName\" must be a text."},
  };
  for (const Case& c : cases)
  {
    const auto read = ReadHookFile(QByteArray::fromStdString(c.content));
    ASSERT_FALSE(read) << c.content;
    // The message is cut to the expected length before comparing, so extra text at its end passes
    // but a different or shorter beginning fails.
    EXPECT_EQ(read.error().substr(0, c.error.size()), c.error) << c.content;
  }
  // The second of two entries is named.
  const std::string two = R"({"Hooks": [{"hook": {)" + kEnabledOnce + good + R"(}, "treeName": "T", "nodeName": "n"}, 7]})";
  // The first entry is valid, yet the result is an error: one damaged entry refuses the whole
  // file.
  EXPECT_EQ(ReadHookFile(QByteArray::fromStdString(two)).error(), "Invalid file: in hook 2, it holds no \"hook\" object.");
}
}  // namespace
