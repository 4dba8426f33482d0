/*
 * Runs the real client against a fake executor on the local machine and checks both sides: the
 * requests the fake received and the results and events the client delivered. The usual path is to
 * prepare the fake's answers, connect, call the client, then wait for a request count or an event.
 * The first tests cover hook requests; the later ones cover recordings, which file and live
 * consumers share and which survive a lost connection. Handlers set on the fake replace its answer
 * for one request letter until they are cleared, so their order relative to the calls matters.
 * WaitUntil lets queued events reach this thread, while waitForCount leaves them queued.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "monitor_client_fixture.h"

using namespace std::chrono_literals;
using vantu::Monitor::Hook;
using Reply = FakeExecutor::Reply;

namespace
{

// Reduces results of different value types to one string, so calls with unlike return types fit in
// one table and a failure prints its message.
template <typename T>
std::string errorOf(const vantu::Expected<T>& result)
{
  return result ? "success" : result.error();
}

// Fields that are not parameters keep the defaults of Hook, so a test that needs another value,
// such as remove_when_done, sets it afterwards.
Hook::Ptr hookOf(std::uint16_t uid, Hook::Mode mode, Hook::Position position, BT::NodeStatus status)
{
  auto hook = std::make_shared<Hook>(uid);
  hook->mode = mode;
  hook->position = position;
  hook->desired_status = status;
  return hook;
}

// Searches a snapshot from the back, since status polls and earlier calls are mixed into the list.
// If no request has that letter, an empty Request is returned rather than an error.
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
  // The payloads differ on purpose: an insert sends the whole hook, a removal only position and
  // uid, and an unlock names its flag "remove_when_done" where the insert says "once". The lambdas
  // capture by reference and run only after connectClient() below.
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
    // A request without payload must be a single frame, not a header followed by an empty frame.
    EXPECT_EQ(sent.frames.size(), c.payload.empty() ? 1u : 2u);
    EXPECT_EQ(sent.payload(), c.payload);

    // Offsets in the 22-byte reply header: 2 protocol and type bytes, then the id at 2 to 5 and
    // the tree identifier at 6 to 21. Flipping one bit at either end of the identifier shows that
    // it is compared in full.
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
  // The same calls run twice, first without a connection and then during the handshake, and must
  // fail alike in both states.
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

  // The timeout is far above the 500 ms delay, so the client is still waiting for the tree, not
  // giving up, while the second round of calls runs.
  client->setTimeout(5000);
  fake.setHandler('T', Altered(fake, [](Reply& reply) { reply.delay = 500ms; }));
  client->connect("127.0.0.1", fake.port());
  // Once the tree request has arrived the client is certainly in the middle of connecting; without
  // this wait the loop might only repeat the unconnected case.
  ASSERT_TRUE(fake.waitForCount('T', 1));
  for (const auto& call : calls)
  {
    EXPECT_EQ(call(), "The server is not connected.");
  }
  // The one request is that for the tree. A higher count would mean that a refused call still
  // reached the socket.
  EXPECT_EQ(fake.requests().size(), 1u) << "nothing was sent while connecting";
}

TEST_F(MonitorClientTest, HooksOutsideTheProtocolAreNeverSent)
{
  connectClient();
  // Each hook has exactly one field out of range, so the message shows which check fired. A
  // removal is tested for the position only, as its payload carries no status or mode.
  const Hook::Ptr mode = hookOf(1, static_cast<Hook::Mode>(5), Hook::PRE, BT::NodeStatus::SUCCESS);
  const Hook::Ptr position = hookOf(1, Hook::REPLACE, static_cast<Hook::Position>(2), BT::NodeStatus::SUCCESS);
  const Hook::Ptr status = hookOf(1, Hook::REPLACE, Hook::PRE, static_cast<BT::NodeStatus>(42));
  EXPECT_EQ(errorOf(client->insertHook(mode)), "Hook mode out of range: 5");
  EXPECT_EQ(errorOf(client->insertHook(position)), "Hook position out of range: 2");
  EXPECT_EQ(errorOf(client->removeHook(position)), "Hook position out of range: 2");
  EXPECT_EQ(errorOf(client->unlockBreakpoint(position, false)), "Hook position out of range: 2");
  EXPECT_EQ(errorOf(client->insertHook(status)), "Hook status out of range: 42");
  EXPECT_EQ(errorOf(client->unlockBreakpoint(status, false)), "Hook status out of range: 42");
  // An error text alone would not prove that nothing went out, so the requests at the executor are
  // counted too.
  EXPECT_EQ(fake.count('I') + fake.count('R') + fake.count('U'), 0u);
}

TEST_F(MonitorClientTest, FetchedHooksKeepTheLastOfEachUid)
{
  connectClient();
  fake.setHooksDump(R"([
    {"enabled":true,"uid":3,"once":false,"mode":0,"position":0,"desired_status":"SUCCESS"},
    {"enabled":false,"uid":3,"once":true,"mode":1,"position":1,"desired_status":"FAILURE"},
    {"enabled":true,"uid":4,"once":false,"mode":0,"position":0,"desired_status":"IDLE"}])");
  // Uid 3 appears twice, so three entries give two hooks, and the later entry replaces the earlier
  // one in every field instead of merging with it.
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

  // An object is read through its values just like an array, and null counts as no hooks. One bad
  // entry fails the whole fetch, so a caller does not get a partial map.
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
    // Searches for a part of the text only, because the library's messages carry further detail
    // around it.
    EXPECT_NE(outcome.find(c.outcome), std::string::npos) << c.dump << " gave " << outcome;
  }
}

TEST_F(MonitorClientTest, ASharedRecordingStopsWithItsLastUser)
{
  fake.setReferenceTime("1234567");
  fake.queueTransitions(TransitionFrame({{10, 1, 1}, {20, 1, 2}}));
  connectClient();
  // Stopping without a running recording succeeds and stays silent on the wire, so callers need
  // not track whether they started one.
  EXPECT_TRUE(client->stopLoggingFile());
  EXPECT_EQ(fake.count('r'), 0u) << "nothing to stop";

  // The executor's answer to a recording toggle is taken whatever its header says.
  fake.setHandler('r', Altered(fake, [](Reply& reply) {
    // Byte 2 belongs to the id and byte 21 to the tree identifier, the same kind of change that
    // makes hook requests fail with "Wrong ReplyHeader".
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

  // The second consumer gets the same tree and reference time as the first without a new request:
  // the toggle count stays at 1 until the last consumer leaves.
  const auto live = client->startLoggingLive();
  ASSERT_TRUE(live);
  EXPECT_EQ(*live, *file);
  EXPECT_TRUE(client->stopLoggingLive());
  EXPECT_EQ(fake.count('r'), 1u) << "the file still records";

  EXPECT_TRUE(client->stopLoggingFile());
  EXPECT_EQ(fake.count('r'), 2u);
  EXPECT_EQ(lastOf(fake, 'r').payload(), "stop");
  // Taken after the stop. Three further status polls then prove that the polling loop kept
  // running, so a steady transition count means that it stopped asking and not that it stalled.
  const std::size_t polls = fake.count('t');
  ASSERT_TRUE(fake.waitForCount('S', fake.count('S') + 3));
  EXPECT_LE(fake.count('t'), polls + 1) << "one poll may have been on its way";
}

// While the GUI thread is behind, transitions wait at the executor rather than piling up here.
TEST_F(MonitorClientTest, TransitionsWaitAtTheExecutorWhileTheGuiThreadIsBehind)
{
  // One frame must not be enough to hold the client back while two must be: it takes 60000, then
  // 120000, and leaves the third frame at the executor. A changed limit in the client may require
  // another size here.
  constexpr std::uint64_t kPerFrame = 60000;
  for (std::uint64_t frame = 0; frame < 3; ++frame)
  {
    std::vector<std::tuple<std::uint64_t, std::uint16_t, std::uint8_t>> records;
    for (std::uint64_t i = 0; i < kPerFrame; ++i)
    {
      // Times run on across frames, from 0 to 179999, so the last timestamp checked at the end
      // also shows that the third frame arrived last.
      records.emplace_back(frame * kPerFrame + i, 1, 1);
    }
    fake.queueTransitions(TransitionFrame(records));
  }
  connectClient();
  ASSERT_TRUE(client->startLoggingFile());
  // No event is handled here: what the client took stays queued for this thread.
  ASSERT_TRUE(fake.waitForCount('t', 2));
  // Four more status polls show that the client is alive and connected, and has merely paused its
  // transition requests.
  ASSERT_TRUE(fake.waitForCount('S', fake.count('S') + 4));
  EXPECT_EQ(fake.count('t'), 2u);
  EXPECT_EQ(client->queuedTransitions(), 2 * kPerFrame);

  // Waiting this way handles events, which empties the queue and lets the client ask for the last
  // frame; the counter must fall back to 0 with it.
  ASSERT_TRUE(WaitUntil([&] { return events.transitions.size() == 3 * kPerFrame; }));
  EXPECT_EQ(client->queuedTransitions(), 0u);
  EXPECT_EQ(events.transitions.back().timestamp, Microseconds(3 * kPerFrame - 1));
}

// Gives table-driven tests a fresh executor and client per row, since requests, events and
// reference times left by one row would upset the counts of the next.
class MonitorRecordingClientTest : public MonitorClientTest
{
protected:
  // An executor and a client of their own, for a case of a table: connected, recording into a
  // file, and then dropped once.
  struct Run
  {
    Run()
    {
      fake.setTreeXml("<root BRNCR_format=\"4\"/>");
      fake.setReferenceTime("100");
      client->setTimeout(kTimeoutMs);
    }

    // Returns void because ASSERT_TRUE leaves the function with a plain return. The recording must
    // start after "connected", as the client refuses requests before that.
    void connectAndRecord()
    {
      client->connect("127.0.0.1", fake.port());
      ASSERT_TRUE(WaitUntil([&] { return events.count("connected") == 1; }));
      ASSERT_TRUE(client->startLoggingFile());
    }

    void dropNextPoll()
    {
      // Answers one status poll with a frame that is no reply header, which makes the client drop
      // the connection. The handler removes itself first, so polls after the reconnect get the
      // normal answer.
      fake.setHandler('S', [this](const FakeExecutor::Request&) {
        fake.clearHandler('S');
        return Reply{{"error"}};
      });
    }

    // The types of the requests after the first `from` but the polls of statuses, with the
    // payload of recording toggles.
    std::string sentSince(std::size_t from) const
    {
      // Turns traffic into a short string: a tree request, a transition poll and a start become
      // "Ttrstart". Status polls are left out because their number depends on timing.
      std::string sent;
      const std::vector<FakeExecutor::Request> requests = fake.requests();
      for (std::size_t i = from; i < requests.size(); ++i)
      {
        if (requests[i].type() != 'S')
        {
          sent += requests[i].type() + (requests[i].type() == 'r' ? requests[i].payload() : std::string());
        }
      }
      return sent;
    }

    // The order of the members matters: the events attach to the client, so it must be built
    // before them, and destruction runs backwards, ending with the executor.
    FakeExecutor fake;
    std::unique_ptr<ZMQCommunicationManager> client = std::make_unique<ZMQCommunicationManager>();
    ClientEvents events{*client};
  };
};

// A recording goes on across a drop: the next connection to the same tree first fetches what
// the executor kept, then asks it to record again. An executor started anew answers with a later
// reference time, and its times are shifted onto the first one.
TEST_F(MonitorRecordingClientTest, ARecordingGoesOnAcrossADrop)
{
  struct Case
  {
    const char* reference;
    const char* resumed;
    // The time of a transition at 0 after the drop.
    Microseconds next;
  };
  // With the reference time still 100 nothing shifts and a time of 0 stays 0. With 350 the
  // executor's clock starts 350 - 100 = 250 later, so 0 arrives as 250. The first number in the
  // event is 40, the last time received before the drop.
  const Case cases[] = {
    {"100", "recordingResumed(40, 40)", Microseconds(0)},
    {"350", "recordingResumed(40, 250)", Microseconds(250)},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.reference);
    Run run;
    run.connectAndRecord();
    run.fake.queueTransitions(TransitionFrame({{10, 1, 1}, {40, 1, 2}}));
    ASSERT_TRUE(WaitUntil([&] { return run.events.transitions.size() == 2; }));

    // Set before the drop, so that the new connection already finds the changed reference time.
    run.fake.setReferenceTime(c.reference);
    const std::size_t before = run.fake.requests().size();
    run.dropNextPoll();
    ASSERT_TRUE(WaitUntil([&] { return run.events.count("connected") == 2; }));
    const std::string sent = run.sentSince(before);
    ASSERT_NE(sent.find('T'), std::string::npos) << sent;
    // Transition polls from before the drop may come first, so the check begins at the tree
    // request. The fetch must precede "start", as the kept transitions belong to the part recorded
    // earlier. More polls may follow, hence only a prefix is compared.
    EXPECT_TRUE(sent.substr(sent.find('T')).starts_with("Ttrstart")) << sent;
    EXPECT_TRUE(run.events.connection.contains(c.resumed)) << run.events.connection.join("; ").toStdString();

    run.fake.queueTransitions(TransitionFrame({{0, 1, 0}}));
    ASSERT_TRUE(WaitUntil([&] { return run.events.transitions.size() == 3; }));
    EXPECT_EQ(run.events.transitions.back().timestamp, c.next);
    // A consumer that joins now gets the first reference time, which the times count from.
    const auto live = run.client->startLoggingLive();
    ASSERT_TRUE(live);
    EXPECT_EQ(live->second, "100");
  }
}

// The recording of another tree, or one nobody wants any more, ends at the next connection,
// and the executor is told to stop.
TEST_F(MonitorRecordingClientTest, ARecordingForNobodyOrAnotherTreeStopsOnTheNextConnection)
{
  for (const bool otherTree : {false, true})
  {
    SCOPED_TRACE(otherTree);
    Run run;
    run.connectAndRecord();
    // While set, tree requests fail, so the client cannot reconnect before the test has swapped
    // the tree or stopped the recording. It is atomic because the handler reads it while the test
    // changes it.
    std::atomic<bool> away{true};
    run.fake.setHandler('T', [&](const FakeExecutor::Request& request) {
      return away ? Reply{{"error"}} : run.fake.defaultReply(request);
    });
    run.dropNextPoll();
    ASSERT_TRUE(WaitUntil([&] { return run.events.count("disconnected") >= 1; }));
    if (otherTree)
    {
      run.fake.setTreeXml("<root BRNCR_format=\"4\"><BehaviorTree ID=\"Other\"/></root>");
    }
    else
    {
      // Stopped while away: nothing goes out then.
      EXPECT_TRUE(run.client->stopLoggingFile());
    }
    const std::size_t before = run.fake.requests().size();
    const std::size_t polled = run.fake.count('S');
    away = false;
    // Two more status polls give the client time to send anything it wrongly would, such as a
    // start or a transition poll, before the traffic is examined.
    ASSERT_TRUE(WaitUntil([&] { return run.events.count("connected") == 2 && run.fake.count('S') >= polled + 2; }));
    std::string sent = run.sentSince(before);
    // How many tree requests fell into the window depends on the retries while away, so they are
    // removed. What remains must be the single stop.
    std::erase(sent, 'T');
    EXPECT_EQ(sent, "rstop");
    // The consumer hears of the end only when the tree changed; in the other case it had already
    // stopped the recording itself.
    EXPECT_EQ(run.events.connection.contains("recordingEnded(the executor runs another tree)"), otherTree)
      << run.events.connection.join("; ").toStdString();
  }
}

TEST_F(MonitorClientTest, AFailedStartLeavesNoClaimOnTheRecording)
{
  connectClient();
  // The delay has to exceed the fixture's request timeout, otherwise the start would succeed late
  // instead of failing.
  fake.setHandler('r', Altered(fake, [](Reply& reply) { reply.delay = 600ms; }));
  const auto file = client->startLoggingFile();
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), "Reply timeout");
  fake.clearHandler('r');
  // The unanswered request blocks the socket: the connection starts over.
  ASSERT_TRUE(WaitUntil([&] { return events.count("connected") == 2; })) << events.connection.join("; ").toStdString();

  ASSERT_TRUE(client->startLoggingLive());
  EXPECT_TRUE(client->stopLoggingLive());
  // The three toggles are the failed start, the live start and the stop. Had the file kept its
  // claim, stopping the live consumer would send nothing, leaving two toggles with "start" as the
  // last.
  EXPECT_EQ(fake.count('r'), 3u);
  EXPECT_EQ(lastOf(fake, 'r').payload(), "stop") << "the failed file start must not keep the recording";
}

// The executor's blackboard is peer input: a value nested too deep to read is refused alone,
// the rest arrives and the connection stays.
TEST_F(MonitorClientTest, ABlackboardValueNestedTooDeepIsRefusedAlone)
{
  nlohmann::json deep = 1;
  for (int i = 0; i < 65; ++i)
  {
    // Wraps the value in a one-element array 65 times, which alone passes the limit of 64 before
    // the two enclosing objects are counted. json::array is explicit, whereas plain braces around
    // a single value can be taken as a copy of it.
    deep = nlohmann::json::array({deep});
  }
  fake.setBlackboard({{"Main", {{"deep", deep}, {"x", 1}}}});
  connectClient();
  client->setMonitoredBlackboards({"Main"});
  // Waits for three deliveries, so the refused value is met repeatedly and a connection dropped
  // after the first one would be noticed below.
  ASSERT_TRUE(WaitUntil([&] { return events.blackboards.size() >= 3; }));
  EXPECT_EQ(events.count("disconnected"), 0);
  EXPECT_TRUE(events.blackboards.back()["Main"]["deep"].is_discarded());
  EXPECT_EQ(events.blackboards.back()["Main"]["x"], 1);
}

}  // namespace
