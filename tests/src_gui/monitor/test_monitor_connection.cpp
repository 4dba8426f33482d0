/*
 * Runs the monitor client against a fake executor on loopback and checks both the signals it emits
 * and the requests that reach the other side. A connection fetches the tree with a 'T' request and
 * then polls with 'S'; 'B' asks for watched blackboards and 'A' removes the hooks at the end.
 * After a failed exchange the client disconnects and tries again until the user disconnects.
 * Signals may need the event loop, so WaitUntil runs it, whereas waiting on the fake executor does
 * not; several tests depend on that difference.
 */
#include <gtest/gtest.h>

#include <QThreadPool>

#include <future>
#include <set>
#include <thread>

#include "../message_capture.h"
#include "monitor_client_fixture.h"

using namespace std::chrono_literals;
using namespace std::string_literals;

namespace
{

// Turns the recorded events into one line that gtest can print when a check fails.
std::string joined(const QStringList& list)
{
  return list.join("; ").toStdString();
}

// Counts exact matches only. Call it after the client has been disconnected, because its worker
// threads may still append to the shared list before that.
qsizetype logLines(const QString& text)
{
  return std::count_if(MessageCapture::messages().begin(), MessageCapture::messages().end(),
                       [&](const MessageCapture::Message& m) { return m.text == text; });
}

// Follows an ordinary session: one tree fetch, then status polls, and blackboard requests once
// some are watched.
TEST_F(MonitorClientTest, FetchesTheTreeOnceThenPollsWithFreshIds)
{
  connectClient();
  ASSERT_TRUE(fake.waitForCount('S', 3));
  EXPECT_TRUE(client->isConnected());
  EXPECT_EQ(client->getTreeXML(), "<root BRNCR_format=\"4\"/>");
  EXPECT_EQ(client->getConnectionAddress(), QString("tcp://127.0.0.1:%1").arg(fake.port()));
  EXPECT_EQ(events.connection.mid(0, 2), QStringList({"connectionStarted", "connected"}));

  const std::vector<FakeExecutor::Request> requests = fake.requests();
  // One tree request plus the three polls waited for above.
  ASSERT_GE(requests.size(), 4u);
  EXPECT_EQ(requests[0].type(), 'T');
  std::set<std::uint32_t> ids;
  for (std::size_t i = 1; i < requests.size(); ++i)
  {
    EXPECT_EQ(requests[i].type(), 'S') << "nothing but statuses while no blackboard is watched";
    EXPECT_EQ(requests[i].frames.size(), 1u);
    // The request header has six bytes: protocol, type and a four-byte id. Byte 0 must therefore
    // be 2, the protocol in use.
    EXPECT_EQ(requests[i].frames[0].size(), 6u);
    EXPECT_EQ(requests[i].frames[0][0], 2);
    ids.insert(requests[i].id());
  }
  // A repeated id would shrink the set. With one 'T' and three 'S' requests, for example, three
  // different ids are needed.
  EXPECT_EQ(ids.size(), requests.size() - 1);
  // The polls were seen by the executor, but the status signal still has to be delivered by the
  // event loop.
  ASSERT_TRUE(WaitUntil([&] { return !events.statuses.empty(); }));
  // The fixture's status frame holds the pairs 1, 1 and 2, 2, which arrive as RUNNING for uid 1
  // and SUCCESS for uid 2.
  EXPECT_EQ(events.statuses.front(), (BT::NodeStatusMap{{1, BT::NodeStatus::RUNNING}, {2, BT::NodeStatus::SUCCESS}}));

  // A second connect changes nothing.
  client->connect("127.0.0.1", fake.port());
  EXPECT_EQ(events.count("connectionStarted"), 1);

  fake.setBlackboard({{"Main", {{"x", 1}}}});
  // The names travel in a single request, joined by a semicolon. The executor knows just "Main",
  // and its answer is passed on as it is.
  client->setMonitoredBlackboards({"Main", "Sub"});
  ASSERT_TRUE(fake.waitForCount('B', 1));
  for (const FakeExecutor::Request& request : fake.requests())
  {
    if (request.type() == 'B')
    {
      EXPECT_EQ(request.payload(), "Main;Sub");
    }
  }
  ASSERT_TRUE(WaitUntil([&] { return !events.blackboards.empty(); }));
  EXPECT_EQ(events.blackboards.front(), (nlohmann::json{{"Main", {{"x", 1}}}}));
  // Neither the second connect nor the watched blackboards caused another tree fetch.
  EXPECT_EQ(fake.count('T'), 1u);
}

// The second call comes before the first attempt has finished; the event loop has not run in
// between.
TEST_F(MonitorClientTest, ConnectWhileConnectingDoesNothing)
{
  client->connect("127.0.0.1", fake.port());
  client->connect("127.0.0.1", fake.port());
  // connectionStarted is already recorded when connect returns, so a second attempt would show up
  // here at once.
  EXPECT_EQ(events.connection, QStringList({"connectionStarted"}));
  ASSERT_TRUE(WaitUntil([&] { return events.count("connected") == 1; }));
  EXPECT_EQ(fake.count('T'), 1u);
}

TEST_F(MonitorClientTest, WrongRepliesEndTheConnectionAndAnotherAttemptFollows)
{
  using Reply = FakeExecutor::Reply;
  // Each row spoils one property of an otherwise correct reply. Byte 2 belongs to the echoed id,
  // byte 1 is the type, and byte 21 is still part of the header, so 21 bytes are too short. Only a
  // lone "error" frame means an unknown request; "errors" with a second frame, or a full header
  // that starts with those letters, is a wrong header.
  const struct
  {
    char type;
    std::function<void(Reply&)> change;
    std::string error;
  } cases[] = {
    {'S', [](Reply& r) { r.frames = {"error"}; }, "Server doesn't recognize the request"},
    {'S', [](Reply& r) { r.frames[0][2] ^= 1; }, "Fetch Status: Wrong ReplyHeader"},
    {'S', [](Reply& r) { r.frames[0][1] = 'T'; }, "Fetch Status: Wrong ReplyHeader"},
    {'S', [](Reply& r) { r.frames[0][21] ^= 1; }, "Fetch Status: Wrong ReplyHeader"},
    {'S', [](Reply& r) { r.frames[0].resize(21); }, "Fetch Status: Wrong ReplyHeader"},
    {'S', [](Reply& r) { r.frames = {"errors", ""}; }, "Fetch Status: Wrong ReplyHeader"},
    {'S', [](Reply& r) { r.frames[0].replace(0, 5, "error"); }, "Fetch Status: Wrong ReplyHeader"},
    {'S', [](Reply& r) { r.frames.resize(1); }, "Reply without payload"},
    {'T', [](Reply& r) { r.frames[0][2] ^= 1; }, "Fetch FullTree: Wrong ReplyHeader"},
    {'T', [](Reply& r) { r.frames[0][0] = 3; }, "Not compatible with server protocol 3"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.error + " for " + c.type);
    // A fresh executor and client for each row keep a failed connection from affecting the next
    // one. The fixture's own pair stays unused in this test.
    FakeExecutor executor;
    executor.setTreeXml("<root/>");
    ZMQCommunicationManager manager;
    manager.setTimeout(kTimeoutMs);
    ClientEvents seen(manager);
    // Set before connecting, so that the first request of this type already gets the spoiled
    // reply.
    executor.setHandler(c.type, Altered(executor, c.change));
    manager.connect("127.0.0.1", executor.port());
    const QString failure = QString("connectionFailed(%1, true)").arg(QString::fromStdString(c.error));
    ASSERT_TRUE(WaitUntil([&] { return seen.count("disconnected") == 1; })) << joined(seen.connection);
    // The entry right after the failure must be the disconnect. If the failure is missing, indexOf
    // gives -1, the slice starts at the first event, connectionStarted, and the check fails as it
    // should.
    EXPECT_EQ(seen.connection.mid(seen.connection.indexOf(failure) + 1, 1), QStringList{"disconnected"})
      << joined(seen.connection);
    EXPECT_TRUE(seen.statuses.empty());

    // With normal replies restored, the client has to recover by itself; the test does not call
    // connect again.
    executor.clearHandler(c.type);
    ASSERT_TRUE(WaitUntil([&] { return manager.isConnected(); })) << joined(seen.connection);
    // One fetch for the failed attempt and at least one for the attempt that followed.
    EXPECT_GE(executor.count('T'), 2u);
  }
}

// The protocol byte is compared in the tree reply but not in status replies: a 3 there ends the
// connection in the test above, while a 9 here is accepted.
TEST_F(MonitorClientTest, ReplyHeadersWithAnotherProtocolByteStillAnswer)
{
  fake.setHandler('S', Altered(fake, [](FakeExecutor::Reply& reply) { reply.frames[0][0] = 9; }));
  connectClient();
  ASSERT_TRUE(WaitUntil([&] { return events.statuses.size() >= 2; }));
  EXPECT_EQ(events.count("disconnected"), 0);
}

// An older protocol limits the features, not the connection itself.
TEST_F(MonitorClientTest, ProtocolOneConnectsButCannotRecord)
{
  fake.setProtocol(1);
  connectClient();
  const auto started = client->startLoggingFile();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "This server doesn't support recording.");
  // Stopping without a recording succeeds and, like the refused start, sends nothing to the
  // executor.
  EXPECT_TRUE(client->stopLoggingFile());
  ASSERT_TRUE(fake.waitForCount('S', 2));
  EXPECT_EQ(fake.count('r'), 0u);
  EXPECT_EQ(fake.count('t'), 0u);
}

