#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "monitor_client_fixture.h"

using namespace std::chrono_literals;
using vantu::Monitor::Hook;
using Reply = FakeExecutor::Reply;

namespace
{

template <typename T>
std::string errorOf(const vantu::Expected<T>& result)
{
  return result ? "success" : result.error();
}

Hook::Ptr hookOf(std::uint16_t uid, Hook::Mode mode, Hook::Position position, BT::NodeStatus status)
{
  auto hook = std::make_shared<Hook>(uid);
  hook->mode = mode;
  hook->position = position;
  hook->desired_status = status;
  return hook;
}

FakeExecutor::Request lastOf(const FakeExecutor& fake, char type)
{
  const std::vector<FakeExecutor::Request> requests = fake.requests();
  for (auto it = requests.rbegin(); it != requests.rend(); ++it)
  {
    if (it->type() == type)
    {
      return *it;
    }
  }
  return {};
}

TEST_F(MonitorClientTest, RequestsSendTheirPayloadsAndRefuseForeignReplies)
{
  const Hook::Ptr insert = hookOf(5, Hook::BREAKPOINT, Hook::POST, BT::NodeStatus::FAILURE);
  insert->remove_when_done = true;
  const Hook::Ptr unlock = hookOf(12, Hook::BREAKPOINT, Hook::POST, BT::NodeStatus::FAILURE);
  const struct
  {
    char type;
    std::function<std::string()> call;
    std::string payload;
    std::string wrong_header;
  } cases[] = {
    {'I', [&] { return errorOf(client->insertHook(insert)); },
     R"({"desired_status":"FAILURE","enabled":true,"mode":0,"once":true,"position":1,"uid":5})",
     "insertHook: Wrong ReplyHeader"},
    {'R', [&] { return errorOf(client->removeHook(insert)); }, R"({"position":1,"uid":5})", "removeHook: Wrong ReplyHeader"},
    {'U', [&] { return errorOf(client->unlockBreakpoint(unlock, false)); },
     R"({"desired_status":"FAILURE","position":1,"remove_when_done":false,"uid":12})", "unlockHook: Wrong ReplyHeader"},
    {'A', [&] { return errorOf(client->removeAllHooks(false)); }, "", "removeAllHooks: Wrong ReplyHeader"},
    {'X', [&] { return errorOf(client->disableAllHooks()); }, "", "disableAllHooks: Wrong ReplyHeader"},
    {'D', [&] { return errorOf(client->fetchHooks()); }, "", "fetch hooks: Wrong ReplyHeader"},
  };
  connectClient();
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(c.call(), "success");
    const FakeExecutor::Request sent = lastOf(fake, c.type);
    EXPECT_EQ(sent.frames.size(), c.payload.empty() ? 1u : 2u);
    EXPECT_EQ(sent.payload(), c.payload);

    for (int byte : {2, 6, 21})  // the id, the tree identifier's first and last byte
    {
      fake.setHandler(c.type, Altered(fake, [byte](Reply& reply) { reply.frames[0][byte] ^= 0x40; }));
      EXPECT_EQ(c.call(), c.wrong_header) << byte;
    }
    fake.clearHandler(c.type);
  }
  EXPECT_TRUE(client->isConnected()) << "a foreign reply leaves the connection as it was";
}

TEST_F(MonitorClientTest, RequestsWaitForTheConnection)
{
  const Hook::Ptr hook = hookOf(1, Hook::BREAKPOINT, Hook::PRE, BT::NodeStatus::SKIPPED);
  const std::function<std::string()> calls[] = {
    [&] { return errorOf(client->insertHook(hook)); },
    [&] { return errorOf(client->removeHook(hook)); },
    [&] { return errorOf(client->unlockBreakpoint(hook, true)); },
    [&] { return errorOf(client->removeAllHooks(false)); },
    [&] { return errorOf(client->disableAllHooks()); },
    [&] { return errorOf(client->fetchHooks()); },
    [&] { return errorOf(client->startRecording()); },
  };
  for (const auto& call : calls)
  {
    EXPECT_EQ(call(), "The server is not connected.");
  }
  EXPECT_EQ(errorOf(client->removeAllHooks(true)), "The server is not connected.") << "no socket yet";

  client->setTimeout(5000);
  fake.setHandler('T', Altered(fake, [](Reply& reply) { reply.delay = 500ms; }));
  client->connect("127.0.0.1", fake.port());
  ASSERT_TRUE(fake.waitForCount('T', 1));
  for (const auto& call : calls)
  {
    EXPECT_EQ(call(), "The server is not connected.");
  }
  EXPECT_EQ(fake.requests().size(), 1u) << "nothing was sent while connecting";
}

