// The hooks manager's rules, alone and against a fake executor.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTest>

#include <memory>
#include <string>

#include "fake_executor.h"
#include "monitor/hooks_manager.h"
#include "monitor/zmq_communication_manager.h"

namespace
{
using vantu::Monitor::Hook;
using BT::NodeStatus;
using State = HooksManager::HookState;

bool WaitUntil(const std::function<bool()>& done)
{
  return QTest::qWaitFor(done, 10000);
}

Hook::Ptr makeHook(std::uint16_t uid, Hook::Mode mode, bool once = false,
                   NodeStatus status = NodeStatus::SKIPPED)
{
  auto hook = std::make_shared<Hook>(uid);
  hook->mode = mode;
  hook->remove_when_done = once;
  hook->desired_status = status;
  return hook;
}

class HooksManagerTest : public ::testing::Test
{
protected:
  HooksManagerTest()
  {
    const auto record = [this](const char* name) {
      return [this, name](vantu::UID uid) { events << QString("%1(%2)").arg(name).arg(uid); };
    };
    QObject::connect(&hooks, &HooksManager::hookAdded, &hooks, record("added"));
    QObject::connect(&hooks, &HooksManager::hookRemoved, &hooks, record("removed"));
    QObject::connect(&hooks, &HooksManager::breakpointReached, &hooks, record("reached"));
    QObject::connect(&hooks, &HooksManager::breakpointUnlocked, &hooks, record("unlocked"));
    QObject::connect(&hooks, &HooksManager::requestFailed, &hooks, [this](const QString& error) { errors << error; });
    fake.setTreeXml("<root BRNCR_format=\"4\"/>");
    fake.setStatusFrame(std::string());
    client.setTimeout(250);
  }

  // Connected, the tree accepted, and notices reach the client.
  void connectExecutor()
  {
    client.connect("127.0.0.1", fake.port());
    ASSERT_TRUE(WaitUntil([&] { return client.isConnected(); }));
    ASSERT_TRUE(fake.waitForSubscribers(1));
    hooks.setExecutorReady(true);
  }

  // Waits until the executor has answered every request given so far, and the answers are in.
  void settle()
  {
    hooks.waitForRequests();
    QCoreApplication::sendPostedEvents();
  }

  // The types of the requests other than the tree and the statuses, in order.
  std::vector<char> hookRequests() const
  {
    std::vector<char> sent;
    for (const auto& request : fake.requests())
    {
      if (request.type() != 'T' && request.type() != 'S')
      {
        sent.push_back(request.type());
      }
    }
    return sent;
  }

  std::string lastPayload(char type) const
  {
    std::string payload;
    for (const auto& request : fake.requests())
    {
      if (request.type() == type)
      {
        payload = request.payload();
      }
    }
    return payload;
  }