// Checks the order of an orderly end: polling stops, the hooks are removed, and no retry follows.
TEST_F(MonitorClientTest, AUserDisconnectRemovesTheHooksAndReportsNoError)
{
  connectClient();
  ASSERT_TRUE(fake.waitForCount('S', 2));
  client->disconnect();
  // Delivered before disconnect returns.
  EXPECT_EQ(events.connection, QStringList({"connectionStarted", "connected", "disconnected"}));
  EXPECT_FALSE(client->isConnected());

  const std::vector<FakeExecutor::Request> requests = fake.requests();
  EXPECT_EQ(fake.count('A'), 1u);
  EXPECT_EQ(requests.back().type(), 'A') << "the hooks go after the polling stops";

  // Long enough for a reconnect to show up, as its timer takes 50 ms.
  QTest::qWait(300);
  EXPECT_EQ(fake.count('T'), 1u) << "no new attempt after the user's disconnect";
  EXPECT_EQ(client->getTreeXML(), "<root BRNCR_format=\"4\"/>") << "the last tree stays";
}

// A disconnect must also stop the retry that is due after a failure, not just an open connection.
TEST_F(MonitorClientTest, ADisconnectCancelsAPendingReconnect)
{
  // The tree fetch still works, so the connection comes up and then fails at its first status
  // poll.
  fake.setHandler('S', [](const FakeExecutor::Request&) { return FakeExecutor::Reply{{"error"}}; });
  // Inside the signal, before the 50 ms reconnect timer can fire.
  QObject::connect(client.get(), &ZMQCommunicationManager::disconnected, [&] { client->disconnect(); });
  client->connect("127.0.0.1", fake.port());
  ASSERT_TRUE(WaitUntil([&] { return events.count("disconnected") == 1; }));
  QTest::qWait(300);
  EXPECT_EQ(fake.count('T'), 1u);
  // No second attempt was begun, not even one that failed before its tree request.
  EXPECT_EQ(events.count("connectionStarted"), 1);
}