TEST_F(MonitorClientTest, HooksOutsideTheProtocolAreNeverSent)
{
  connectClient();
  const Hook::Ptr mode = hookOf(1, static_cast<Hook::Mode>(5), Hook::PRE, BT::NodeStatus::SUCCESS);
  const Hook::Ptr position = hookOf(1, Hook::REPLACE, static_cast<Hook::Position>(2), BT::NodeStatus::SUCCESS);
  const Hook::Ptr status = hookOf(1, Hook::REPLACE, Hook::PRE, static_cast<BT::NodeStatus>(42));
  EXPECT_EQ(errorOf(client->insertHook(mode)), "Hook mode out of range: 5");
  EXPECT_EQ(errorOf(client->insertHook(position)), "Hook position out of range: 2");
  EXPECT_EQ(errorOf(client->removeHook(position)), "Hook position out of range: 2");
  EXPECT_EQ(errorOf(client->unlockBreakpoint(position, false)), "Hook position out of range: 2");
  EXPECT_EQ(errorOf(client->insertHook(status)), "Hook status out of range: 42");
  EXPECT_EQ(errorOf(client->unlockBreakpoint(status, false)), "Hook status out of range: 42");
  EXPECT_EQ(fake.count('I') + fake.count('R') + fake.count('U'), 0u);
}

TEST_F(MonitorClientTest, FetchedHooksKeepTheLastOfEachUid)
{
  connectClient();
  fake.setHooksDump(R"([
    {"enabled":true,"uid":3,"once":false,"mode":0,"position":0,"desired_status":"SUCCESS"},
    {"enabled":false,"uid":3,"once":true,"mode":1,"position":1,"desired_status":"FAILURE"},
    {"enabled":true,"uid":4,"once":false,"mode":0,"position":0,"desired_status":"IDLE"}])");
  const auto hooks = client->fetchHooks();
  ASSERT_TRUE(hooks) << hooks.error();
  ASSERT_EQ(hooks->size(), 2u);
  const Hook& later = hooks->at(3);
  EXPECT_FALSE(later.enabled);
  EXPECT_EQ(later.mode, Hook::REPLACE);
  EXPECT_EQ(later.position, Hook::POST);
  EXPECT_TRUE(later.remove_when_done);
  EXPECT_EQ(later.desired_status, BT::NodeStatus::FAILURE);
  EXPECT_EQ(hooks->at(4).desired_status, BT::NodeStatus::IDLE);

  const struct
  {
    std::string dump;
    std::string outcome;
  } cases[] = {
    {R"({"a":{"enabled":true,"uid":9,"once":false,"mode":0,"position":0,"desired_status":"SKIPPED"}})", "1 hooks"},
    {"null", "0 hooks"},
    {R"([{"enabled":true,"uid":9}])", "[json.exception.out_of_range.403] key 'once' not found"},
    {"[1]", "[json.exception.type_error.304] cannot use at() with number"},
    {"[", "parse error"},
  };
  for (const auto& c : cases)
  {
    fake.setHooksDump(c.dump);
    const auto fetched = client->fetchHooks();
    const std::string outcome = fetched ? std::to_string(fetched->size()) + " hooks" : fetched.error();
    EXPECT_NE(outcome.find(c.outcome), std::string::npos) << c.dump << " gave " << outcome;
  }
}

TEST_F(MonitorClientTest, ASharedRecordingStopsWithItsLastUser)
{
  fake.setReferenceTime("1234567");
  fake.queueTransitions(TransitionFrame({{10, 1, 1}, {20, 1, 2}}));
  connectClient();
  EXPECT_TRUE(client->stopLoggingFile());
  EXPECT_EQ(fake.count('r'), 0u) << "nothing to stop";

  // The executor's answer to a recording toggle is taken whatever its header says.
  fake.setHandler('r', Altered(fake, [](Reply& reply) {
    reply.frames[0][2] ^= 1;
    reply.frames[0][21] ^= 1;
  }));
  const auto file = client->startLoggingFile();
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(*file, (std::pair<QString, QString>("<root BRNCR_format=\"4\"/>", "1234567")));
  EXPECT_EQ(lastOf(fake, 'r').payload(), "start");

  ASSERT_TRUE(WaitUntil([&] { return events.transitions.size() == 2; }));
  EXPECT_EQ(events.transitions, (std::vector<vantu::LogTransition>{{Microseconds{10}, 1, BT::NodeStatus::RUNNING},
                                                                   {Microseconds{20}, 1, BT::NodeStatus::SUCCESS}}));

  const auto live = client->startLoggingLive();
  ASSERT_TRUE(live);
  EXPECT_EQ(*live, *file);
  EXPECT_TRUE(client->stopLoggingLive());
  EXPECT_EQ(fake.count('r'), 1u) << "the file still records";

  EXPECT_TRUE(client->stopLoggingFile());
  EXPECT_EQ(fake.count('r'), 2u);
  EXPECT_EQ(lastOf(fake, 'r').payload(), "stop");
  const std::size_t polls = fake.count('t');
  ASSERT_TRUE(fake.waitForCount('S', fake.count('S') + 3));
  EXPECT_LE(fake.count('t'), polls + 1) << "one poll may have been on its way";
}

