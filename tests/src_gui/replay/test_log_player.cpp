/*
 * Moves a LogPlayer through made-up logs by seeking, playing, stepping and changing the time
 * window, and checks where it lands. After a move the node states are compared with a plain
 * reference that applies the transitions one by one from the start, so a shortcut through a
 * snapshot must give the same result. Moves beyond the window's end take the player back to the
 * window's start and emit `stopped`. Times are in microseconds, but the window's end is judged in
 * whole milliseconds counted from the first transition.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <vantu2/log_snapshots.h>

#include "replay/log_player.h"

namespace
{
using BT::NodeStatus;
using vantu::LogTransition;

LogTransition At(std::int64_t time, uint16_t uid, NodeStatus status)
{
  return {Microseconds{time}, uid, status};
}

// A log as the replay hands it over: its uids, its transitions and snapshots every `spacing`.
std::shared_ptr<vantu::LogInfo> Log(std::vector<LogTransition> transitions, unsigned spacing = 200)
{
  auto info = std::make_shared<vantu::LogInfo>();
  // The set drops repeated uids and sorts them, so the list is ascending whatever the order of the
  // transitions.
  std::set<uint16_t> uids;
  for (const LogTransition& t : transitions)
  {
    uids.insert(t.node_uid);
  }
  info->node_uids = std::make_shared<std::vector<uint16_t>>(uids.begin(), uids.end());
  info->transitions = std::move(transitions);
  // Snapshots are computed from the uids and transitions, so both must already be in place.
  info->snapshots = vantu::CreateLogSnapshots(info->node_uids, info->transitions, spacing);
  return info;
}

// `count` transitions 10 µs apart over uids 1 to 5, cycling RUNNING, SUCCESS, IDLE per uid.
std::vector<LogTransition> Cycling(std::size_t count, std::int64_t first = 1'000'000)
{
  static const NodeStatus cycle[] = {NodeStatus::RUNNING, NodeStatus::SUCCESS, NodeStatus::IDLE};
  std::vector<LogTransition> transitions;
  for (std::size_t i = 0; i < count; ++i)
  {
    // The uid changes at each transition, the status after each round of five. Transition 7, for
    // example, is uid 3 with SUCCESS, and the pattern starts over at transition 15.
    const auto uid = uint16_t(1 + i % 5);
    transitions.push_back(At(first + std::int64_t(i) * 10, uid, cycle[(i / 5) % 3]));
  }
  return transitions;
}

// The states after transitions 0 to `last`, applied one by one from every node idle.
BT::NodeStatusMap StatesAfter(const vantu::LogInfo& info, std::size_t last)
{
  // Each uid of the log gets an entry, even one without a transition so far, because the
  // comparison is between whole maps. `last` is inclusive and must be a valid index.
  BT::NodeStatusMap states;
  for (const uint16_t uid : *info.node_uids)
  {
    states[uid] = NodeStatus::IDLE;
  }
  for (std::size_t i = 0; i <= last; ++i)
  {
    NodeStatus& status = states[info.transitions[i].node_uid];
    // The new state depends on the previous one: IDLE after RUNNING becomes IDLE_FROM_RUNNING,
    // IDLE after IDLE stays IDLE. The latest transition alone is therefore not enough to tell a
    // node's state.
    status = vantu::StatusAfterTransition(status, info.transitions[i].status);
  }
  return states;
}

// A loaded player with spies on its signals. The member order matters: the spies take the player's
// address and so come after it, and they already listen when the constructor body loads the log.
struct Player
{
  explicit Player(std::shared_ptr<vantu::LogInfo> log)
    : info(std::move(log))
  {
    player.setLogInfo(info, NodeTransitionsIndex(info->transitions));
    // Loading emits a snapshot of its own; dropping it lets the tests count from their first move.
    ready.clear();
  }

  // The player stands just after transition `index`, with the states that gives.
  void expectAt(int index) const
  {
    // The index is cast to an unsigned type below, so a player without a log, which stands at -1,
    // cannot be checked with this.
    EXPECT_EQ(player.transitionIndex(), index);
    EXPECT_EQ(player.currentStates(), StatesAfter(*info, std::size_t(index)));
  }

  std::shared_ptr<vantu::LogInfo> info;
  LogPlayer player;
  QSignalSpy ready{&player, &LogPlayer::snapshotIsReady};
  QSignalSpy stopped{&player, &LogPlayer::stopped};
};
}  // namespace

TEST(LogPlayer, EmptyPlayerDoesNothing)
{
  LogPlayer player;
  QSignalSpy ready(&player, &LogPlayer::snapshotIsReady);
  player.seek(Microseconds{5});
  player.moveForward(Microseconds{5});
  player.nextTransition(false);
  player.previousTransition(false);
  player.reset();
  player.setTimeRange(Microseconds{0}, Microseconds{10});
  EXPECT_EQ(ready.count(), 0);
  EXPECT_EQ(player.transitionIndex(), -1);
  EXPECT_TRUE(player.currentStates().empty());
  EXPECT_TRUE(player.results(1).transitions.empty());

  player.setLogInfo(std::make_shared<vantu::LogInfo>(), {});
  EXPECT_EQ(player.transitionIndex(), -1) << "a log without transitions is not taken";
}

TEST(LogPlayer, StartsAtTheFirstTransitionAlsoAtTimeZero)
{
  // Zero is a valid first timestamp and must not be taken for "no time yet".
  for (const std::int64_t first : {std::int64_t{0}, std::int64_t{1'000'000}})
  {
    SCOPED_TRACE(first);
    LogPlayer player;
    QSignalSpy ready(&player, &LogPlayer::snapshotIsReady);
    const auto info = Log(Cycling(20, first));
    player.setLogInfo(info, NodeTransitionsIndex(info->transitions));
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(player.transitionIndex(), 0);
    EXPECT_EQ(player.currentStates(), StatesAfter(*info, 0));
    // The first transition is already applied after loading; the player does not wait just before
    // it.
    EXPECT_EQ(player.currentStates().at(1), NodeStatus::RUNNING);
    EXPECT_EQ(player.currentTimestamp(), Microseconds{first});
    EXPECT_EQ(player.firstTimestamp(), Microseconds{first});
    // Twenty transitions have 19 gaps of 10 µs.
    EXPECT_EQ(player.duration(), Microseconds{190});
  }
}

TEST(LogPlayer, SeekAppliesEveryTransitionUpToTheTime)
{
  Player p(Log(Cycling(1000), 200));
  struct Case
  {
    std::int64_t time;
    int index;
  };
  // Times 1'000'000 + 10 i; the log ends at 1'009'990.
  const Case cases[] = {
    {1'005'000, 500},
    {1'005'004, 500},  // between two transitions
    {1'002'005, 200},  // just after a snapshot
    {1'001'995, 199},  // just before one
    {999'000, 0},      // before the log: its first transition
    {1'000'015, 1},
    {1'009'990, 999},
    {1'009'999, 999},  // in the window's last millisecond
  };
  // One player goes through the cases in turn, so the seeks run backwards as well as forwards,
  // from wherever the last one ended.
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.time);
    p.player.seek(Microseconds{c.time});
    p.expectAt(c.index);
  }
  EXPECT_EQ(p.player.currentTimestamp(), Microseconds{1'009'990}) << "clamped to the last transition";
  EXPECT_EQ(p.stopped.count(), 0);

  // The count is compared before and after because the seeks above have emitted already.
  const qsizetype before = p.ready.count();
  p.player.seek(p.player.currentTimestamp());
  EXPECT_EQ(p.ready.count(), before) << "seeking to the current time emits nothing";
}

TEST(LogPlayer, SeekBeforeTheLogRestoresItsStart)
{
  Player p(Log(Cycling(50)));
  p.player.seek(Microseconds{1'000'300});
  p.player.seek(Microseconds{10});
  p.expectAt(0);
  EXPECT_EQ(p.player.currentTimestamp(), Microseconds{1'000'000});
}

TEST(LogPlayer, PastTheWindowEndResetsAndStops)
{
  // The window's end is 1'009'990, in millisecond 9 of the log.
  struct Case
  {
    const char* name;
    bool seek;
    std::int64_t time;
    bool stops;
  };
  // 1'009'999 lies 9'999 µs into the log, millisecond 9 like the window's end, and is still
  // inside. 1'010'000 is in millisecond 10 and so past it. Seeking and playing share this limit.
  const Case cases[] = {
    {"seek in the last millisecond", true, 1'009'999, false},
    {"seek one millisecond later", true, 1'010'000, true},
    {"play in the last millisecond", false, 1'009'999, false},
    {"play one millisecond later", false, 1'010'000, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Player p(Log(Cycling(1000)));
    // Starting from transition 400 makes both outcomes, 0 and 999, a visible move.
    p.player.seek(Microseconds{1'004'000});
    c.seek ? p.player.seek(Microseconds{c.time}) : p.player.moveForward(Microseconds{c.time});
    EXPECT_EQ(p.stopped.count(), c.stops ? 1 : 0);
    p.expectAt(c.stops ? 0 : 999);
    if (c.stops)
    {
      EXPECT_EQ(p.player.currentTimestamp(), Microseconds{1'000'000});
    }
  }
}

TEST(LogPlayer, MoveForwardPlaysFromThePosition)
{
  Player p(Log(Cycling(600)));
  p.player.moveForward(Microseconds{1'002'500});
  // 2'500 µs at 10 µs a transition gives 250. The next time, 3'003 µs, falls between 300 and 301
  // and gives 300.
  p.expectAt(250);
  EXPECT_EQ(p.player.currentTimestamp(), Microseconds{1'002'500});
  p.player.moveForward(Microseconds{1'003'003});
  p.expectAt(300);
  EXPECT_EQ(p.ready.count(), 2);

  // Playing to an earlier time undoes no transitions: row and states stay at 300 while the clock
  // goes back. Going back in the log takes a seek or a step.
  p.player.moveForward(Microseconds{1'001'000});
  p.expectAt(300);
  EXPECT_EQ(p.player.currentTimestamp(), Microseconds{1'001'000}) << "going back only moves the time";
}

TEST(LogPlayer, StepsForwardAndBack)
{
  Player p(Log(Cycling(12)));
  p.player.previousTransition(false);
  EXPECT_EQ(p.ready.count(), 0) << "at the window's first transition";

  for (int i = 1; i <= 11; ++i)
  {
    p.player.nextTransition(false);
    p.expectAt(i);
    EXPECT_EQ(p.player.currentTimestamp(), p.info->transitions[std::size_t(i)].timestamp);
  }
  p.player.previousTransition(false);
  p.expectAt(10);
  // From 10 the first step reaches 11, the last transition; the second finds nothing more, stops
  // and returns to the start.
  p.player.nextTransition(false);
  p.player.nextTransition(false);
  EXPECT_EQ(p.stopped.count(), 1) << "past the last transition";
  p.expectAt(0);
}

TEST(LogPlayer, SkippingIdleAppliesTheIdleRun)
{
  // uid 1 runs, three nodes go idle, uid 2 runs.
  Player p(Log({At(0, 1, NodeStatus::RUNNING), At(5, 3, NodeStatus::RUNNING), At(10, 1, NodeStatus::IDLE),
                At(20, 3, NodeStatus::IDLE), At(30, 4, NodeStatus::IDLE), At(40, 2, NodeStatus::RUNNING),
                At(50, 2, NodeStatus::IDLE)}));
  // The first step goes to transition 1, which is not idle. The second applies 2, 3 and 4 on the
  // way and lands on 5, at time 40. Going back passes the same three again, to 1 and then 0.
  p.player.nextTransition(true);
  p.expectAt(1);
  p.player.nextTransition(true);
  p.expectAt(5);
  EXPECT_EQ(p.player.currentTimestamp(), Microseconds{40});
  EXPECT_EQ(p.player.currentStates().at(1), NodeStatus::IDLE_FROM_RUNNING);
  EXPECT_EQ(p.player.currentStates().at(4), NodeStatus::IDLE) << "idle from idle";

  p.player.previousTransition(true);
  p.expectAt(1);
  p.player.previousTransition(true);
  p.expectAt(0);

  // Only transition 6, an IDLE, follows. With idle rows skipped there is nowhere to land, so the
  // step counts as running past the end.
  p.player.seek(Microseconds{40});
  p.player.nextTransition(true);
  EXPECT_EQ(p.stopped.count(), 1) << "only an idle transition was left";
}

TEST(LogPlayer, SteppingBackIntoTheFirstIdleRun)
{
  // The first snapshot takes in the IDLE run after transition 0.
  Player p(Log({At(0, 1, NodeStatus::RUNNING), At(1, 1, NodeStatus::IDLE), At(2, 2, NodeStatus::IDLE),
                At(3, 2, NodeStatus::RUNNING)}));
  // The states after 2 and after 1 must match the reference even though the nearest snapshot
  // already includes later IDLE transitions.
  p.player.seek(Microseconds{3});
  p.player.previousTransition(false);
  p.expectAt(2);
  p.player.previousTransition(false);
  p.expectAt(1);
}

// A seek after stepping must not leave the stepped-to row as the current one.
TEST(LogPlayer, SeekToTheStartAfterStepping)
{
  Player p(Log(Cycling(400)));
  // 250 steps carry the player past the snapshot at transition 200, so the seek back cannot simply
  // stay within one stretch. The next step has to give 1, not 251.
  for (int i = 0; i < 250; ++i)
  {
    p.player.nextTransition(false);
  }
  p.expectAt(250);
  p.player.seek(p.player.firstTimestamp());
  p.expectAt(0);
  p.player.nextTransition(false);
  p.expectAt(1);
}

TEST(LogPlayer, TransitionsSharingASnapshotsMicrosecond)
{
  std::vector<LogTransition> transitions = Cycling(400);
  // Transitions 200 and 201 now both happen at 1'002'000, and the snapshot falls on the first of
  // them.
  transitions[201].timestamp = transitions[200].timestamp;
  Player p(Log(transitions));
  ASSERT_EQ(p.info->snapshots[1].transition_index, 200u);

  // A seek takes in everything up to the given time, so it ends on 201, the later of the pair; the
  // snapshot at 200 alone would miss it.
  p.player.seek(transitions[200].timestamp);
  p.expectAt(201);
  p.player.seek(transitions[300].timestamp);
  p.player.seek(transitions[200].timestamp + Microseconds{1});
  p.expectAt(201);

  // Steps go by transition and not by time, so they stop at both members of the pair.
  p.player.previousTransition(false);
  p.expectAt(200);
  p.player.previousTransition(false);
  p.expectAt(199);
  p.player.nextTransition(false);
  p.player.nextTransition(false);
  p.expectAt(201);
  p.player.moveForward(transitions[202].timestamp);
  p.expectAt(202);
}

TEST(LogPlayer, ResetNeverMarksAnUnappliedTransition)
{
  Player p(Log(Cycling(100)));
  // The window starts between transitions 20 and 21.
  p.player.setTimeRange(Microseconds{1'000'205}, Microseconds{400});
  p.expectAt(20);
  p.player.nextTransition(false);
  p.expectAt(21);
  p.player.reset();
  p.expectAt(20);
  p.player.previousTransition(false);
  p.expectAt(20);
}

TEST(LogPlayer, TimeRangeMovesThePlayerIntoTheWindow)
{
  Player p(Log(Cycling(1000)));
  p.player.seek(Microseconds{1'005'000});

  // The player stood at 5'000 µs, before the new window, and is moved to its start, 6'000 µs or
  // transition 600, without a stop.
  p.player.setTimeRange(Microseconds{1'006'000}, Microseconds{2'000});
  EXPECT_EQ(p.stopped.count(), 0);
  p.expectAt(600);
  EXPECT_EQ(p.player.currentTimestamp(), Microseconds{1'006'000});

  p.player.setTimeRange(Microseconds{1'001'000}, Microseconds{3'000});
  EXPECT_EQ(p.stopped.count(), 1) << "the current time lies after the window";
  p.expectAt(100);

  const qsizetype before = p.ready.count();
  // The window now covers 500 to 3'500 µs into the log and the player is at 1'000.
  p.player.setTimeRange(Microseconds{1'000'500}, Microseconds{3'000});
  EXPECT_EQ(p.ready.count(), before) << "inside the window nothing moves";

  // The window's end is in millisecond 3 of the log: 1'003'990 is still in it.
  p.player.seek(Microseconds{1'003'995});
  p.expectAt(399);
  // Transition 400 is in millisecond 4 and the window ends in millisecond 3, so this step stops
  // for the second time and returns to the window's start at 500 µs, transition 50.
  p.player.nextTransition(false);
  EXPECT_EQ(p.stopped.count(), 2);
  p.expectAt(50);
}

TEST(LogPlayer, ResultsOfOneNodeOverTheWholeLog)
{
  Player p(Log({At(0, 1, NodeStatus::RUNNING), At(10, 2, NodeStatus::RUNNING), At(25, 1, NodeStatus::SUCCESS),
                At(30, 1, NodeStatus::IDLE), At(40, 1, NodeStatus::RUNNING), At(45, 2, NodeStatus::FAILURE),
                At(60, 1, NodeStatus::FAILURE), At(70, 1, NodeStatus::RUNNING), At(80, 3, NodeStatus::SKIPPED)}));
  // The window leaves out the first run, yet the results below include it.
  p.player.setTimeRange(Microseconds{40}, Microseconds{1000});

  const vantu::QueryResults one = p.player.results(1);
  std::vector<std::pair<std::int64_t, std::int64_t>> runs;
  for (const vantu::QueryTransition& t : one.transitions)
  {
    runs.emplace_back(t.transition.timestamp.count(), t.duration.count());
  }
  // The first number is the start, the second the time until the node's next transition if it was
  // running: 0 to 25, then 40 to 60. SUCCESS and FAILURE rows last 0, IDLE rows are left out, and
  // the run begun at 70 has no end in the log and also gets 0. The total is 25 + 20 = 45.
  EXPECT_EQ(runs, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 25}, {25, 0}, {40, 20}, {60, 0}, {70, 0}}));
  EXPECT_EQ(one.running_duration, Microseconds{45});
  EXPECT_EQ(one.success_count, 1);
  EXPECT_EQ(one.failure_count, 1);

  // Node 2 runs from 10 to its FAILURE at 45.
  EXPECT_EQ(p.player.results(2).running_duration, Microseconds{35});
  EXPECT_TRUE(p.player.results(3).transitions.empty()) << "a node that never ran";
}

TEST(LogPlayer, IsGreaterThanComparesWholeMillisecondsFromTheFirstTransition)
{
  Player p(Log({At(1'000'500, 1, NodeStatus::RUNNING), At(1'010'000, 1, NodeStatus::SUCCESS)}));
  // Counted from 1'000'500, the first time is 999 µs on, millisecond 0, and so not greater; one
  // microsecond more makes millisecond 1.
  EXPECT_FALSE(p.player.isGreaterThan(Microseconds{1'001'499}, Microseconds{1'000'500}));
  EXPECT_TRUE(p.player.isGreaterThan(Microseconds{1'001'500}, Microseconds{1'000'500}));
  EXPECT_FALSE(p.player.isGreaterThan(Microseconds{1'000'000}, Microseconds{1'000'500})) << "truncated toward zero";
}