TEST_F(MonitorClientTest, DisconnectDuringTheTreeFetchAbortsQuietly)
{
  // The reply takes 1.5 s and the time-out is 5 s, so the fetch cannot end by timing out; only the
  // disconnect can end it early.
  client->setTimeout(5000);
  fake.setHandler('T', Altered(fake, [](FakeExecutor::Reply& reply) { reply.delay = 1500ms; }));
  client->connect("127.0.0.1", fake.port());
  // Makes sure that the fetch is under way before it is interrupted.
  ASSERT_TRUE(fake.waitForCount('T', 1));
  client->disconnect();
  // Neither connected nor connectionFailed appears, as an abort by the user is not reported as an
  // error.
  EXPECT_EQ(events.connection, QStringList({"connectionStarted", "disconnected"}));
  // The fetch's socket still waits for its reply; the removal goes out on a new one.
  ASSERT_TRUE(fake.waitForCount('A', 1));
  QTest::qWait(200);
  EXPECT_EQ(fake.count('T'), 1u);
  EXPECT_EQ(events.count("connected"), 0);
}

TEST_F(MonitorClientTest, AConnectedSignalLeftQueuedByADisconnectIsDropped)
{
  client->connect("127.0.0.1", fake.port());
  // Without running the event loop: `connected` is queued, not yet delivered.
  ASSERT_TRUE(fake.waitForCount('S', 1));
  // The first poll has gone out, so the tree was fetched and connected is waiting in the queue.
  // The disconnect must drop it, or the user would see connected after asking for the opposite.
  client->disconnect();
  EXPECT_EQ(events.connection, QStringList({"connectionStarted", "disconnected"}));
}

