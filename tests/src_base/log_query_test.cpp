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
  EXPECT_EQ(second.uid, first.uid + 1);
  EXPECT_EQ(first.type, QueryInfo::NodeType);
  EXPECT_TRUE(first.filter.empty());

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
  for (uint16_t uid = 0; uid < 6; ++uid)
  {
    block->push_back({{Microseconds{uid}, uid, NodeStatus::SUCCESS}, Microseconds{0}});
  }
  QueryTransitions list{{{Microseconds{9}, 9, NodeStatus::FAILURE}, Microseconds{0}}};
  list.append(block, 4, 2);
  list.append(block, 1, 0);
  list.append(block, 0, 1);
  list.append(list);

  const std::vector<uint16_t> expected{9, 4, 5, 0, 9, 4, 5, 0};
  ASSERT_EQ(list.size(), expected.size());
  std::vector<uint16_t> iterated;
  for (const QueryTransition& entry : list)
  {
    iterated.push_back(entry.transition.node_uid);
  }
  EXPECT_EQ(iterated, expected);
  std::vector<uint16_t> indexed;
  std::vector<uint16_t> walked;
  for (std::size_t i = 0; i < list.size(); ++i)
  {
    indexed.push_back(list[i].transition.node_uid);
  }
  for (const std::span<const QueryTransition> run : list.runs())
  {
    EXPECT_FALSE(run.empty()) << "an empty part leaves no run";
    for (const QueryTransition& entry : run)
    {
      walked.push_back(entry.transition.node_uid);
    }
  }
  EXPECT_EQ(indexed, expected);
  EXPECT_EQ(walked, expected);
  EXPECT_EQ(list.back().transition.node_uid, 0);
  EXPECT_EQ(&list[1], block->data() + 4) << "shared, not copied";
  const QueryTransitions none;
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(none.begin() == none.end());
}

TEST(LogMetaTypes, RegisteredUnderTheirNames)
{
  vantu::RegisterLogMetaTypes();
  EXPECT_EQ(QMetaType::fromName("vantu::LogTransition"), QMetaType::fromType<vantu::LogTransition>());
  EXPECT_EQ(QMetaType::fromName("vantu::LogQuery::Ptr"), QMetaType::fromType<vantu::LogQuery::Ptr>());

  const vantu::LogTransition transition{Microseconds{7}, 9, NodeStatus::FAILURE};
  EXPECT_EQ(QVariant::fromValue(transition).value<vantu::LogTransition>(), transition);
  const auto query = std::make_shared<vantu::LogQuery>();
  EXPECT_EQ(QVariant::fromValue(query).value<vantu::LogQuery::Ptr>(), query);
}
