/*
 * Checks the query side of the log library: how query ids are handed out, how result lists are
 * joined, how one transition is packed, and how the types are known to Qt. Results() builds small
 * inputs and Uids() reduces a result to its node uids, so that order can be compared as a plain
 * vector. The QueryTransitions tests work one level lower, appending slices of a shared block and
 * reading them back by iterator, index and run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include <QMetaType>
#include <QVariant>

#include "vantu2/core.h"

using BT::NodeStatus;
using vantu::QueryInfo;
using vantu::QueryResults;

namespace
{
// Each uid gives one RUNNING entry at uid * 100 µs that lasts uid µs, so uid 3 starts at 300 and
// lasts 3. The totals are passed in separately and need not match the entries.
QueryResults Results(std::vector<uint16_t> uids, int64_t running, int32_t successes, int32_t failures)
{
  std::vector<vantu::QueryTransition> entries;
  for (const uint16_t uid : uids)
  {
    entries.push_back({{Microseconds{uid * 100}, uid, NodeStatus::RUNNING}, Microseconds{uid}});
  }
  QueryResults results;
  results.transitions = std::move(entries);
  results.running_duration = Microseconds{running};
  results.success_count = successes;
  results.failure_count = failures;
  return results;
}

std::vector<uint16_t> Uids(const QueryResults& results)
{
  std::vector<uint16_t> uids;
  for (const auto& entry : results.transitions)
  {
    uids.push_back(entry.transition.node_uid);
  }
  return uids;
}
}  // namespace

TEST(QueryInfo, EachNewQueryTakesTheNextUidAndCopiesKeepTheirs)
{
  const QueryInfo first;
  const QueryInfo second;
  EXPECT_GT(first.uid, 0);
  // Holds as long as no other QueryInfo is built in between. Earlier tests may have used up ids,
  // so the absolute value is left open.
  EXPECT_EQ(second.uid, first.uid + 1);
  EXPECT_EQ(first.type, QueryInfo::NodeType);
  EXPECT_TRUE(first.filter.empty());

  // A copy uses up no id: if first is 5, second and copy are 6 and the info inside the new
  // LogQuery is 7.
  const QueryInfo copy = second;
  EXPECT_EQ(copy.uid, second.uid);
  const vantu::LogQuery query;
  EXPECT_EQ(query.info.uid, second.uid + 1);
}

TEST(QueryInfo, TypeTexts)
{
  const std::vector<std::pair<int32_t, std::string>> cases = {
    {0, "Node Type"}, {1, "Instance Name"}, {2, "Unknown"}, {-1, "Unknown"}};
  for (const auto& [value, text] : cases)
  {
    QueryInfo info;
    info.type = static_cast<QueryInfo::Type>(value);
    EXPECT_EQ(info.typeStr(), text) << value;
  }
}

TEST(QueryResults, AppendKeepsOrderAndAddsTotals)
{
  QueryResults results = Results({1, 2}, 30, 1, 0);
  results.append(Results({3}, 12, 2, 5));
  EXPECT_EQ(Uids(results), (std::vector<uint16_t>{1, 2, 3}));
  EXPECT_EQ(results.running_duration, Microseconds{42});
  EXPECT_EQ(results.success_count, 3);
  EXPECT_EQ(results.failure_count, 5);

  // Source and target are one object here, so append must not be misled by its input growing while
  // it reads.
  results.append(results);
  EXPECT_EQ(Uids(results), (std::vector<uint16_t>{1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(results.running_duration, Microseconds{84});
  EXPECT_EQ(results.success_count, 6);
  EXPECT_EQ(results.failure_count, 10);
}

// Lists share the blocks they take from, and read the same through every access.
TEST(QueryTransitions, SharedPartsReadInOrder)
{
  using vantu::QueryTransition;
  using vantu::QueryTransitions;
  auto block = std::make_shared<QueryTransitions::Block>();
  for (int64_t at = 0; at < 6; ++at)
  {
    // Block entries are built without a uid; the part that refers to them supplies it.
    block->emplace_back(Microseconds{at}, NodeStatus::RUNNING, Microseconds{at * 10});
  }
  QueryTransitions list{{{Microseconds{9}, 9, NodeStatus::FAILURE}, Microseconds{0}}};
  // The arguments are uid, block, first entry and count, so this adds entries 4 and 5 under uid 4.
  // The next call has count 0 and adds nothing.
  list.append(4, block, 4, 2);
  list.append(5, block, 1, 0);
  list.append(6, block, 0, 1);
  list.append(list);

  const std::vector<int64_t> expected{9, 4, 5, 0, 9, 4, 5, 0};
  ASSERT_EQ(list.size(), expected.size());
  std::vector<int64_t> iterated;
  for (const QueryTransition& entry : list)
  {
    iterated.push_back(entry.transition.timestamp.count());
  }
  EXPECT_EQ(iterated, expected);
  std::vector<int64_t> indexed;
  std::vector<int64_t> walked;
  for (std::size_t i = 0; i < list.size(); ++i)
  {
    indexed.push_back(list[i].transition.timestamp.count());
  }
  const std::vector<QueryTransitions::Run> runs = list.runs();
  for (const QueryTransitions::Run& run : runs)
  {
    EXPECT_FALSE(run.entries.empty()) << "an empty part leaves no run";
    for (const QueryTransitions::Entry& entry : run.entries)
    {
      walked.push_back(entry.timestamp().count());
    }
  }
  EXPECT_EQ(indexed, expected);
  EXPECT_EQ(walked, expected);
  EXPECT_EQ(list[2], (QueryTransition{{Microseconds{5}, 4, NodeStatus::RUNNING}, Microseconds{50}}))
    << "the node's uid is its part's";
  EXPECT_EQ(list.back(), (QueryTransition{{Microseconds{0}, 6, NodeStatus::RUNNING}, Microseconds{0}}));
  // runs[0] is the list's own entry, which makes the slice starting at entry 4 runs[1].
  EXPECT_EQ(runs[1].entries.data(), block->data() + 4) << "shared, not copied";
  const QueryTransitions none;
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(none.begin() == none.end());
}

// An entry keeps any status and durations of some four years either way, and cuts longer ones.
TEST(QueryTransitions, EntriesKeepStatusAndDuration)
{
  using Entry = vantu::QueryTransitions::Entry;
  // 2^47 - 1 µs is about 140.7 million seconds. With -2^47 at the lower end, durations span a
  // signed 48-bit range and are clamped to it, not wrapped.
  constexpr int64_t kLargest = (int64_t{1} << 47) - 1;
  struct Case
  {
    NodeStatus status;
    int64_t duration;
    int64_t kept;
  };
  const Case cases[] = {
    {NodeStatus::RUNNING, 0, 0},
    {NodeStatus::SUCCESS, 123'456'789, 123'456'789},
    {static_cast<NodeStatus>(200), -5, -5},
    {NodeStatus::FAILURE, kLargest, kLargest},
    {NodeStatus::RUNNING, kLargest + 1, kLargest},
    {NodeStatus::IDLE, -kLargest - 10, -kLargest - 1},
  };
  for (const Case& c : cases)
  {
    const Entry entry(Microseconds{-77}, c.status, Microseconds{c.duration});
    EXPECT_EQ(entry.timestamp(), Microseconds{-77}) << c.duration;
    EXPECT_EQ(entry.status(), c.status) << c.duration;
    EXPECT_EQ(entry.duration(), Microseconds{c.kept}) << c.duration;
  }
}

TEST(LogMetaTypes, RegisteredUnderTheirNames)
{
  // Must come before the lookups by name: LogQuery::Ptr is an alias, and Qt finds an alias only
  // once it has been registered.
  vantu::RegisterLogMetaTypes();
  EXPECT_EQ(QMetaType::fromName("vantu::LogTransition"), QMetaType::fromType<vantu::LogTransition>());
  EXPECT_EQ(QMetaType::fromName("vantu::LogQuery::Ptr"), QMetaType::fromType<vantu::LogQuery::Ptr>());

  const vantu::LogTransition transition{Microseconds{7}, 9, NodeStatus::FAILURE};
  EXPECT_EQ(QVariant::fromValue(transition).value<vantu::LogTransition>(), transition);
  const auto query = std::make_shared<vantu::LogQuery>();
  EXPECT_EQ(QVariant::fromValue(query).value<vantu::LogQuery::Ptr>(), query);
}