// Covers a call from another thread that is still waiting for its reply when the client
// disconnects.
TEST_F(MonitorClientTest, AnExchangeCutShortByTheDisconnectIsAborted)
{
  client->setTimeout(5000);
  connectClient();
  fake.setHandler('A', Altered(fake, [](FakeExecutor::Reply& reply) { reply.delay = 1000ms; }));
  std::promise<vantu::Valid> removal;
  // removeAllHooks blocks until its exchange ends, so it runs on a thread of its own and hands its
  // result back through the promise.
  std::thread caller([&] { removal.set_value(client->removeAllHooks(true)); });
  ASSERT_TRUE(fake.waitForCount('A', 1));
  client->disconnect();
  // The aborted call must return for this join to finish, well before its 5 s time-out.
  caller.join();
  const vantu::Valid result = removal.get_future().get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Aborted");
  // The caller learns of the abort from the result, so no failure signal may repeat it.
  EXPECT_EQ(events.count("connectionFailed(Aborted, false)"), 0);
}

// A request socket that missed its reply cannot send again, so one timed-out command costs the
// whole connection.
TEST_F(MonitorClientTest, AReplyTimeoutBlocksTheSocketUntilTheNextAttempt)
{
  connectClient();
  // The reply comes after 800 ms, past the fixture's 250 ms time-out.
  fake.setHandler('X', Altered(fake, [](FakeExecutor::Reply& reply) { reply.delay = 800ms; }));
  const vantu::Valid disabled = client->disableAllHooks();
  ASSERT_FALSE(disabled);
  EXPECT_EQ(disabled.error(), "Reply timeout");

  // The next poll is a request out of turn: the library refuses it and the connection starts over.
  ASSERT_TRUE(WaitUntil([&] { return events.count("disconnected") == 1; })) << joined(events.connection);
  // The message comes from the messaging library, so the test looks for a part of it and for the
  // reconnect flag at its end.
  const QString failure = events.connection.filter("connectionFailed").value(0);
  EXPECT_TRUE(failure.contains("current state")) << failure.toStdString();
  EXPECT_TRUE(failure.endsWith(", true)"));
  ASSERT_TRUE(WaitUntil([&] { return events.count("connected") == 2; })) << joined(events.connection);
}

