/*
 * Pins the byte and text formats exchanged with an executor, using no socket or client. Headers
 * and hooks are serialized and compared byte for byte; reply headers, status frames, transition
 * frames, breakpoint notices, hook JSON and blackboards are decoded from handmade input and
 * compared with literal results. Much of the input is malformed on purpose, so the tables also fix
 * what is skipped, what is wrapped to 16 bits and what is refused. The tests share no state, so
 * their order does not matter.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <vantu2/monitor_protocol.h>
#include <vantu2/monitor_protocol_hook.h>
#include <vantu2/monitor_protocol_payloads.h>

#include "fake_executor.h"

using namespace vantu::Monitor;
using namespace std::string_literals;

namespace
{

// Puts all openers before all closers, so nested("[", "]", 2) gives "[[]]" and a depth of 0 gives
// an empty string. Built in loops, it can reach depths far past the reader's limit without
// recursing itself.
std::string nested(const std::string& open, const std::string& close, std::size_t depth)
{
  std::string text;
  for (std::size_t i = 0; i < depth; ++i)
  {
    text += open;
  }
  for (std::size_t i = 0; i < depth; ++i)
  {
    text += close;
  }
  return text;
}

TEST(MonitorProtocol, RequestHeaderIsPackedLittleEndian)
{
  RequestHeader header(RequestType::STATUS);
  // The id has four different bytes so that a swapped order shows: 0x01020304 must leave as 04 03
  // 02 01, after the protocol byte 2 and the letter 'S' (0x53).
  header.unique_id = 0x01020304;
  EXPECT_EQ(SerializeHeader(header), "\x02\x53\x04\x03\x02\x01"s);

  const struct
  {
    RequestType type;
    char letter;
  } letters[] = {
    {RequestType::FULLTREE, 'T'},         {RequestType::STATUS, 'S'},           {RequestType::BLACKBOARD, 'B'},
    {RequestType::HOOK_INSERT, 'I'},      {RequestType::HOOK_REMOVE, 'R'},      {RequestType::BREAKPOINT_REACHED, 'N'},
    {RequestType::BREAKPOINT_UNLOCK, 'U'}, {RequestType::HOOKS_DUMP, 'D'},      {RequestType::REMOVE_ALL_HOOKS, 'A'},
    {RequestType::DISABLE_ALL_HOOKS, 'X'}, {RequestType::TOGGLE_RECORDING, 'r'}, {RequestType::GET_TRANSITIONS, 't'},
  };
  for (const auto& [type, letter] : letters)
  {
    const std::string bytes = SerializeHeader(RequestHeader(type));
    // ASSERT rather than EXPECT, because the next checks index into the string and need these
    // bytes to exist.
    ASSERT_EQ(bytes.size(), kRequestHeaderSize);
    EXPECT_EQ(bytes[0], 2) << letter;
    EXPECT_EQ(bytes[1], letter);
  }
}

TEST(MonitorProtocol, RequestIdsAreFreshAndOnlyTypeAndIdCompare)
{
  std::set<std::uint32_t> ids;
  for (int i = 0; i < 200; ++i)
  {
    ids.insert(RequestHeader(RequestType::STATUS).unique_id);
  }
  // Asks for at least 196 distinct ids out of 200, so up to four collisions pass and the test does
  // not depend on perfect uniqueness.
  EXPECT_GT(ids.size(), 195u);

  RequestHeader a(RequestType::STATUS);
  RequestHeader b = a;
  // The copy shares its id with the first header, so a differing protocol alone must leave the two
  // equal, and the type changed afterwards must be what separates them.
  b.protocol = 7;
  EXPECT_EQ(a, b);
  b.type = RequestType::FULLTREE;
  EXPECT_NE(a, b);
}

TEST(MonitorProtocol, ReplyHeaderNeedsAllOfItsBytes)
{
  const std::string tree = "0123456789abcdef";
  // One protocol byte, one type letter, a four-byte id and a 16-byte tree identifier make 22
  // bytes. The text appended in the next statement shows that longer input is accepted and its
  // tail ignored.
  const std::string bytes = "\x03T"s + LittleEndian(0xA1B2C3D4, 4) + tree;
  const std::optional<ReplyHeader> header = DeserializeReplyHeader(bytes + "payload");
  ASSERT_TRUE(header);
  EXPECT_EQ(header->request.protocol, 3);
  EXPECT_EQ(header->request.type, RequestType::FULLTREE);
  EXPECT_EQ(header->request.unique_id, 0xA1B2C3D4u);
  EXPECT_EQ(std::string(header->tree_id.begin(), header->tree_id.end()), tree);

  // Both inputs are one byte short: 21 of 22 bytes for a reply header, 5 of 6 for a request
  // header. The decoder must give no header rather than a partly filled one.
  EXPECT_FALSE(DeserializeReplyHeader(bytes.substr(0, 21)));
  EXPECT_FALSE(DeserializeRequestHeader("\x02S\x01\x02\x03"s));
}

TEST(MonitorProtocol, StatusFramesKeepWholeKnownRecords)
{
  using BT::NodeStatus;
  // A trailing partial record is ignored, and a repeated uid keeps its last status. The uid 0x0203
  // has unequal bytes, so reading it in the wrong order would give 0x0302. Status numbers 5 and 99
  // drop only their own record: the record for uid 3 behind them is still read.
  const struct
  {
    const char* what;
    std::string frame;
    BT::NodeStatusMap expected;
  } cases[] = {
    {"two records and a stray byte", StatusFrame({{1, 1}, {0x0203, 2}}) + "\x07", {{1, NodeStatus::RUNNING}, {0x0203, NodeStatus::SUCCESS}}},
    {"a later record wins", StatusFrame({{5, 1}, {5, 3}}), {{5, NodeStatus::FAILURE}}},
    {"empty", "", {}},
    {"idle after failure is known", StatusFrame({{9, 13}}), {{9, NodeStatus::IDLE_FROM_FAILURE}}},
    {"statuses without a name are dropped", StatusFrame({{1, 5}, {2, 99}, {3, 4}}), {{3, NodeStatus::SKIPPED}}},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(DecodeStatusFrame(c.frame), c.expected) << c.what;
  }
}

TEST(MonitorProtocol, TransitionFramesCarryFortyEightBitTimes)
{
  using BT::NodeStatus;
  // The first time, 4294967296, no longer fits 32 bits, and the second is the largest that fits
  // 48. Status 77 is unknown, so that record is skipped while the one after it survives; the two
  // bytes at the end are too few for a record.
  const std::string frame =
    TransitionFrame({{std::uint64_t{1} << 32, 7, 1}, {0xFFFFFFFFFFFF, 0xFFFF, 12}, {5, 8, 77}, {6, 9, 2}}) + "\x01\x02";
  const std::vector<vantu::LogTransition> expected = {
    {Microseconds{4294967296}, 7, NodeStatus::RUNNING},
    {Microseconds{0xFFFFFFFFFFFF}, 0xFFFF, NodeStatus::IDLE_FROM_SUCCESS},
    {Microseconds{6}, 9, NodeStatus::SUCCESS},
  };
  EXPECT_EQ(DecodeTransitionFrame(frame), expected);
  EXPECT_TRUE(DecodeTransitionFrame("").empty());
}

TEST(MonitorProtocol, BreakpointNotices)
{
  using Kind = BreakpointNotice::Kind;
  // The s suffix matters here: as a plain C string the literal would end at its first zero byte
  // and lose the id.
  const std::string notice = "\x02N\x00\x00\x00\x00"s;
  // The number is read as a 32-bit signed integer, with leading blanks and a sign allowed and
  // trailing text ignored, then cut to 16 bits: 65553 is 65536 + 17 and gives 17, and -1 gives
  // 0xFFFF. Beyond the 32-bit range, or without digits, it is Unreadable. A missing or foreign
  // first frame is NotANotice, while a proper one needs exactly one frame after it, else
  // WrongFormat. The uid stays 0 whenever the kind is not Reached.
  const struct
  {
    std::vector<std::string> frames;
    Kind kind;
    std::uint16_t uid;
  } cases[] = {
    {{notice, " 17"}, Kind::Reached, 17},
    {{notice, "65553"}, Kind::Reached, 17},
    {{notice, "\t+42 and more"}, Kind::Reached, 42},
    {{notice, "-1"}, Kind::Reached, 0xFFFF},
    {{notice, "2147483647"}, Kind::Reached, 0xFFFF},
    {{notice, "2147483648"}, Kind::Unreadable, 0},
    {{notice, "-2147483649"}, Kind::Unreadable, 0},
    {{notice, "99999999999999999999999"}, Kind::Unreadable, 0},
    {{notice, "seventeen"}, Kind::Unreadable, 0},
    {{notice, ""}, Kind::Unreadable, 0},
    {{notice, "-"}, Kind::Unreadable, 0},
    {{notice}, Kind::WrongFormat, 0},
    {{notice, "1", "2"}, Kind::WrongFormat, 0},
    {{"\x02S", "1"}, Kind::NotANotice, 0},
    {{"N", "1"}, Kind::NotANotice, 0},
    {{}, Kind::NotANotice, 0},
  };
  for (const auto& c : cases)
  {
    // These views point into the strings of the table row, which outlives them; views of
    // temporaries would dangle by the time of decoding.
    const std::vector<std::string_view> frames(c.frames.begin(), c.frames.end());
    const BreakpointNotice decoded = DecodeBreakpointNotice(frames);
    const std::string context = c.frames.size() > 1 ? c.frames[1] : std::to_string(c.frames.size()) + " frames";
    EXPECT_EQ(decoded.kind, c.kind) << context;
    EXPECT_EQ(decoded.uid, c.uid) << context;
  }
}

TEST(MonitorProtocol, HookJsonIsCompactAndSorted)
{
  // Starts as a string to prove that toJson replaces whatever the value held instead of adding
  // members to it.
  nlohmann::json json = "replaced";
  Hook().toJson(json);
  EXPECT_EQ(json.dump(), R"({"desired_status":"SKIPPED","enabled":true,"mode":2,"once":false,"position":0,"uid":0})");

  Hook hook(12);
  hook.position = Hook::POST;
  hook.mode = Hook::BREAKPOINT;
  hook.remove_when_done = true;
  // Set only to show that it is not serialized: the expected text has no member for it. The flag
  // remove_when_done does go out, under the name "once".
  hook.isWaiting = true;
  hook.desired_status = BT::NodeStatus::FAILURE;
  hook.toJson(json);
  EXPECT_EQ(json.dump(), R"({"desired_status":"FAILURE","enabled":true,"mode":0,"once":true,"position":1,"uid":12})");

  // A status without a name becomes an empty string here and raises no error. Refusing such a hook
  // is left to the client's requests, which check the range before sending.
  hook.desired_status = static_cast<BT::NodeStatus>(42);
  hook.toJson(json);
  EXPECT_EQ(json["desired_status"], "");
}

TEST(MonitorProtocol, HookFromJsonReadsMemberByMember)
{
  Hook hook;
  hook.mode = Hook::REPLACE;
  try
  {
    hook.fromJson(nlohmann::json{{"enabled", false}, {"uid", 7}, {"mode", 0}, {"position", 1}, {"desired_status", "FAILURE"}});
    // FAIL returns from the test at once without throwing, so the handler below does not swallow
    // it.
    FAIL() << "a hook without \"once\" was accepted";
  }
  catch (const nlohmann::json::out_of_range& error)
  {
    EXPECT_EQ(error.id, 403);
  }
  // Members are read in the order enabled, uid, once, mode. The missing "once" throws after the
  // first two were stored, so the hook is left half updated and mode keeps REPLACE although the
  // JSON says 0. A caller that needs all or nothing must read into a fresh hook.
  EXPECT_FALSE(hook.enabled);
  EXPECT_EQ(hook.node_uid, 7);
  EXPECT_EQ(hook.mode, Hook::REPLACE);

  // Numbers are converted, not range checked: 70000 - 65536 leaves 4464, 3.9 loses its fraction,
  // -2.5 becomes -2 and wraps to 0xFFFE, and a boolean counts as 0 or 1.
  const struct
  {
    nlohmann::json uid;
    std::uint16_t expected;
  } uids[] = {{70000, 4464}, {-1, 0xFFFF}, {3.9, 3}, {-2.5, 0xFFFE}, {1e300, 0}, {true, 1}};
  for (const auto& [uid, expected] : uids)
  {
    Hook read;
    // Status and waiting flag are preset to values the JSON cannot produce, so the checks below
    // can tell "left alone" from "read".
    read.desired_status = BT::NodeStatus::RUNNING;
    read.isWaiting = true;
    read.fromJson(nlohmann::json{{"enabled", true}, {"uid", uid}, {"once", true}, {"mode", 7.9}, {"position", -1e20},
                                 {"desired_status", "IDLE_FROM_RUNNING"}});
    EXPECT_EQ(read.node_uid, expected) << uid;
    EXPECT_EQ(read.mode, 7) << "no range check on reading";
    EXPECT_EQ(read.position, INT_MIN);
    EXPECT_EQ(read.desired_status, BT::NodeStatus::RUNNING) << "only the five plain names are read";
    EXPECT_TRUE(read.isWaiting);
    EXPECT_TRUE(read.remove_when_done);
  }

  // Error 304 means that the value is not an object, 302 that a member has the wrong type. Rows
  // carry valid members up to the bad one, because reading stops at the first error. A 1 is
  // refused for "enabled", although true is accepted for "uid".
  const struct
  {
    nlohmann::json json;
    int id;
  } wrong[] = {
    {nlohmann::json::array(), 304},
    {nlohmann::json{{"enabled", 1}}, 302},
    {nlohmann::json{{"enabled", true}, {"uid", "7"}}, 302},
    {nlohmann::json{{"enabled", true}, {"uid", 7}, {"once", false}, {"mode", "1"}}, 302},
    {nlohmann::json{{"enabled", true}, {"uid", 7}, {"once", false}, {"mode", 1}, {"position", 0}, {"desired_status", 2}}, 302},
  };
  for (const auto& [json, id] : wrong)
  {
    Hook read;
    try
    {
      read.fromJson(json);
      // ADD_FAILURE lets the loop go on to the remaining rows, where FAIL would end the test.
      ADD_FAILURE() << json;
    }
    catch (const nlohmann::json::exception& error)
    {
      EXPECT_EQ(error.id, id) << json;
    }
  }
}

TEST(MonitorProtocol, PeerValuesAreReadStrictlyAndShallowly)
{
  const std::vector<std::uint8_t> packed = nlohmann::json::to_msgpack(nlohmann::json{{"Main", {{"x", {1, 2}}}}});
  const std::string frame(packed.begin(), packed.end());
  const vantu::Expected<Blackboard> blackboard = DecodeBlackboard(frame);
  ASSERT_TRUE(blackboard) << blackboard.error();
  EXPECT_EQ((*blackboard)["Main"]["x"][1], 2);

  // The value must fill the frame exactly: one extra nil byte, one missing byte and an empty frame
  // are all refused.
  EXPECT_FALSE(DecodeBlackboard(frame + "\xc0"));
  EXPECT_FALSE(DecodeBlackboard(frame.substr(0, frame.size() - 1)));
  EXPECT_FALSE(DecodeBlackboard(""));
  // An array that claims four billion elements ends at the frame's end.
  EXPECT_FALSE(DecodeBlackboard("\xdd\xff\xff\xff\xff\x01"s));

  // A fixarray of one element, nested: 64 levels read; past them the member of the blackboard
  // that holds the rest is refused alone and what follows still reads. A reply too deep to read
  // past is refused whole.
  const std::string deepest(kMaxNesting, '\x91');
  EXPECT_EQ(DecodeBlackboard(deepest + "\x01").value().flatten().begin().value(), 1);
  // The literals are split because a hex escape takes every hex digit that follows, so the letter
  // after \xa1 would otherwise become part of the escape.
  const std::string around = "\x82\xa1" "a" "\x82\xa1" "d" "\x92";  // {"a": {"d": [..., 5], "x": 2}, "b": 3}
  // The two maps and the array under "d" already use three levels. With 61 more the total is 64
  // and everything reads; with 62 it is 65 and "d" is given up.
  for (const std::size_t depth : {kMaxNesting - 3, kMaxNesting - 2})
  {
    const std::string frame = around + std::string(depth, '\x91') + "\x01" + "\x05" + "\xa1" "x" "\x02" +
                              "\xa1" "b" "\x03";
    const vantu::Expected<Blackboard> read = DecodeBlackboard(frame);
    ASSERT_TRUE(read) << depth << ": " << read.error();
    // The whole member is discarded, including its shallow second element 5, yet the reader still
    // finds where it ends, so "x" and "b" keep their values.
    EXPECT_EQ((*read)["a"]["d"].is_discarded(), depth == kMaxNesting - 2) << depth;
    EXPECT_EQ((*read)["a"]["x"], 2) << depth;
    EXPECT_EQ((*read)["b"], 3) << depth;
  }
  const vantu::Expected<Blackboard> abyss = DecodeBlackboard("\x81\xa1" "a" + std::string(100000, '\x91') + "\x01");
  ASSERT_TRUE(abyss) << abyss.error();
  // The call itself reports success here and the value is marked as discarded, so a caller has to
  // test is_discarded() as well as the Expected.
  EXPECT_TRUE(abyss->is_discarded());
  EXPECT_TRUE(ParseJsonText(nested("[", "]", kMaxNesting)));
  // JSON text is stricter than the blackboard reader: one level too many refuses the entire text
  // with an error instead of dropping a member.
  EXPECT_EQ(ParseJsonText(nested("[", "]", kMaxNesting + 1)).error(), "Nesting deeper than 64 levels");
  EXPECT_FALSE(ParseJsonText(nested("[", "]", 100000)));
  const vantu::Expected<nlohmann::json> broken = ParseJsonText("[1,");
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().find("parse error"), std::string::npos) << broken.error();
}

}  // namespace
