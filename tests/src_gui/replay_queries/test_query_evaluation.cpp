/*
 * Follows a query from its filter to its results. The filter selects tree nodes, the transitions
 * index supplies what each node did in the log, and the evaluation appends that to the query and
 * tells whether there was anything to find. The fixture stores two small trees whose node names
 * hold dots, brackets and parentheses, so that pattern matching is tried on characters with a
 * meaning in regular expressions. The index is also checked alone, against a plain walk over a log
 * of four million entries. The runner comes last, with the warning it logs for each outcome.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "data_controller_fixture.h"
#include "replay/new_query.h"
#include "replay/node_transitions_index.h"
#include "replay/query_evaluation.h"
#include "replay/query_runner.h"
#include "test_support.h"

using test_support::ControllerTest;
using test_support::LogCapture;
using vantu::QueryInfo;
using vantu::QueryOutcome;

namespace
{
using Status = BT::NodeStatus;
using Uids = std::vector<vantu::UID>;

vantu::LogTransition at(int64_t time, uint16_t uid, Status status)
{
  return {Microseconds{time}, uid, status};
}

// Repeats and order are kept on purpose, so a comparison also shows how the results are grouped by
// node.
std::vector<uint16_t> uidsOf(const vantu::QueryResults& results)
{
  std::vector<uint16_t> uids;
  for (const vantu::QueryTransition& result : results.transitions)
  {
    uids.push_back(result.transition.node_uid);
  }
  return uids;
}

class QueryEvaluationTest : public ControllerTest
{
protected:
  void SetUp() override
  {
    ControllerTest::SetUp();
    // The names come in near pairs: armXmove(1) would match arm.move(1) if the dot were a
    // wildcard, and grip[2 has a bracket that never closes. Main is stored before Approach,
    // although selection returns Approach first.
    storeTrees("/logs/run.btlog", R"xml(<root BRNCR_format="4">
      <BehaviorTree ID="Main">
        <Sequence name="root" _uid="1">
          <Script code="x:=1" name="arm.move(1)" _uid="2"/>
          <AlwaysSuccess name="armXmove(1)" _uid="3"/>
          <SubTree ID="Approach" _uid="4"/>
        </Sequence>
      </BehaviorTree>
      <BehaviorTree ID="Approach">
        <Fallback name="pick" _uid="10"><AlwaysFailure name="grip" _uid="11"/><AlwaysFailure name="grip[2" _uid="12"/>
          <AlwaysFailure name="grip[1]" _uid="13"/></Fallback>
      </BehaviorTree></root>)xml");
  }

  std::vector<vantu::UID> selected(QueryInfo::Type type, const std::string& filter)
  {
    std::vector<vantu::UID> uids;
    for (const auto& node : vantu::SelectQueryNodes(controller, vantu::NewQuery(type, filter)->info))
    {
      uids.push_back(node->uid);
    }
    return uids;
  }
};

TEST_F(QueryEvaluationTest, SelectsByModelNameOrInstancePattern)
{
  // Within a tree the nodes keep their document order, and the comparisons below depend on that
  // order as well as on the uids.
  const Uids all{10, 11, 12, 13, 1, 2, 3, 4};  // trees in name order
  struct Case
  {
    QueryInfo::Type type;
    std::string filter;
    Uids uids;
  } cases[] = {
    {QueryInfo::NodeType, "Sequence", {1}},
    {QueryInfo::NodeType, "sequence", {}},  // a model name is matched exactly
    {QueryInfo::NodeType, "Seq*", {}},
    {QueryInfo::InstanceName, "*", all},
    {QueryInfo::InstanceName, "*/*", all},
    {QueryInfo::InstanceName, "aP*/*", {10, 11, 12, 13}},
    {QueryInfo::InstanceName, "main/*", {1, 2, 3, 4}},
    {QueryInfo::InstanceName, "GRIP", {11}},
    {QueryInfo::InstanceName, "gr?p", {11}},
    // Everything but "*" and "?" stands for itself.
    {QueryInfo::InstanceName, "arm.move(1)", {2}},
    {QueryInfo::InstanceName, "arm.*", {2}},
    {QueryInfo::InstanceName, "arm?move(1)", {2, 3}},
    {QueryInfo::InstanceName, "a+m*", {}},
    {QueryInfo::InstanceName, "grip[1]", {13}},
    {QueryInfo::InstanceName, "grip[12]", {}},
    {QueryInfo::InstanceName, "grip[2", {12}},
    {QueryInfo::InstanceName, "grip[*", {12, 13}},
    {QueryInfo::InstanceName, "grip::11", {}},  // the uid form is format 3's
    {QueryInfo::Type(7), "grip", {}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(selected(c.type, c.filter), c.uids);
  }
}