// Nobody listens on the port, so attempts fail one after the other while the log stays short.
TEST(MonitorClient, WithoutAnExecutorAttemptsRepeatAndLogOnce)
{
  MessageCapture capture;
  ZMQCommunicationManager client;
  ClientEvents events(client);
  // With no time to wait, an attempt fails at once and the series builds up quickly.
  client.setTimeout(0);
  client.connect("127.0.0.1", FakeExecutor::unusedPort());
  ASSERT_TRUE(WaitUntil([&] { return events.count("connectionStarted") >= 4; })) << joined(events.connection);
  client.disconnect();
  const qsizetype attempts = events.count("connectionStarted");
  const QStringList failures = events.connection.filter("connectionFailed");
  // A fourth start means that three attempts have already failed. The last one may be cut off by
  // the disconnect and then has no failure of its own.
  EXPECT_GE(failures.size(), 3) << joined(events.connection);
  EXPECT_EQ(failures.count("connectionFailed(Reply timeout, true)"), failures.size()) << joined(events.connection);
  // Each attempt ends in one disconnected signal, including the one that the disconnect
  // interrupts.
  EXPECT_EQ(events.count("disconnected"), attempts);
  EXPECT_EQ(logLines("Reply timeout"), 1) << "one line for the change, none per attempt";
  EXPECT_LE(logLines("socket disconnected"), 2);

  QTest::qWait(300);
  EXPECT_EQ(events.count("connectionStarted"), attempts) << "disconnect stops the series";
}

// An address that cannot work is reported from within connect, without a connectionStarted and
// with false for the reconnect flag, since trying again would not help.
TEST(MonitorClient, AnAddressTheLibraryRefusesFailsWithoutRetry)
{
  ZMQCommunicationManager client;
  ClientEvents events(client);
  client.connect("no such host", 5555);
  EXPECT_EQ(events.connection, QStringList{"connectionFailed(Invalid argument, false)"});
  EXPECT_FALSE(client.isConnected());
}

