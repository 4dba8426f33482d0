/*
 * Checks TreeID, the pair of file path and tree name that identifies a tree. The tests cover its
 * ordering, equality and hash, the names derived from it for display, and its use inside QVariant.
 * Both fields count in comparisons, with the file first and case respected.
 */
#include <QMetaType>
#include <QVariant>

#include <gtest/gtest.h>

#include <unordered_set>

#include "definitions.h"

namespace
{
struct OrderCase
{
  TreeID a;
  TreeID b;
  bool less;
};

TEST(TreeIdTest, OrdersByFileThenNameCaseSensitively)
{
  const OrderCase cases[] = {
    {{"/a.xml", "Z"}, {"/b.xml", "A"}, true},   // the file decides first
    {{"/a.xml", "A"}, {"/a.xml", "B"}, true},   // then the name
    {{"/a.xml", "B"}, {"/a.xml", "a"}, true},   // upper case before lower case (UTF-16 units)
    {{"/B.xml", "x"}, {"/a.xml", "x"}, true},
    {{"/a.xml", "x"}, {"/a.xml", "x"}, false},  // equal ids are not less
    {{"", ""}, {"", "x"}, true},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.a < c.b, c.less) << c.a.filePath.toStdString() << "/" << c.a.treeName.toStdString();
    // If a is less than b, the reverse must not hold, or sorted containers would break.
    EXPECT_FALSE(c.less && c.b < c.a);
  }
}

TEST(TreeIdTest, EqualityAndHashFollowBothFields)
{
  const TreeID id{"/p/a.xml", "Main"};
  EXPECT_EQ(id, (TreeID{"/p/a.xml", "Main"}));
  EXPECT_NE(id, (TreeID{"/p/a.xml", "main"}));
  EXPECT_NE(id, (TreeID{"/p/b.xml", "Main"}));

  const std::uint64_t h1 = qHash(id.filePath, 0);
  const std::uint64_t h2 = qHash(id.treeName, 0);
  // The path hash is shifted and mixed in unevenly, so swapping path and name normally changes the
  // result.
  EXPECT_EQ(qHash(id), static_cast<std::size_t>(h1 ^ (h2 + 0x9e3779b9ULL + (h1 << 6) + (h1 >> 2))));
  EXPECT_EQ(std::hash<TreeID>()(id), qHash(id));

  // Same name in two files and names that differ in case are four keys.
  const std::unordered_set<TreeID> keys{{"/a.xml", "T"}, {"/b.xml", "T"}, {"/a.xml", "t"}, {"/a.xml", "T"}, {"/b.xml", "T"}};
  // The last two of the five ids repeat the first two, which leaves three distinct keys.
  EXPECT_EQ(keys.size(), 3u);
}

TEST(TreeIdTest, ShortAndFullNames)
{
  const TreeID id{"/home/u/trees/main.xml", "Patrol"};
  EXPECT_EQ(id.toShortName(), "main.xml/Patrol");
  EXPECT_EQ(id.toFullName(), "/home/u/trees/main.xml/Patrol");
  // The full name uses the cleaned path, where x/.. cancels out.
  EXPECT_EQ(TreeID({"/tmp/x/../y.xml", "T"}).toFullName(), "/tmp/y.xml/T");
  // The short name keeps what follows the last slash of the path, even if the path is an address
  // and not a file.
  EXPECT_EQ(TreeID({"127.0.0.1:1667/Main", "Main"}).toShortName(), "Main/Main");
}

TEST(TreeIdTest, TravelsInVariantsUnderItsName)
{
  // Lookup by name succeeds only for a registered type.
  const QMetaType type = QMetaType::fromName("TreeID");
  ASSERT_TRUE(type.isValid());
  EXPECT_EQ(type, QMetaType::fromType<TreeID>());

  const QVariant a = QVariant::fromValue(TreeID{"/a.xml", "T"});
  const QVariant sameAsA = QVariant::fromValue(TreeID{"/a.xml", "T"});
  const QVariant b = QVariant::fromValue(TreeID{"/b.xml", "T"});
  EXPECT_EQ(a, sameAsA);
  EXPECT_NE(a, b);
  // QVariant can order two ids only if the meta type knows TreeID's less-than operator; otherwise
  // the result would be Unordered.
  EXPECT_EQ(QVariant::compare(a, b), QPartialOrdering::Less);
  EXPECT_EQ(a.value<TreeID>().treeName, "T");
}
}  // namespace