// While the GUI thread is behind, transitions wait at the executor rather than piling up here.
TEST_F(MonitorClientTest, TransitionsWaitAtTheExecutorWhileTheGuiThreadIsBehind)
{
  constexpr std::uint64_t kPerFrame = 60000;
  for (std::uint64_t frame = 0; frame < 3; ++frame)
  {
    std::vector<std::tuple<std::uint64_t, std::uint16_t, std::uint8_t>> records;
    for (std::uint64_t i = 0; i < kPerFrame; ++i)
    {
      records.emplace_back(frame * kPerFrame + i, 1, 1);
    }
    fake.queueTransitions(TransitionFrame(records));
  }
  connectClient();
  ASSERT_TRUE(client->startLoggingFile());
  // No event is handled here: what the client took stays queued for this thread.
  ASSERT_TRUE(fake.waitForCount('t', 2));
  ASSERT_TRUE(fake.waitForCount('S', fake.count('S') + 4));
  EXPECT_EQ(fake.count('t'), 2u);
  EXPECT_EQ(client->queuedTransitions(), 2 * kPerFrame);

  ASSERT_TRUE(WaitUntil([&] { return events.transitions.size() == 3 * kPerFrame; }));
  EXPECT_EQ(client->queuedTransitions(), 0u);
  EXPECT_EQ(events.transitions.back().timestamp, Microseconds(3 * kPerFrame - 1));
}

TEST_F(MonitorClientTest, ANewConnectionStartsWithoutTheOldRecording)
{
  fake.setReferenceTime("100");
  connectClient();
  ASSERT_TRUE(client->startLoggingFile());
  ASSERT_TRUE(fake.waitForCount('t', 1));

  fake.setReferenceTime("200");
  fake.setHandler('S', [&](const FakeExecutor::Request&) {
    fake.clearHandler('S');
    return Reply{{"error"}};
  });
  ASSERT_TRUE(WaitUntil([&] { return events.count("connected") == 2; }));
  const std::size_t transitions = fake.count('t');
  ASSERT_TRUE(fake.waitForCount('S', fake.count('S') + 3));
  EXPECT_EQ(fake.count('t'), transitions) << "no transitions are polled before a new start";

  const auto live = client->startLoggingLive();
  ASSERT_TRUE(live) << live.error();
  EXPECT_EQ(live->second, "200");
  EXPECT_EQ(fake.count('r'), 2u);
}

TEST_F(MonitorClientTest, AFailedStartLeavesNoClaimOnTheRecording)
{
  connectClient();
  fake.setHandler('r', Altered(fake, [](Reply& reply) { reply.delay = 600ms; }));
  const auto file = client->startLoggingFile();
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), "Reply timeout");
  fake.clearHandler('r');
  // The unanswered request blocks the socket: the connection starts over.
  ASSERT_TRUE(WaitUntil([&] { return events.count("connected") == 2; })) << events.connection.join("; ").toStdString();

  ASSERT_TRUE(client->startLoggingLive());
  EXPECT_TRUE(client->stopLoggingLive());
  EXPECT_EQ(fake.count('r'), 3u);
  EXPECT_EQ(lastOf(fake, 'r').payload(), "stop") << "the failed file start must not keep the recording";
}

TEST_F(MonitorClientTest, ABlackboardNestedTooDeepEndsTheConnection)
{
  nlohmann::json deep = 1;
  for (int i = 0; i < 65; ++i)
  {
    deep = nlohmann::json::array({deep});
  }
  fake.setBlackboard(deep);
  connectClient();
  client->setMonitoredBlackboards({"Main"});
  ASSERT_TRUE(WaitUntil([&] { return events.count("disconnected") == 1; }));
  EXPECT_EQ(events.connection.filter("connectionFailed"), QStringList{"connectionFailed(Nesting deeper than 64 levels, true)"});
  EXPECT_TRUE(events.blackboards.empty());
}

}  // namespace