TEST_F(QueryEvaluationTest, FormatThreeTakesOneNodeByNameAndUid)
{
  // The stored trees stay as they are. This variable alone makes the selection read a double colon
  // as a separator between name and uid.
  vantu::BTFormat = BT::BRNCR_3;
  // With two parts, name and uid must both fit the same node. A uid that is no number, or a third
  // part, selects nothing rather than falling back to a pattern.
  struct Case
  {
    std::string filter;
    Uids uids;
  } cases[] = {
    {"grip::11", {11}},
    {"pick::11", {}},  // another node's name
    {"Grip::11", {}},  // exactly
    {"grip::99", {}},
    {"grip::x", {}},
    {"a::b::c", {}},
    {"gr*", {11, 12, 13}},  // one part: a pattern as in format 4
    {"grip[1]", {13}},
    {"grip[1]::13", {13}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(selected(QueryInfo::InstanceName, c.filter), c.uids);
  }
}

TEST_F(QueryEvaluationTest, GathersRunsAndResultsNodeByNode)
{
  // Node 2 runs twice and succeeds; node 3 fails in between; node 11 ends its log running.
  const NodeTransitionsIndex index({
      at(100, 2, Status::RUNNING),
      at(150, 3, Status::RUNNING),
      at(160, 3, Status::FAILURE),
      at(300, 2, Status::IDLE),
      at(400, 2, Status::RUNNING),
      at(450, 3, Status::SKIPPED),
      at(1000, 2, Status::SUCCESS),
      at(1200, 11, Status::RUNNING),
  });
  // The pattern takes nodes 2 and 3 and leaves out node 11, whose open run is looked at further
  // down.
  auto query = vantu::NewQuery(QueryInfo::InstanceName, "arm*");
  ASSERT_EQ(vantu::EvaluateQuery(*query, controller, index), QueryOutcome::Found);
  // This is a reference into the query, so it also shows what the second evaluation appends.
  const vantu::QueryResults& results = query->results;
  // Results are grouped by node, not by time: node 3 ran at 150 but comes after node 2's success
  // at 1000. IDLE and SKIPPED entries are not listed.
  EXPECT_EQ(uidsOf(results), (std::vector<uint16_t>{2, 2, 2, 3, 3}));
  ASSERT_EQ(results.transitions.size(), 5u);
  // A run lasts until the same node's next entry, whatever that is: 100 to the IDLE at 300 gives
  // 200, and node 3's entries in between do not count.
  EXPECT_EQ(results.transitions[0].duration, Microseconds{200});
  EXPECT_EQ(results.transitions[1].duration, Microseconds{600});
  EXPECT_EQ(results.transitions[2].transition, at(1000, 2, Status::SUCCESS));
  EXPECT_EQ(results.transitions[2].duration, Microseconds{0});
  EXPECT_EQ(results.transitions[3].duration, Microseconds{10});
  // 200 and 600 from node 2 plus 10 from node 3.
  EXPECT_EQ(results.running_duration, Microseconds{810});
  EXPECT_EQ(results.success_count, 1);
  EXPECT_EQ(results.failure_count, 1);

  // A run that the log never ends lasts 0; a second evaluation adds to the first.
  query->info.filter = "grip";
  ASSERT_EQ(vantu::EvaluateQuery(*query, controller, index), QueryOutcome::Found);
  EXPECT_EQ(uidsOf(results), (std::vector<uint16_t>{2, 2, 2, 3, 3, 11}));
  EXPECT_EQ(results.transitions.back().duration, Microseconds{0});
  EXPECT_EQ(results.running_duration, Microseconds{810});

  // Node 2 has four entries in the log, and its IDLE is the one left out. Two evaluations have not
  // altered the index.
  EXPECT_EQ(index.results(2).transitions.size(), 3u);
  EXPECT_TRUE(index.results(4).transitions.empty());
  // Cut down to 16 bits this uid would become 2 and wrongly return that node's results.
  EXPECT_TRUE(index.results(2 + 65536).transitions.empty());  // no log uid has more than 16 bits
}

// A long log's index is built in groups of uids on threads of their own: every node's results
// are still its own walk of the log, wherever the groups are cut.
TEST(NodeTransitionsIndex, ALongLogGivesEachNodeItsOwnResults)
{
  // The count must stay high enough for the log to be treated as a long one, or the cuts between
  // groups go untested.
  constexpr std::size_t kCount = 4'000'000;
  constexpr uint16_t kNodes = 9;
  std::vector<vantu::LogTransition> log;
  log.reserve(kCount);
  // A fixed start value gives the same log on every run, so a failure can be repeated.
  uint32_t random = 7;
  for (std::size_t i = 0; i < kCount; ++i)
  {
    // Unsigned overflow wraps by definition. The lines below use higher bits, because the lowest
    // bits of such a generator repeat after a few steps.
    random = random * 1103515245u + 12345u;
    // Node 1 takes half of the log, so that a cut falls beside a crowded node.
    const auto uid = uint16_t(i % 2 == 0 ? 1 : 2 + (random >> 8) % (kNodes - 1));
    log.push_back(at(int64_t(i), uid, Status((random >> 20) % 5)));
  }
  const NodeTransitionsIndex index(log);
  // Uids 0 and 10 never occur in the log and must come back empty; 1 to 9 do occur.
  for (uint16_t uid = 0; uid <= kNodes + 1; ++uid)
  {
    // The positions are gathered by a full scan for each node, which is slow but shares no code
    // with the index it checks.
    std::vector<std::size_t> own;
    for (std::size_t i = 0; i < log.size(); ++i)
    {
      if (log[i].node_uid == uid)
      {
        own.push_back(i);
      }
    }
    std::vector<vantu::QueryTransition> expected;
    Microseconds running_duration{0};
    int32_t successes = 0;
    for (std::size_t k = 0; k < own.size(); ++k)
    {
      const vantu::LogTransition& transition = log[own[k]];
      const bool running = transition.status == Status::RUNNING;
      if (running || transition.status == Status::SUCCESS || transition.status == Status::FAILURE)
      {
        // Only a run can have a duration, and the last entry of a node has no successor to end it,
        // so it gets 0.
        const bool ended = running && k + 1 < own.size();
        expected.push_back({transition, ended ? log[own[k + 1]].timestamp - transition.timestamp : Microseconds{0}});
        running_duration += expected.back().duration;
        successes += transition.status == Status::SUCCESS ? 1 : 0;
      }
    }
    const vantu::QueryResults results = index.results(uid);
    ASSERT_EQ(results.transitions.size(), expected.size()) << uid;
    // Comparing the ranges as a whole gives one failure message for a node instead of one for each
    // differing transition.
    EXPECT_TRUE(std::ranges::equal(results.transitions, expected)) << uid;
    EXPECT_EQ(results.running_duration, running_duration) << uid;
    EXPECT_EQ(results.success_count, successes) << uid;
  }
}

TEST_F(QueryEvaluationTest, TellsNothingFoundFromNothingExecuted)
{
  // Node 2 has a run, while node 4 was only idle or skipped. These two cases separate Found from
  // Empty.
  const NodeTransitionsIndex index({at(5, 2, Status::RUNNING), at(6, 4, Status::IDLE), at(7, 4, Status::SKIPPED)});
  struct Case
  {
    std::string filter;
    QueryOutcome outcome;
  } cases[] = {
      {"nobody", QueryOutcome::NothingFound},
      {"Approach", QueryOutcome::Empty},  // only IDLE and SKIPPED
      {"Main/*", QueryOutcome::Found},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.filter);
    auto query = vantu::NewQuery(QueryInfo::InstanceName, c.filter);
    EXPECT_EQ(vantu::EvaluateQuery(*query, controller, index), c.outcome);
  }
  // Without a log nothing ever ran.
  auto query = vantu::NewQuery(QueryInfo::InstanceName, "*");
  EXPECT_EQ(vantu::EvaluateQuery(*query, controller, NodeTransitionsIndex{}), QueryOutcome::Empty);
}
TEST_F(QueryEvaluationTest, RunWarnsWhenThereIsNothingToShow)
{
  const NodeTransitionsIndex index({at(5, 2, Status::RUNNING), at(6, 4, Status::IDLE)});
  // An empty warning stands for a run that must leave the log untouched.
  struct Case
  {
    std::string filter;
    bool found;
    QString warning;
  } cases[] = {
      {"nobody", false, R"([headless] "Nothing Found" : "Could not find any node matching the specified filter.")"},
      {"Approach", false,
       R"([headless] "Empty Query" : "Selected nodes were not executed, and the query would be empty.")"},
      {"*", true, ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.filter);
    // The capture lives for one case, so lines from an earlier case cannot satisfy a later one.
    LogCapture log;
    auto query = vantu::NewQuery(QueryInfo::InstanceName, c.filter);
    EXPECT_EQ(RunQuery(*query, controller, index, nullptr), c.found);
    // A fast query writes no timing line.
    EXPECT_EQ(log.lines(), c.warning.isEmpty() ? QStringList{} : QStringList{c.warning});
  }
}
}  // namespace