  FakeExecutor fake;
  ZMQCommunicationManager client;
  HooksManager hooks{&client, nullptr};
  QStringList events;
  QStringList errors;
};

TEST_F(HooksManagerTest, WhileDisconnectedChangesStayLocal)
{
  hooks.addHook(makeHook(5, Hook::BREAKPOINT));
  hooks.addHook(makeHook(3, Hook::REPLACE));
  ASSERT_EQ(hooks.getHooks().size(), 2u);
  EXPECT_EQ(hooks.getHooks().front()->node_uid, 3);

  // A copy for the dialog, and a fresh hook for a node without one, which is not stored.
  hooks.getHook(5, Hook::POST)->mode = Hook::REPLACE;
  EXPECT_EQ(hooks.getHooks().back()->mode, Hook::BREAKPOINT);
  const Hook::Ptr fresh = hooks.getHook(9, Hook::POST);
  EXPECT_EQ(fresh->node_uid, 9);
  EXPECT_EQ(fresh->mode, Hook::UNDEFINED);
  EXPECT_EQ(fresh->position, Hook::PRE);
  EXPECT_TRUE(fresh->enabled);
  EXPECT_EQ(fresh->desired_status, NodeStatus::SKIPPED);
  EXPECT_EQ(hooks.getHooks().size(), 2u);
  EXPECT_EQ(hooks.lockedBreakpoint().error(), "No breakpoint is locked!");

  hooks.removeHook(9);
  hooks.loadHooks({});
  EXPECT_EQ(hooks.getHooks().size(), 2u);
  hooks.loadHooks({makeHook(5, Hook::REPLACE)});
  ASSERT_EQ(hooks.getHooks().size(), 1u);
  EXPECT_EQ(hooks.getHooks().front()->mode, Hook::REPLACE);
  EXPECT_EQ(events, (QStringList{"added(5)", "added(3)", "removed(9)", "removed(3)", "removed(5)", "added(5)"}));

  // The client refuses an answer while disconnected; the user hears of it.
  hooks.addHook(makeHook(8, Hook::BREAKPOINT));
  hooks.onBreakpointReached(8);
  hooks.unlockBreakpoint(8, NodeStatus::SUCCESS);
  ASSERT_TRUE(WaitUntil([&] { return !errors.isEmpty(); }));
  EXPECT_TRUE(errors.first().contains("The server is not connected.")) << errors.first().toStdString();
  EXPECT_TRUE(hooks.getHook(8, Hook::PRE)->isWaiting);
  EXPECT_EQ(fake.requests().size(), 0u);
}

TEST_F(HooksManagerTest, NoticesFollowTheHooksMode)
{
  hooks.addHook(makeHook(1, Hook::REPLACE));
  hooks.addHook(makeHook(2, Hook::REPLACE, true));
  hooks.addHook(makeHook(3, Hook::BREAKPOINT));
  events.clear();
  // An executor may repeat the notice of a stop: the wait starts once.
  for (const vantu::UID uid : {9u, 1u, 2u, 3u, 3u, 3u})
  {
    hooks.onBreakpointReached(uid);
  }
  EXPECT_EQ(events, (QStringList{"removed(2)", "reached(3)"}));
  EXPECT_EQ(hooks.getHooks().size(), 2u);
  ASSERT_TRUE(hooks.lockedBreakpoint());
  EXPECT_EQ((*hooks.lockedBreakpoint())->node_uid, 3);
}

TEST_F(HooksManagerTest, ReplacingAWaitingHook)
{
  struct Case
  {
    const char* name;
    Hook::Ptr replacement;
    QStringList events;
    bool stays;
    bool waiting;
  };
  const Case cases[] = {
    {"breakpoint", makeHook(4, Hook::BREAKPOINT), {"added(4)"}, true, true},
    {"replacement", makeHook(4, Hook::REPLACE), {"added(4)", "unlocked(4)"}, true, false},
    {"one-shot replacement", makeHook(4, Hook::REPLACE, true), {"added(4)", "unlocked(4)", "removed(4)"}, false, false},
  };
  for (const Case& c : cases)
  {
    hooks.addHook(makeHook(4, Hook::BREAKPOINT, true));
    hooks.onBreakpointReached(4);
    events.clear();
    hooks.addHook(c.replacement);
    EXPECT_EQ(events, c.events) << c.name;
    EXPECT_EQ(hooks.getHooks().size(), c.stays ? 1u : 0u) << c.name;
    EXPECT_EQ(hooks.lockedBreakpoint().has_value(), c.waiting) << c.name;
    hooks.removeAllHooks();
  }
}

TEST_F(HooksManagerTest, ALostConnectionReleasesWaitingHooksButKeepsThem)
{
  hooks.addHook(makeHook(4, Hook::BREAKPOINT, true));
  hooks.onBreakpointReached(4);
  events.clear();
  emit client.disconnected();
  EXPECT_EQ(events, (QStringList{"unlocked(4)"}));
  ASSERT_EQ(hooks.getHooks().size(), 1u);
  EXPECT_FALSE(hooks.getHooks().front()->isWaiting);
}

TEST_F(HooksManagerTest, RequestsCarryTheProtocolsJson)
{
  connectExecutor();
  hooks.addHook(makeHook(12, Hook::REPLACE, false, NodeStatus::SUCCESS));
  settle();
  EXPECT_EQ(lastPayload('I'), R"({"desired_status":"SUCCESS","enabled":true,"mode":1,"once":false,"position":0,"uid":12})");
  EXPECT_EQ(hooks.hookState(12), State::Active);

  hooks.addHook(makeHook(12, Hook::BREAKPOINT));
  settle();
  fake.publish(BreakpointNoticeFrames("12"));
  ASSERT_TRUE(WaitUntil([&] { return events.contains("reached(12)"); }));
  // A second click before the answer is in releases nothing more.
  hooks.unlockBreakpoint(12, NodeStatus::FAILURE);
  hooks.unlockBreakpoint(12, NodeStatus::SUCCESS);
  settle();
  EXPECT_EQ(fake.count('U'), 1u);
  EXPECT_EQ(lastPayload('U'), R"({"desired_status":"FAILURE","position":0,"remove_when_done":false,"uid":12})");
  EXPECT_TRUE(events.contains("unlocked(12)"));
  // The stored hook keeps its own status.
  EXPECT_EQ(hooks.getHook(12, Hook::PRE)->desired_status, NodeStatus::SKIPPED);

  hooks.removeHook(12);
  // Removed only once the executor agreed.
  EXPECT_EQ(hooks.getHooks().size(), 1u);
  settle();
  EXPECT_EQ(lastPayload('R'), R"({"position":0,"uid":12})");
  EXPECT_TRUE(hooks.getHooks().empty());
  EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(HooksManagerTest, ARefusedInsertStaysMarkedAndItsNoticeStillCounts)
{
  connectExecutor();
  fake.setHandler('I', [](const FakeExecutor::Request&) { return FakeExecutor::Reply{{"error"}}; });
  hooks.addHook(makeHook(6, Hook::BREAKPOINT));
  settle();
  EXPECT_EQ(hooks.hookState(6), State::NotSet);
  EXPECT_EQ(hooks.hookError(6), "Server doesn't recognize the request");
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors.first(), "The hook on node 6 is not set: Server doesn't recognize the request");
  ASSERT_EQ(hooks.getHooks().size(), 1u);

  // The executor may have taken it all the same: it must never wait with nobody to answer.
  fake.publish(BreakpointNoticeFrames("6"));
  ASSERT_TRUE(WaitUntil([&] { return events.contains("reached(6)"); }));
  EXPECT_EQ(hooks.hookState(6), State::Active);
}

TEST_F(HooksManagerTest, RefusedRemovalsAndAnswersChangeNothingAndAreReported)
{
  connectExecutor();
  hooks.addHook(makeHook(2, Hook::BREAKPOINT));
  hooks.addHook(makeHook(3, Hook::REPLACE));
  settle();
  for (const char type : {'R', 'A', 'U'})
  {
    fake.setHandler(type, [](const FakeExecutor::Request&) { return FakeExecutor::Reply{{"error"}}; });
  }
  fake.publish(BreakpointNoticeFrames("2"));
  ASSERT_TRUE(WaitUntil([&] { return events.contains("reached(2)"); }));
  events.clear();
  hooks.removeHook(3);
  hooks.removeAllHooks();
  hooks.unlockBreakpoint(2, NodeStatus::SUCCESS);
  settle();
  EXPECT_TRUE(events.isEmpty()) << events.join("; ").toStdString();
  EXPECT_EQ(hooks.getHooks().size(), 2u);
  EXPECT_TRUE(hooks.getHook(2, Hook::PRE)->isWaiting);
  EXPECT_EQ(errors, (QStringList{"The hook on node 3 is not removed: Server doesn't recognize the request",
                                 "The hooks are not removed: Server doesn't recognize the request",
                                 "The breakpoint on node 2 is not released: Server doesn't recognize the request"}));
}

ExecutorTree treeNamed(char name)
{
  ExecutorTree tree;
  tree.uuid[0] = static_cast<std::uint8_t>(name);
  tree.xml = QString("<root name=\"%1\"/>").arg(name);
  return tree;
}

// A connection without hooks leaves the executor's own alone.
TEST_F(HooksManagerTest, ResendingNoHooksSendsNothing)
{
  connectExecutor();
  EXPECT_EQ(hooks.switchToTree(treeNamed('A')).withheld, 0);
  settle();
  EXPECT_TRUE(hookRequests().empty());
}

// Each hook belongs to the tree it was set on: it goes to the executor whenever that tree runs,
// and never while another does.
TEST_F(HooksManagerTest, HooksGoOnlyToTheTreeTheyWereSetOn)
{
  const auto sentSince = [this](std::size_t before) {
    std::vector<char> sent;
    for (std::size_t i = before; i < fake.requests().size(); ++i)
    {
      sent.push_back(fake.requests()[i].type());
    }
    return sent;
  };
  for (const std::uint16_t uid : {1, 2, 3})
  {
    hooks.addHook(makeHook(uid, Hook::BREAKPOINT));
  }
  connectExecutor();
  // Set before any tree was known: they belong to the first.
  EXPECT_EQ(hooks.switchToTree(treeNamed('A')).withheld, 0);
  settle();
  EXPECT_EQ(hookRequests(), (std::vector<char>{'A', 'I', 'I', 'I'}));

  std::size_t before = fake.requests().size();
  const HooksManager::TreeChange toB = hooks.switchToTree(treeNamed('B'));
  EXPECT_EQ(toB.withheld, 3);
  EXPECT_EQ(toB.restored, 0);
  EXPECT_EQ(hooks.switchToTree(treeNamed('B')).withheld, 0);
  settle();
  EXPECT_EQ(sentSince(before), std::vector<char>{}) << "nothing goes to another tree";
  EXPECT_EQ(hooks.hookState(1), State::Withheld);

  // On B: a withheld hook never reached this executor, so its removal is not sent there; a hook
  // set here is.
  hooks.removeHook(3);
  hooks.addHook(makeHook(7, Hook::REPLACE));
  settle();
  EXPECT_EQ(sentSince(before), std::vector<char>{'I'});

  // A again: its hooks are sent again, the one set on B is withheld.
  before = fake.requests().size();
  const HooksManager::TreeChange backToA = hooks.switchToTree(treeNamed('A'));
  EXPECT_EQ(backToA.restored, 2);
  EXPECT_EQ(backToA.withheld, 1);
  settle();
  EXPECT_EQ(sentSince(before), (std::vector<char>{'A', 'I', 'I'}));
  EXPECT_EQ(hooks.hookState(1), State::Active);
  EXPECT_EQ(hooks.hookState(2), State::Active);
  EXPECT_EQ(hooks.hookState(7), State::Withheld);

  // Once the trees are gone, hooks set meanwhile belong to whichever tree comes next.
  hooks.removeAllHooks();
  settle();
  hooks.forgetTree();
  hooks.addHook(makeHook(4, Hook::BREAKPOINT));
  EXPECT_EQ(hooks.switchToTree(treeNamed('C')).withheld, 0);
  EXPECT_EQ(hooks.hookState(4), State::Active);
}
}  // namespace
