/*
 * Pins down the exact text of saved query and statistics files and what the query reader makes of
 * good and bad input. Writing is compared with complete expected files, and a round trip then ties
 * the writer to the reader. The reader fails on two levels: broken JSON, a missing list or a
 * member of the wrong type refuses the whole file, while an element without a usable filter or
 * type is skipped with a warning and the others are kept. A loaded query is a new one, with its
 * own uid and no results.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "replay/new_query.h"
#include "replay/query_file.h"
#include "replay/statistics_file.h"

namespace
{
using vantu::QueryInfo;

// Sets the members that are saved besides type and filter, so a test can give each a value that
// would be noticed if it got lost.
vantu::LogQuery::Ptr query(QueryInfo::Type type, const std::string& filter, const std::string& color, bool visible)
{
  auto made = vantu::NewQuery(type, filter);
  made->color = color;
  made->visible = visible;
  return made;
}

TEST(QueryFiles, WriteSortedKeysWithTwoSpaces)
{
  // An empty list gives a bare null instead of an object with an empty array. The reader reports
  // such a file as one without queries.
  EXPECT_EQ(vantu::QueriesFileText({}), "null");
  EXPECT_EQ(vantu::StatisticsFileText({}), "null");
  // The umlaut must be written as it is and not as an escape sequence. The two queries differ in
  // every saved member, so mixed-up values would show.
  const std::vector<vantu::LogQuery::Ptr> queries{query(QueryInfo::NodeType, "Sequence", "#729fcf", false),
                                                  query(QueryInfo::InstanceName, "Main/Greifer-ü", "#ef2929", true)};
  EXPECT_EQ(vantu::QueriesFileText(queries), R"({
  "Queries": [
    {
      "color": "#729fcf",
      "filter": "Sequence",
      "type": 0,
      "visible": false
    },
    {
      "color": "#ef2929",
      "filter": "Main/Greifer-ü",
      "type": 1,
      "visible": true
    }
  ]
})");
}

TEST(QueryFiles, StatisticsInMilliseconds)
{
  auto ran = query(QueryInfo::InstanceName, "grip", "#ef2929", true);
  // The run starts at 1234567 and ends 1999 microseconds later at 1236566. Each value is cut to
  // milliseconds separately, which gives 1234, 1236 and a duration of 1, although the two printed
  // times are 2 apart.
  ran->results.transitions = {{{Microseconds{1234567}, 11, BT::NodeStatus::RUNNING}, Microseconds{1999}},
                              {{Microseconds{1236566}, 11, BT::NodeStatus::SUCCESS}, Microseconds{0}}};
  ran->results.running_duration = Microseconds{1999};
  ran->results.success_count = 1;
  const auto idle = query(QueryInfo::NodeType, "Sleep", "#8ae234", false);
  // The count is set without any transition behind it, which shows that the file takes the stored
  // totals and does not recount them.
  idle->results.failure_count = 2;
  // Unlike the query file, this one writes the type as a word. A query without transitions has no
  // transitions list at all, only a count of 0.
  EXPECT_EQ(vantu::StatisticsFileText({ran, idle}), R"({
  "Queries": [
    {
      "info": {
        "color": "#ef2929",
        "filter": "grip",
        "type": "InstanceName",
        "visible": true
      },
      "statistics": {
        "failure_count": 0,
        "running_duration_ms": 1,
        "success_count": 1,
        "transitions": [
          {
            "duration_ms": 1,
            "transition": {
              "node_uid": 11,
              "status": "RUNNING",
              "timestamp_ms_epoch": 1234
            }
          },
          {
            "duration_ms": 0,
            "transition": {
              "node_uid": 11,
              "status": "SUCCESS",
              "timestamp_ms_epoch": 1236
            }
          }
        ],
        "transitions_count": 2
      }
    },
    {
      "info": {
        "color": "#8ae234",
        "filter": "Sleep",
        "type": "NodeType",
        "visible": false
      },
      "statistics": {
        "failure_count": 2,
        "running_duration_ms": 0,
        "success_count": 0,
        "transitions_count": 0
      }
    }
  ]
})");
}

TEST(QueryFiles, ReadsBackWhatIsSaved)
{
  const std::vector<vantu::LogQuery::Ptr> saved{query(QueryInfo::NodeType, "Sequence", "#729fcf", false),
                                                query(QueryInfo::InstanceName, "Main/Greifer-ü", "#ef2929", true)};
  const auto read = vantu::ParseQueriesFile(vantu::QueriesFileText(saved));
  // Reading the value of a failed result is not allowed, so the test has to stop here if parsing
  // failed.
  ASSERT_TRUE(read.has_value()) << read.error().text.toStdString();
  ASSERT_EQ(read->size(), 2u);
  for (std::size_t i = 0; i < saved.size(); ++i)
  {
    const vantu::LogQuery& loaded = *(*read)[i].query;
    EXPECT_EQ(loaded.info.filter, saved[i]->info.filter);
    EXPECT_EQ(loaded.info.type, saved[i]->info.type);
    EXPECT_EQ(loaded.color, saved[i]->color);
    EXPECT_EQ(loaded.visible, saved[i]->visible);
    // The order is not part of the file; it stays -1 until a model numbers the query.
    EXPECT_EQ(loaded.order, -1);
    // Uids grow with each new query and saved[1] was made last, so being above it means being
    // above both.
    EXPECT_GT(loaded.info.uid, saved[1]->info.uid);  // a fresh query
    EXPECT_TRUE(loaded.results.transitions.empty());
  }
}

TEST(QueryFiles, RefusesFilesWithoutQueriesOrWithWrongTypes)
{
  const QString noQueries("The file does not contain any queries.\nMake sure this is a Behavior Tree queries file!.");
  // The title tells the two kinds of refusal apart: valid JSON without a filled Queries array, and
  // text that is not JSON or holds a member of the wrong type. An empty file belongs to the second
  // kind. The number 4294967296 is two to the power of 32 and would turn into the valid type 0 if
  // it were cut to 32 bits. In the last case the missing type alone would only skip the element,
  // but the wrong filter type refuses the file.
  struct Case
  {
    QByteArray text;
    QString title;
    QString textStart;
  } cases[] = {
    {"null", "Error in filtering...", noQueries},
    {"{}", "Error in filtering...", noQueries},
    {R"({"Queries": []})", "Error in filtering...", noQueries},
    {R"({"Queries": {"type": 0, "filter": "x"}})", "Error in filtering...", noQueries},
    {R"([{"type": 0, "filter": "x"}])", "Error in filtering...", noQueries},
    {"7", "Error in filtering...", noQueries},
    {"", "Error parsing file", "Not a valid file:\n[json.exception.parse_error"},
    {R"({"Queries": [}])", "Error parsing file", "Not a valid file:\n[json.exception.parse_error"},
    {R"({"Queries": [{"type": 0, "filter": "x"}]} x)", "Error parsing file", "Not a valid file:\n"},
    {"// comment\n{\"Queries\": [{\"type\": 0, \"filter\": \"x\"}]}", "Error parsing file", "Not a valid file:\n"},
    // One wrong member refuses every query of the file.
    {R"({"Queries": [{"type": 0, "filter": "x"}, {"type": 0, "filter": 5}]})", "Error parsing file",
     "Not a valid file:\nquery 2: \"filter\" is not a string"},
    {R"({"Queries": [{"type": 0, "filter": "x", "color": ["#fff"]}]})", "Error parsing file",
     "Not a valid file:\nquery 1: \"color\" is not a string"},
    {R"({"Queries": [{"type": "1", "filter": "x"}]})", "Error parsing file",
     "Not a valid file:\nquery 1: \"type\" is not a query type"},
    {R"({"Queries": [{"type": 1e12, "filter": "x"}]})", "Error parsing file",
     "Not a valid file:\nquery 1: \"type\" is not a query type"},
    {R"({"Queries": [{"type": 4294967296, "filter": "x"}]})", "Error parsing file",
     "Not a valid file:\nquery 1: \"type\" is not a query type"},
    {R"({"Queries": [{"type": 0, "filter": "x", "visible": 1}]})", "Error parsing file",
     "Not a valid file:\nquery 1: \"visible\" is not a boolean"},
    {R"({"Queries": [{"filter": 5}]})", "Error parsing file", "Not a valid file:\nquery 1: \"filter\" is not a string"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.text.toStdString());
    const auto read = vantu::ParseQueriesFile(c.text);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().title, c.title);
    // Only the start is compared, because the JSON library's own message follows in some cases and
    // its wording may change.
    EXPECT_TRUE(read.error().text.startsWith(c.textStart)) << read.error().text.toStdString();
  }

  QTemporaryDir dir;
  const auto missing = vantu::ReadQueriesFile(dir.filePath("missing.btquery"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().title, "Error reading file");
  // The reason for the failure depends on the platform, so it only has to be present.
  EXPECT_FALSE(missing.error().text.isEmpty());
}

TEST(QueryFiles, SkipsInvalidElementsOneByOne)
{
  // Nine elements, matched one to one with the expectations below. The type may be a boolean or a
  // fraction: true gives 1, 1.9 is cut to 1 and -0.5 to 0. Spaces in a filter are kept and unknown
  // members ignored.
  const auto read = vantu::ParseQueriesFile(R"({"Queries": [
      5, {"type": 0}, {"filter": "a"}, {"type": 0, "filter": ""},
      {"type": true, "filter": "b"}, {"type": 1.9, "filter": "c"}, {"type": -0.5, "filter": "d", "color": "#123456"},
      {"type": 7, "filter": "e", "visible": false}, {"type": false, "filter": " f ", "extra": 1}]})");
  ASSERT_TRUE(read.has_value()) << read.error().text.toStdString();
  const QString invalid("The filter is not valid, can't create a query.");
  const QString empty("The filter is empty, can't create a query.");
  // Where a warning is given, the remaining members are fillers and are not compared. Otherwise
  // they show the defaults: without a colour member the colour stays empty, and without a visible
  // member the query is shown.
  struct Expected
  {
    QString warning;
    std::string filter;
    int32_t type;
    std::string color;
    bool visible;
  } expected[] = {
    {invalid, "", 0, "", true},
    {invalid, "", 0, "", true},
    {invalid, "", 0, "", true},
    {empty, "", 0, "", true},
    {"", "b", 1, "", true},
    {"", "c", 1, "", true},
    {"", "d", 0, "#123456", true},
    {"", "e", 7, "", false},  // stored unchecked
    {"", " f ", 0, "", true},
  };
  // Skipped elements keep their place in the result, so the sizes agree and one index serves both
  // lists.
  ASSERT_EQ(read->size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i)
  {
    SCOPED_TRACE(i);
    const vantu::QueryFileElement& element = (*read)[i];
    if (!expected[i].warning.isEmpty())
    {
      // A skipped element has no query, so the checks on its members must not be reached.
      EXPECT_EQ(element.query, nullptr);
      EXPECT_EQ(element.skipped.title, "Error in filtering...");
      EXPECT_EQ(element.skipped.text, expected[i].warning);
      continue;
    }
    ASSERT_NE(element.query, nullptr);
    EXPECT_EQ(element.query->info.filter, expected[i].filter);
    EXPECT_EQ(element.query->info.type, expected[i].type);
    EXPECT_EQ(element.query->color, expected[i].color);
    EXPECT_EQ(element.query->visible, expected[i].visible);
  }
}
}  // namespace