// The client must not depend on a free thread in the global pool, or connecting would hang here.
TEST(MonitorClient, ConnectsWhileTheSharedThreadPoolIsBusy)
{
  // A one-CPU machine: the shared pool has a single thread, and something else holds it.
  QThreadPool& shared = *QThreadPool::globalInstance();
  // The pool belongs to the whole process, so the old limit is kept and restored for the tests
  // that run later.
  const int threads = shared.maxThreadCount();
  shared.setMaxThreadCount(1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  shared.start([released] { released.wait(); });

  FakeExecutor fake;
  ZMQCommunicationManager client;
  ClientEvents events(client);
  client.connect("127.0.0.1", fake.port());
  // EXPECT instead of ASSERT, so that a failure still reaches the lines that free the pool and
  // restore its limit.
  EXPECT_TRUE(WaitUntil([&] { return client.isConnected(); })) << joined(events.connection);
  client.disconnect();

  // The blocked task has to be released before waitForDone, which would otherwise wait for it
  // without end.
  release.set_value();
  shared.waitForDone();
  shared.setMaxThreadCount(threads);
}

// Destroys the client while it fetches the tree, while it polls and while a retry is due.
TEST(MonitorClient, DestroyedInAnyStateLeavesNothingRunning)
{
  enum class When
  {
    Connecting,
    Connected,
    ReconnectPending,
  };
  for (When when : {When::Connecting, When::Connected, When::ReconnectPending})
  {
    SCOPED_TRACE(static_cast<int>(when));
    FakeExecutor fake;
    auto client = std::make_unique<ZMQCommunicationManager>();
    client->setTimeout(200);
    ClientEvents events(*client);
    if (when == When::Connecting)
    {
      // The longer time-out keeps the delayed fetch open, so the client is destroyed in the middle
      // of it.
      client->setTimeout(5000);
      fake.setHandler('T', Altered(fake, [](FakeExecutor::Reply& reply) { reply.delay = 1000ms; }));
    }
    if (when == When::ReconnectPending)
    {
      fake.setHandler('S', [](const FakeExecutor::Request&) { return FakeExecutor::Reply{{"error"}}; });
    }
    client->connect("127.0.0.1", fake.port());
    switch (when)
    {
      case When::Connecting: ASSERT_TRUE(fake.waitForCount('T', 1)); break;
      case When::Connected: ASSERT_TRUE(WaitUntil([&] { return events.statuses.size() >= 1; })); break;
      case When::ReconnectPending: ASSERT_TRUE(WaitUntil([&] { return events.count("disconnected") == 1; })); break;
    }
    client.reset();
    // Counted after the destructor has returned, so a later fetch could only come from something
    // it left running.
    const std::size_t fetches = fake.count('T');
    QTest::qWait(300);
    EXPECT_EQ(fake.count('T'), fetches) << "a destroyed client must not reconnect";
    // Only this state promises a hook removal as the last request; the other two are not checked
    // for it.
    if (when == When::Connected)
    {
      EXPECT_EQ(fake.requests().back().type(), 'A');
    }
  }
}

// Notices arrive by subscription, apart from the request and reply exchange, so the two can fail
// independently.
TEST_F(MonitorClientTest, BreakpointNoticesArriveUntilOneIsUnreadable)
{
  MessageCapture capture;
  connectClient();
  // A publisher drops messages for subscribers that have not joined yet, so publishing has to wait
  // for this.
  ASSERT_TRUE(fake.waitForSubscribers(1));
  // Same layout as a request header, with type 'N' for a notice.
  const std::string header = "\x02N\x01\x02\x03\x04"s;
  // The first message has another type and the second has one frame too many, so both are passed
  // over without ending the reception. The third is valid, as the leading space in " 17" is
  // accepted.
  fake.publish({"\x02S\x01\x02\x03\x04"s, "5"});
  fake.publish({header, "1", "2"});
  fake.publish({header, " 17"});
  ASSERT_TRUE(WaitUntil([&] { return !events.breakpoints.empty(); }));
  EXPECT_EQ(events.breakpoints, std::vector<std::uint16_t>{17});

  // The text cannot be read as a uid and ends the reception, so the valid 18 after it must not
  // arrive.
  fake.publish({header, "seventeen"});
  fake.publish({header, "18"});
  const std::size_t polls = fake.count('S');
  // Three further polls show that the requests go on, and they leave time for a wrongly accepted
  // 18 to come in.
  ASSERT_TRUE(fake.waitForCount('S', polls + 3));
  QTest::qWait(100);
  EXPECT_EQ(events.breakpoints, std::vector<std::uint16_t>{17}) << "reception ends at an unreadable uid";
  EXPECT_TRUE(client->isConnected()) << "the polling goes on";
  // Ends the worker threads first, so the captured messages are complete when they are counted.
  client->disconnect();
  EXPECT_EQ(logLines("breakPoint wrong format"), 1);
  EXPECT_EQ(logLines("ZMQ subscribe receive failed: breakpoint uid is not a number"), 1);
}

TEST_F(MonitorClientTest, OversizedRepliesAreNotRead)
{
  // The shift gives 64 MiB, or 67108864 bytes, and the payload is one byte longer than that.
  fake.setHandler('S', Altered(fake, [](FakeExecutor::Reply& reply) { reply.frames[1].assign((64 << 20) + 1, '\x01'); }));
  client->connect("127.0.0.1", fake.port());
  ASSERT_TRUE(WaitUntil([&] { return events.count("disconnected") >= 1; })) << joined(events.connection);
  // The client does not see the oversized reply at all, so the failure appears as a time-out and
  // not as a wrong reply.
  EXPECT_EQ(events.connection.filter("connectionFailed").value(0), "connectionFailed(Reply timeout, true)");
  EXPECT_TRUE(events.statuses.empty());
}

}  // namespace
