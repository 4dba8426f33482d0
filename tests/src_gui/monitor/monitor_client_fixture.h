#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

#include "fake_executor.h"
#include "monitor/zmq_communication_manager.h"

// Everything a client emits, in order. Connection signals are kept as short texts, such as
// "connectionFailed(Reply timeout, true)".
class ClientEvents
{
public:
  explicit ClientEvents(ZMQCommunicationManager& client)
  {
    using Client = ZMQCommunicationManager;
    QObject::connect(&client, &Client::connectionStarted, &_receiver, [this] { connection << "connectionStarted"; });
    QObject::connect(&client, &Client::connected, &_receiver, [this] { connection << "connected"; });
    QObject::connect(&client, &Client::disconnected, &_receiver, [this] { connection << "disconnected"; });
    QObject::connect(&client, &Client::connectionFailed, &_receiver, [this](const QString& error, bool reconnect) {
      connection << QString("connectionFailed(%1, %2)").arg(error, reconnect ? "true" : "false");
    });
    QObject::connect(&client, &Client::statusReady, &_receiver, [this](const BT::NodeStatusMap& map) { statuses.push_back(map); });
    QObject::connect(&client, &Client::blackboardReady, &_receiver,
                     [this](const vantu::Monitor::Blackboard& value) { blackboards.push_back(value); });
    QObject::connect(&client, &Client::transitionRecorded, &_receiver,
                     [this](const vantu::LogTransition& transition) { transitions.push_back(transition); });
    QObject::connect(&client, &Client::breakpointReached, &_receiver, [this](std::uint16_t uid) { breakpoints.push_back(uid); });
    QObject::connect(&client, &Client::recordingResumed, &_receiver, [this](qint64 from, qint64 to) {
      connection << QString("recordingResumed(%1, %2)").arg(from).arg(to);
    });
    QObject::connect(&client, &Client::recordingEnded, &_receiver,
                     [this](const QString& reason) { connection << QString("recordingEnded(%1)").arg(reason); });
  }

  qsizetype count(const QString& event) const { return connection.count(event); }

  QStringList connection;
  std::vector<BT::NodeStatusMap> statuses;
  std::vector<vantu::Monitor::Blackboard> blackboards;
  std::vector<vantu::LogTransition> transitions;
  std::vector<std::uint16_t> breakpoints;

private:
  QObject _receiver;
};

// Runs the event loop until `done` holds; generous, so that a loaded machine does not fail.
inline bool WaitUntil(const std::function<bool()>& done, int timeout_ms = 10000)
{
  return QTest::qWaitFor(done, timeout_ms);
}

// A reply built like the executor's and then changed by `change`.
inline FakeExecutor::Handler Altered(FakeExecutor& fake, std::function<void(FakeExecutor::Reply&)> change)
{
  return [&fake, change](const FakeExecutor::Request& request) {
    FakeExecutor::Reply reply = fake.defaultReply(request);
    change(reply);
    return reply;
  };
}

// A client and a fake executor on loopback, with a short reply time-out.
class MonitorClientTest : public ::testing::Test
{
protected:
  static constexpr int kTimeoutMs = 250;

  MonitorClientTest()
  {
    fake.setTreeXml("<root BRNCR_format=\"4\"/>");
    fake.setStatusFrame(StatusFrame({{1, 1}, {2, 2}}));
    client->setTimeout(kTimeoutMs);
  }

  // Connects and waits for `connected`; the first poll may not have gone out yet.
  void connectClient()
  {
    client->connect("127.0.0.1", fake.port());
    ASSERT_TRUE(WaitUntil([&] { return events.count("connected") >= 1; })) << events.connection.join("; ").toStdString();
  }

  FakeExecutor fake;
  std::unique_ptr<ZMQCommunicationManager> client = std::make_unique<ZMQCommunicationManager>();
  ClientEvents events{*client};
};
