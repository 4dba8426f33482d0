/*
 * Checks connection ids as JSON, as ordered values and as hash keys, along with the port helper.
 * The JSON tests run both directions, so reading and writing must agree on the key names and on
 * how an invalid id is represented. Ordering, equality and hashing all treat a connection as
 * directed: swapping its two ends gives a different one.
 */
#include "bt_graphics/bt_types.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

using namespace BtGraphics;

namespace
{

// Malformed text gives a null document and thus an empty object, so a typo in a case would read as
// two invalid ids.
ConnectionId parse(const char* json)
{
  return fromJson(QJsonDocument::fromJson(json).object());
}

} // namespace

TEST(ConnectionIdJson, ReadsBothSpellingsAndFallsBackToInvalid)
{
  struct Case
  {
    const char* json;
    ConnectionId expected;
  };
  // "inNodeId" wins over "intNodeId" when both exist, hence 5 and not 7. Strings and booleans are
  // not converted. The largest accepted id is 2147483647; 2147483648 is already invalid, while 0
  // is valid.
  const Case cases[] = {
    {R"({"outNodeId": 3, "inNodeId": 7})", {3, 7}},
    {R"({"outNodeId": 3, "intNodeId": 7})", {3, 7}},
    {R"({"outNodeId": 3, "inNodeId": 5, "intNodeId": 7})", {3, 5}},
    {R"({"outNodeId": 3})", {3, InvalidNodeId}},
    {R"({"outNodeId": "3", "inNodeId": true})", {InvalidNodeId, InvalidNodeId}},
    {R"({"outNodeId": 4294967295, "inNodeId": 2147483648})", {InvalidNodeId, InvalidNodeId}},
    {R"({"outNodeId": 2147483647, "inNodeId": 0})", {2147483647, 0}},
    {R"({})", {InvalidNodeId, InvalidNodeId}},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(parse(c.json), c.expected) << c.json;
  }
}

TEST(ConnectionIdJson, WritesUnsignedIdsThatReadBack)
{
  // The invalid id is written as 4294967295, not -1. That exceeds the reader's limit, so it reads
  // back as invalid.
  const QJsonObject written = toJson(ConnectionId{12, InvalidNodeId});
  EXPECT_EQ(written.value("outNodeId").toInteger(), 12);
  EXPECT_EQ(written.value("inNodeId").toInteger(), 4294967295LL);
  EXPECT_EQ(written.size(), 2);
  EXPECT_EQ(fromJson(toJson(ConnectionId{0, 41})), (ConnectionId{0, 41}));
}

TEST(ConnectionIdOrder, ParentFirstThenChild)
{
  EXPECT_LT((ConnectionId{1, 9}), (ConnectionId{2, 0}));
  EXPECT_LT((ConnectionId{2, 0}), (ConnectionId{2, 1}));
  // std::set needs a strict order, in which no element is less than itself.
  EXPECT_FALSE((ConnectionId{2, 1}) < (ConnectionId{2, 1}));
  EXPECT_NE((ConnectionId{1, 2}), (ConnectionId{2, 1}));

  const std::set<ConnectionId> ordered{{2, 1}, {1, 9}, {2, 0}};
  EXPECT_EQ(*ordered.begin(), (ConnectionId{1, 9}));
  EXPECT_EQ(*ordered.rbegin(), (ConnectionId{2, 1}));
}

TEST(ConnectionIdOrder, InvertSwapsAndTwiceRestores)
{
  ConnectionId id{4, 8};
  invertConnection(id);
  EXPECT_EQ(id, (ConnectionId{8, 4}));
  invertConnection(id);
  EXPECT_EQ(id, (ConnectionId{4, 8}));
}

TEST(PortTypes, OppositePort)
{
  EXPECT_EQ(oppositePort(PortType::In), PortType::Out);
  EXPECT_EQ(oppositePort(PortType::Out), PortType::In);
  EXPECT_EQ(oppositePort(PortType::None), PortType::None);
}

TEST(ConnectionIdHash, CombinesInOrderAndKeysUnorderedSets)
{
  // The first step from seed 0 leaves hash + constant; enumerations hash as their value.
  std::uint64_t seed = 0;
  detail::hash_combine(seed, PortType::Out);
  EXPECT_EQ(seed, 1u + 0x9e3779b9ULL);

  const std::hash<ConnectionId> hash;
  EXPECT_NE(hash({1, 2}), hash({2, 1}));
  // Folding 5 and then 6 from seed 0 must reproduce the hash, which ties it to the order of the
  // ends.
  std::uint64_t expected = 0;
  detail::hash_combine(expected, NodeId{5}, NodeId{6});
  EXPECT_EQ(hash({5, 6}), expected);

  // The repeated {1, 2} collapses while {2, 1} stays separate, leaving two.
  std::unordered_set<ConnectionId> edges{{1, 2}, {2, 1}, {1, 2}};
  EXPECT_EQ(edges.size(), 2u);
  EXPECT_TRUE(edges.contains({2, 1}));
}
