/*
 * Checks how a log is cut into snapshots, how a snapshot turns into a status map, and how a log
 * reports its times. Most tests build a transition list with At() or Stream(), pass it to
 * CreateLogSnapshots with a shared uid list and a spacing, and compare positions and states. A
 * snapshot belongs at a multiple of the spacing, moved forward past the IDLE transitions that
 * directly follow it. The long random test works this rule out again step by step and replays the
 * statuses beside the result.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "vantu2/core.h"

using BT::NodeStatus;
using vantu::LogSnapshot;
using vantu::LogTransition;

namespace
{
using UidList = std::shared_ptr<std::vector<uint16_t>>;

// The list is held by shared pointer because snapshots are expected to point at this very object,
// which a later test checks by address.
UidList Uids(std::vector<uint16_t> uids)
{
  return std::make_shared<std::vector<uint16_t>>(std::move(uids));
}

LogTransition At(int64_t time, uint16_t uid, NodeStatus status)
{
  return {Microseconds{time}, uid, status};
}

// Makes statuses that have no enumerator, such as 14 and 22, which the idle rule can produce.
NodeStatus Raw(int value)
{
  return static_cast<NodeStatus>(value);
}

// `count` transitions on uid 1, alternating RUNNING and SUCCESS, at times 10 × index, with IDLE
// at the given indices.
std::vector<LogTransition> Stream(size_t count, const std::set<size_t>& idle)
{
  std::vector<LogTransition> transitions;
  for (size_t i = 0; i < count; ++i)
  {
    // Parity follows the index, and an IDLE replaces an entry instead of being inserted, so index
    // i keeps time 10 × i whatever the idle set holds.
    const NodeStatus alternating = i % 2 == 0 ? NodeStatus::RUNNING : NodeStatus::SUCCESS;
    const NodeStatus status = idle.contains(i) ? NodeStatus::IDLE : alternating;
    transitions.push_back(At(static_cast<int64_t>(i) * 10, 1, status));
  }
  return transitions;
}

std::vector<int64_t> Times(const std::vector<LogSnapshot>& snapshots)
{
  std::vector<int64_t> times;
  for (const LogSnapshot& snapshot : snapshots)
  {
    times.push_back(snapshot.timestamp.count());
  }
  return times;
}
}  // namespace

TEST(CreateLogSnapshots, PlacesSnapshotsEverySpacingOutsideIdleRuns)
{
  struct Case
  {
    std::string name;
    size_t count;
    unsigned spacing;
    std::set<size_t> idle;
    std::vector<int64_t> times;
  };
  // With spacing 4 and IDLE at 5 to 8, the snapshot due at 4 moves to 8, time 80. Multiple 8 is
  // thereby used up and the next, 12, lies past the 11 transitions. An IDLE at the multiple itself
  // moves nothing: with spacing 3 and IDLE at 3, transition 4 is not IDLE, so the snapshot stays
  // at time 30.
  const std::vector<Case> cases = {
    {"no idle", 450, 200, {}, {0, 2000, 4000}},
    {"idle run after a multiple", 450, 200, {201, 202, 203, 204, 205}, {0, 2050, 4000}},
    {"run over the next multiple", 11, 4, {5, 6, 7, 8}, {0, 80}},
    {"run right after the first", 5, 200, {1, 2}, {20}},
    {"idle at a multiple", 7, 3, {3}, {0, 30, 60}},
    {"spacing zero counts as one", 4, 0, {2}, {0, 20, 30}},
    {"single transition", 1, 200, {}, {0}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const auto snapshots = vantu::CreateLogSnapshots(Uids({1}), Stream(c.count, c.idle), c.spacing);
    EXPECT_EQ(Times(snapshots), c.times);
  }
  EXPECT_TRUE(vantu::CreateLogSnapshots(Uids({1}), {}, 200).empty());
}

TEST(CreateLogSnapshots, StatesFollowTheIdleRuleAndTheUidList)
{
  // uid 7 is not listed: applied, but never shown. uid 3 is listed twice.
  const UidList uids = Uids({1, 2, 3, 4, 5, 6, 3});
  // Going IDLE adds 10 to the status before it unless that was IDLE: SUCCESS 2 becomes 12, SKIPPED
  // 4 becomes 14, and a second IDLE turns 12 into 22. The snapshot due at 5 runs on to 9, and the
  // one due at 10 runs on to 11.
  const std::vector<LogTransition> transitions = {
    At(100, 1, NodeStatus::RUNNING),            // 0: first snapshot
    At(110, 1, NodeStatus::SUCCESS),
    At(120, 2, NodeStatus::SKIPPED),
    At(130, 3, NodeStatus::FAILURE),
    At(140, 7, NodeStatus::RUNNING),
    At(150, 5, NodeStatus::RUNNING),            // 5: second snapshot, extended below
    At(160, 1, NodeStatus::IDLE),               // SUCCESS -> IDLE_FROM_SUCCESS
    At(170, 2, NodeStatus::IDLE),               // SKIPPED -> 14, a value without a name
    At(180, 4, NodeStatus::IDLE),               // never ran: stays IDLE
    At(190, 3, NodeStatus::IDLE),               // FAILURE -> IDLE_FROM_FAILURE
    At(200, 6, NodeStatus::RUNNING),            // 10: third snapshot
    At(210, 1, NodeStatus::IDLE),               // IDLE_FROM_SUCCESS -> 22, kept as is
  };
  const auto snapshots = vantu::CreateLogSnapshots(uids, transitions, 5);

  ASSERT_EQ(Times(snapshots), (std::vector<int64_t>{100, 190, 210}));
  std::vector<size_t> positions;
  for (const LogSnapshot& snapshot : snapshots)
  {
    positions.push_back(snapshot.transition_index);
  }
  EXPECT_EQ(positions, (std::vector<size_t>{0, 9, 11})) << "the last transition each snapshot holds";
  using S = NodeStatus;
  // States stand in the order of the uid list, one for each position, so uid 3 appears at both
  // places. Listed nodes without a transition so far read as IDLE.
  EXPECT_EQ(snapshots[0].states,
            (std::vector<S>{S::RUNNING, S::IDLE, S::IDLE, S::IDLE, S::IDLE, S::IDLE, S::IDLE}));
  EXPECT_EQ(snapshots[1].states,
            (std::vector<S>{S::IDLE_FROM_SUCCESS, Raw(14), S::IDLE_FROM_FAILURE, S::IDLE, S::RUNNING,
                            S::IDLE, S::IDLE_FROM_FAILURE}));
  EXPECT_EQ(snapshots[2].states,
            (std::vector<S>{Raw(22), Raw(14), S::IDLE_FROM_FAILURE, S::IDLE, S::RUNNING, S::RUNNING,
                            S::IDLE_FROM_FAILURE}));
  for (const LogSnapshot& snapshot : snapshots)
  {
    EXPECT_EQ(snapshot.node_uids.get(), uids.get()) << "the uid list is shared, not copied";
  }
}

TEST(CreateLogSnapshots, ALongLogSharedOutOverThreadsMatchesAReplayFromTheStart)
{
  // Enough snapshots for several threads, with runs of IDLE across the places the work is split.
  const UidList uids = Uids({4, 9, 2, 7, 9});
  // A fixed seed gives the same log on each run with a given standard library, so a failure can be
  // repeated.
  std::mt19937 random(3);
  std::uniform_int_distribution<int> node(0, 4);
  std::uniform_int_distribution<int> status(0, 4);
  std::vector<LogTransition> transitions;
  for (int64_t i = 0; i < 20'000; ++i)
  {
    // Uid 11 is not listed.
    const uint16_t uid = i % 7 == 0 ? 11 : (*uids)[static_cast<size_t>(node(random))];
    // Both 0 and 4 end up as IDLE, which makes it twice as likely as each other status and gives
    // frequent runs.
    transitions.push_back(At(i, uid, static_cast<NodeStatus>(status(random) % 4)));
  }
  constexpr size_t kSpacing = 3;
  const auto snapshots = vantu::CreateLogSnapshots(uids, transitions, kSpacing);

  // Keyed by uid and kept across snapshots. It also takes in the unlisted uid 11, which is
  // replayed but never compared.
  std::map<uint16_t, NodeStatus> replayed;
  size_t next = 0;
  // Number of transitions already replayed. It never goes back, so each transition is applied once
  // over the whole loop.
  size_t applied = 0;
  for (const LogSnapshot& snapshot : snapshots)
  {
    // Where the next snapshot belongs: the next multiple of the spacing, past its IDLE run.
    size_t end = next;
    while (end + 1 < transitions.size() && transitions[end + 1].status == NodeStatus::IDLE)
    {
      ++end;
    }
    ASSERT_EQ(snapshot.transition_index, end);
    for (; applied <= end; ++applied)
    {
      // try_emplace leaves a known status alone and starts a new uid at IDLE, so the rule has a
      // previous status to work from.
      NodeStatus& entry = replayed.try_emplace(transitions[applied].node_uid, NodeStatus::IDLE).first->second;
      entry = vantu::StatusAfterTransition(entry, transitions[applied].status);
    }
    std::vector<NodeStatus> expected;
    for (const uint16_t uid : *uids)
    {
      expected.push_back(replayed.try_emplace(uid, NodeStatus::IDLE).first->second);
    }
    ASSERT_EQ(snapshot.states, expected) << "snapshot after transition " << end;
    ASSERT_EQ(snapshot.timestamp, transitions[end].timestamp);
    // Integer division finds the multiple at or below end: with spacing 3, an end of 5 gives 6 and
    // an end of 6 gives 9.
    next = (end / kSpacing + 1) * kSpacing;
  }
  // The loop sees only snapshots that exist, so a list that stops early would pass it. This check
  // catches that.
  EXPECT_GE(next, transitions.size()) << "no snapshot missing at the end";
}

// A null list still yields the snapshots with their times, and toNodeMap has to accept the null
// pointer.
TEST(CreateLogSnapshots, WithoutUidListSnapshotsHoldNoStates)
{
  const auto snapshots = vantu::CreateLogSnapshots(nullptr, Stream(3, {}), 1);
  ASSERT_EQ(snapshots.size(), 3u);
  EXPECT_EQ(snapshots[2].node_uids, nullptr);
  EXPECT_TRUE(snapshots[2].states.empty());
  EXPECT_TRUE(snapshots[2].toNodeMap().empty());
}

TEST(LogSnapshot, ToNodeMapReadsOnlyCompletePairs)
{
  using S = NodeStatus;
  struct Case
  {
    std::string name;
    UidList uids;
    std::vector<S> states;
    BT::NodeStatusMap expected;
  };
  // Uids and states are paired by position up to the shorter of the two. With uid 5 listed twice,
  // SUCCESS at position 0 stays and FAILURE is dropped.
  const std::vector<Case> cases = {
    {"equal lengths", Uids({1, 2}), {S::RUNNING, S::FAILURE}, {{1, S::RUNNING}, {2, S::FAILURE}}},
    {"fewer states", Uids({1, 2, 3}), {S::RUNNING}, {{1, S::RUNNING}}},
    {"more states", Uids({1}), {S::SUCCESS, S::FAILURE, S::RUNNING}, {{1, S::SUCCESS}}},
    {"first entry of a uid wins", Uids({5, 5}), {S::SUCCESS, S::FAILURE}, {{5, S::SUCCESS}}},
    {"no uid list", nullptr, {S::RUNNING}, {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const LogSnapshot snapshot{Microseconds{0}, c.uids, c.states};
    EXPECT_EQ(snapshot.toNodeMap(), c.expected);
  }
}

TEST(LogInfo, TimesOfEmptyAndFilledLogs)
{
  vantu::LogInfo info;
  EXPECT_EQ(info.firstTime(), Microseconds{0});
  EXPECT_EQ(info.totalDuration(), Microseconds{0});

  // The first time is that of the first transition and may be negative. The duration is last minus
  // first, so one entry gives 0 and -500 to 1500 gives 2000.
  info.transitions = {At(-500, 1, NodeStatus::RUNNING)};
  EXPECT_EQ(info.firstTime(), Microseconds{-500});
  EXPECT_EQ(info.totalDuration(), Microseconds{0});

  info.transitions.push_back(At(1500, 1, NodeStatus::SUCCESS));
  EXPECT_EQ(info.firstTime(), Microseconds{-500});
  EXPECT_EQ(info.totalDuration(), Microseconds{2000});
}
