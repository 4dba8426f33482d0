#include <gtest/gtest.h>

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
  QueryResults results;
  for (const uint16_t uid : uids)
  {
    results.transitions.push_back({{Microseconds{uid * 100}, uid, NodeStatus::RUNNING}, Microseconds{uid}});
  }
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
