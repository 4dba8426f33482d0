/*
 * Checks how JSON blackboard replies become entries, and then rows of a Qt item model. The parser
 * tests hand JSON straight to the parser and inspect the returned entry tree or error, while the
 * model tests go through setBlackboard and look rows up by key path. The fixture's model keeps its
 * rows between replies within a test, so a test can apply a second reply and compare what it
 * altered. Signal spies attached after the first reply count just what the later ones announce.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QSignalSpy>
#include <QStandardItem>

#include <memory>
#include <string>
#include <vector>

#include "monitor/widgets/blackboard_model.h"
#include "monitor/widgets/blackboard_parser.h"

namespace
{

using Json = vantu::BlackboardParser::Json;

TEST(BlackboardParser, ValuesShowAsText)
{
  struct Case
  {
    Json json;
    const char* text;
  };
  // Null and binary values give an empty string, the same as an empty JSON string. 3.0 keeps its
  // fraction, so a floating value can still be told from the integer 3.
  const std::vector<Case> cases = {
    {"plain", "plain"},
    {"", ""},
    {nullptr, ""},
    {Json::binary({1, 2, 3}), ""},
    {true, "true"},
    {false, "false"},
    {42, "42"},
    {-7, "-7"},
    {2.5, "2.5"},
    {3.0, "3.0"},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(vantu::BlackboardParser::valueToString(c.json), c.text) << c.json.dump();
  }
}

TEST(BlackboardParser, BuildsEntriesOfBlackboardsMembersAndTypes)
{
  const Json reply = Json::parse(R"({
    "Main": {"pose": {"__type": "Pose", "x": 1, "inner": {"__type": "Inner"}},
             "list": [1, 2],
             "poses": [{"__type": "Pose"}, {"y": 2}, {"__type": "Pose"}],
             "empty": {}}
  })");
  const vantu::Expected<vantu::BlackboardEntry> parsed = vantu::BlackboardParser::parse(reply);
  ASSERT_TRUE(parsed) << parsed.error();
  ASSERT_EQ(parsed->children.size(), 1u);
  const vantu::BlackboardEntry& main = parsed->children[0];
  EXPECT_TRUE(parsed->isRoot);
  EXPECT_TRUE(main.isRoot);
  ASSERT_EQ(main.children.size(), 4u);

  // Entries come in sorted key order, not in the order of the reply: empty, list, pose and poses
  // take the places 0 to 3 although the reply names pose first.
  const vantu::BlackboardEntry& empty = main.children[0];
  EXPECT_EQ(empty.key, "empty");
  EXPECT_TRUE(empty.children.empty());
  EXPECT_FALSE(empty.isRoot);

  // Array elements become children keyed by their index in brackets, so the second element, 2, is
  // the child [1] with the value 2.
  const vantu::BlackboardEntry& list = main.children[1];
  ASSERT_EQ(list.children.size(), 2u);
  EXPECT_EQ(list.children[1].key, "[1]");
  EXPECT_EQ(list.children[1].value, "2");
  EXPECT_FALSE(list.isTypedValue);

  // The __type member is taken out of the children and becomes typeInfo: of the three members
  // __type, x and inner, two children remain.
  const vantu::BlackboardEntry& pose = main.children[2];
  EXPECT_EQ(pose.typeInfo, "Pose");
  EXPECT_TRUE(pose.isTypedValue);
  ASSERT_EQ(pose.children.size(), 2u) << "no __type child";
  EXPECT_EQ(pose.children[0].key, "inner");
  EXPECT_EQ(pose.children[0].typeInfo, "Inner");
  EXPECT_EQ(pose.children[1].key, "x");

  // The array is labelled with the element type and its length although the middle element has no
  // type. Each element keeps its own typeInfo, which is empty for that one.
  const vantu::BlackboardEntry& poses = main.children[3];
  EXPECT_EQ(poses.typeInfo, "Pose[3]");
  ASSERT_EQ(poses.children.size(), 3u);
  EXPECT_EQ(poses.children[0].typeInfo, "Pose");
  EXPECT_TRUE(poses.children[1].typeInfo.empty());
  EXPECT_EQ(poses.children[1].children.at(0).key, "y");
}

TEST(BlackboardParser, RefusesRepliesItCannotShowAndBoundsTheDepth)
{
  struct Case
  {
    Json json;
    bool ok;
    const char* what;
  };
  // One bad __type, even deep inside, refuses the whole reply. Null is accepted and stands for a
  // reply without blackboards, whereas other top-level scalars are refused.
  const std::vector<Case> cases = {
    {"text", false, "a top-level string"},
    {5, false, "a top-level number"},
    {true, false, "a top-level boolean"},
    {Json::binary({1}), false, "a top-level binary value"},
    {nullptr, true, "null: no blackboards"},
    {Json::array({1}), true, "a top-level array"},
    {Json::parse(R"({"A": {"p": {"__type": 3}}})"), false, "a __type that is a number"},
    {Json::parse(R"({"A": {"p": [{"__type": null}]}})"), false, "a typed array whose __type is null"},
  };
  for (const Case& c : cases)
  {
    const auto parsed = vantu::BlackboardParser::parse(c.json);
    EXPECT_EQ(parsed.has_value(), c.ok) << c.what;
    // A refusal has to bring a message, or the caller could not say what was wrong with the reply.
    if (!parsed)
    {
      EXPECT_FALSE(parsed.error().empty()) << c.what;
    }
  }

  Json deep = Json::array({"bottom"});
  for (int level = 0; level < 200; ++level)
  {
    // The double braces make an object: nlohmann reads a list of pairs that start with a string as
    // keys and values. After 200 rounds the array lies below 200 nested k objects.
    deep = Json{{"k", deep}};
  }
  const auto parsed = vantu::BlackboardParser::parse(Json{{"A", deep}});
  ASSERT_TRUE(parsed);
  // Follows the first child downwards, counting from 1 for the blackboard A itself. At the limit
  // an entry has no more children, and its value holds the remaining JSON as compact text.
  const vantu::BlackboardEntry* entry = &parsed->children[0];
  int depth = 1;
  while (!entry->children.empty())
  {
    entry = &entry->children[0];
    ++depth;
  }
  EXPECT_EQ(depth, vantu::BlackboardParser::kMaxDepth + 1);
  EXPECT_EQ(entry->value.substr(0, 12), R"({"k":{"k":{")") << "the rest as one JSON value";
}

// Records every notice a view could react to.
class Notices
{
public:
  // Counting begins at construction, so a test creates this after the rows it starts from are in
  // place.
  explicit Notices(QAbstractItemModel* model)
    : changed(model, &QAbstractItemModel::dataChanged)
    , inserted(model, &QAbstractItemModel::rowsInserted)
    , removed(model, &QAbstractItemModel::rowsRemoved)
    , layout(model, &QAbstractItemModel::layoutChanged)
    , reset(model, &QAbstractItemModel::modelReset)
  {
  }
  // Zero means that none of the watched signals came, so a view has nothing to redraw or rebuild.
  int total() const { return changed.count() + inserted.count() + removed.count() + layout.count() + reset.count(); }

  QSignalSpy changed, inserted, removed, layout, reset;
};

class BlackboardModelTest : public ::testing::Test
{
protected:
  // Applies a reply that must be accepted in full. The returned list names the values that could
  // not be shown, so it has to be empty. A failed ASSERT leaves this helper only; the calling test
  // goes on.
  void set(const char* json)
  {
    const vantu::Expected<QStringList> shown = model.setBlackboard(Json::parse(json));
    ASSERT_TRUE(shown) << shown.error();
    EXPECT_TRUE(shown->isEmpty()) << shown->join("; ").toStdString();
  }

  // The cell in `column` of the row at that key path below the root; null when there is none.
  QStandardItem* item(const QStringList& path, int column = 0) const
  {
    // An empty path skips the loop and returns the root item itself.
    QStandardItem* parent = model.getRootItem();
    for (qsizetype depth = 0; depth < path.size(); ++depth)
    {
      QStandardItem* next = nullptr;
      for (int row = 0; row < parent->rowCount() && next == nullptr; ++row)
      {
        if (parent->child(row, 0)->text() == path[depth])
        {
          // Child rows hang from the cell in column 0, so the steps on the way go through that
          // column and only the last key picks the requested one. For A, s and column 1, A is
          // taken from column 0 and s from column 1.
          next = parent->child(row, depth + 1 == path.size() ? column : 0);
        }
      }
      if (next == nullptr)
      {
        return nullptr;
      }
      parent = next;
    }
    return parent;
  }

  // The marker keeps a missing row apart from a row whose value is empty.
  QString value(const QStringList& path) const
  {
    const QStandardItem* cell = item(path, 1);
    return cell != nullptr ? cell->text() : "<missing>";
  }

  BlackboardModel model;
};

TEST_F(BlackboardModelTest, BuildsBoldBlackboardsWithKeysAndValues)
{
  set(R"({"B": {"n": 1}, "A": {"pose": {"__type": "Pose", "x": 1}, "s": "text"}})");
  EXPECT_EQ(model.columnCount(), 2);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Key");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "value");
  EXPECT_EQ(model.rowCount(), 1) << "one root row holds the blackboards";
  ASSERT_EQ(model.getRootItem()->rowCount(), 2);
  EXPECT_TRUE(item({"A"})->font().bold());
  EXPECT_FALSE(item({"A", "s"})->font().bold());
  EXPECT_EQ(item({"A", "s"})->font().pointSize(), 10);
  EXPECT_EQ(value({"A", "s"}), "text");
  EXPECT_EQ(item({"A", "s"}, 1)->toolTip(), "text");
  // A typed object shows its type name in italics in the value column; its data is in the member
  // rows below.
  EXPECT_EQ(value({"A", "pose"}), "Pose");
  EXPECT_TRUE(item({"A", "pose"}, 1)->font().italic());
  EXPECT_EQ(value({"A", "pose", "x"}), "1");
  EXPECT_EQ(item({"A", "pose", "__type"}), nullptr);
  EXPECT_FALSE(item({"A"})->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(item({"A"})->flags() & Qt::ItemIsDragEnabled);
}

TEST_F(BlackboardModelTest, IdenticalReplyChangesNothing)
{
  // Mixes a typed object, a nested array, a null and an empty array, so a wrong comparison of one
  // of these kinds would show up as a notice.
  const char* reply = R"({"A": {"pose": {"__type": "Pose", "x": 1.5}, "list": [1, 2, {"z": null}], "e": []}})";
  set(reply);
  Notices notices(&model);
  set(reply);
  EXPECT_EQ(notices.total(), 0);
}

TEST_F(BlackboardModelTest, ChangesTouchOnlyWhatChanged)
{
  set(R"({"A": {"a": 1, "b": 1}, "B": {"deep": {"k": 1}}})");
  // Equal addresses after the later replies prove that the rows of B were kept and not built anew,
  // which is what lets a view hold on to its state for them.
  QStandardItem* blackboardB = item({"B"});
  QStandardItem* deepB = item({"B", "deep", "k"});

  Notices notices(&model);
  set(R"({"A": {"a": 1, "b": 2}, "B": {"deep": {"k": 1}}})");
  EXPECT_EQ(value({"A", "b"}), "2");
  ASSERT_GT(notices.changed.count(), 0);
  // One cell may announce several changes, for instance its text and its tool tip, so the place of
  // each notice is checked and not their number. The total below then rules out the other kinds of
  // signal.
  for (const QList<QVariant>& notice : notices.changed)
  {
    EXPECT_EQ(notice.at(0).toModelIndex(), item({"A", "b"}, 1)->index());
  }
  EXPECT_EQ(notices.total(), notices.changed.count());

  set(R"({"B": {"deep": {"k": 1}}})");
  EXPECT_EQ(item({"A"}), nullptr);
  EXPECT_EQ(item({"B"}), blackboardB) << "B keeps its rows";
  EXPECT_EQ(item({"B", "deep", "k"}), deepB);
}

// Between the replies a typed object becomes a number, a plain object a string and a filled array
// an empty one. What belonged to the old kind, italics and child rows, has to go with it.
TEST_F(BlackboardModelTest, RowsFollowChangesOfKind)
{
  set(R"({"A": {"v": {"__type": "Pose", "x": 1}, "o": {"x": 1, "y": 2}, "arr": [1, 2]}})");
  set(R"({"A": {"v": 7, "o": "flat", "arr": []}})");
  EXPECT_EQ(value({"A", "v"}), "7");
  EXPECT_FALSE(item({"A", "v"}, 1)->font().italic()) << "a typed value that became a number is upright";
  EXPECT_EQ(item({"A", "v"})->rowCount(), 0);
  EXPECT_EQ(value({"A", "o"}), "flat");
  EXPECT_EQ(item({"A", "o"})->rowCount(), 0) << "an object that became a value loses its rows";
  EXPECT_EQ(value({"A", "arr"}), "");
  EXPECT_EQ(item({"A", "arr"})->rowCount(), 0);

  set(R"({"A": {"v": {"__type": "Pose"}}})");
  EXPECT_TRUE(item({"A", "v"}, 1)->font().italic());
  set("{}");
  EXPECT_EQ(model.getRootItem()->rowCount(), 0);
}

// The reader leaves a discarded value for one nested too deep to read: that row says so, the
// others keep showing their values.
TEST_F(BlackboardModelTest, AValueTooDeepToReadIsRefusedAlone)
{
  set(R"({"A": {"deep": 1, "x": 1}})");
  Json reply = Json::parse(R"({"A": {"x": 2}, "B": {"y": [1]}})");
  // JSON text cannot express a discarded value, so it is put into the parsed reply by hand. The
  // reply still counts as accepted, and the result names the path of the value left out.
  reply["A"]["deep"] = Json(Json::value_t::discarded);
  const vantu::Expected<QStringList> shown = model.setBlackboard(reply);
  ASSERT_TRUE(shown) << shown.error();
  EXPECT_EQ(*shown, QStringList{"A/deep (nested deeper than 64 levels)"});
  EXPECT_EQ(value({"A", "deep"}), "not shown: nested deeper than 64 levels");
  EXPECT_TRUE(item({"A", "deep"}, 1)->font().italic());
  EXPECT_EQ(value({"A", "x"}), "2");
  EXPECT_EQ(value({"B", "y", "[0]"}), "1");
}

TEST_F(BlackboardModelTest, RefusedReplyKeepsTheRows)
{
  set(R"({"A": {"x": 1}})");
  Notices notices(&model);
  // The first reply fails at the top level, the second only inside an otherwise valid object.
  // Changing rows before the whole reply is parsed would leave A half updated in the second case.
  for (const char* bad : {R"("scalar")", R"({"A": {"x": {"__type": ["no"]}}})"})
  {
    EXPECT_FALSE(model.setBlackboard(Json::parse(bad))) << bad;
  }
  EXPECT_EQ(notices.total(), 0);
  EXPECT_EQ(value({"A", "x"}), "1");
}

}  // namespace
