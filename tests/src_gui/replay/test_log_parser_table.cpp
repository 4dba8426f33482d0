/*
 * Checks how the parser table maps a file suffix to a parser and how it words the file dialog's
 * filters. Fake parsers supply suffixes and a format version, and the table is built from them
 * under their names.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "log_parser.h"
#include "replay/log_parser_table.h"

namespace
{
class FakeParser : public LogParser
{
public:
  FakeParser(QString name, QStringList suffixes, bool version3)
    : _name(std::move(name))
    , _suffixes(std::move(suffixes))
    , _version3(version3)
  {
  }
  QStringList acceptingFileSuffix() const override { return _suffixes; }
  QString name() const override { return _name; }
  bool isVersion3() const override { return _version3; }
  // Gives an empty result, since these tests look up parsers but do not read a log with them.
  vantu::Valid parse(const QString&) override { return {}; }

private:
  QString _name;
  QStringList _suffixes;
  bool _version3;
};

std::shared_ptr<LogParser> Parser(QString name, QStringList suffixes, bool version3)
{
  return std::make_shared<FakeParser>(std::move(name), std::move(suffixes), version3);
}
}  // namespace

TEST(LogParserTable, ASuffixClaimedTwiceGoesToTheLastName)
{
  const auto flat = Parser("Flat", {"fbl"}, true);
  const auto second = Parser("Zed", {"log", "zz"}, false);
  const auto first = Parser("Alpha", {"log"}, false);
  // Given out of name order on purpose: "log" is claimed by Alpha and Zed, and Zed wins as the
  // last by name, not by position in this list.
  const LogParserTable table({{"Flat", flat}, {"Zed", second}, {"Alpha", first}});
  EXPECT_EQ(table.parserFor("log"), second);
  EXPECT_EQ(table.parserFor("zz"), second);
  EXPECT_EQ(table.parserFor("fbl"), flat);
  EXPECT_EQ(table.parserFor("FBL"), flat) << "suffixes are compared in any letter case";
  EXPECT_EQ(table.parserFor("Zz"), second);
  EXPECT_EQ(table.parserFor(""), nullptr);

  // The suffixes follow the parsers' names, Alpha's log before Zed's log and zz, and a suffix
  // claimed twice is listed twice.
  const QString v4 = "BehaviorTree 4.x Logs (*.log *.log *.zz )";
  const QString v3 = "BehaviorTree 3.x Logs (*.fbl )";
  // The argument is the suffix whose filter should come first. Without a match, or with one of
  // format 4, the 4.x filter leads.
  EXPECT_EQ(table.dialogFilters("db3"), v4 + ";;" + v3) << "nobody claims the default";
  EXPECT_EQ(table.dialogFilters("log"), v4 + ";;" + v3);
  EXPECT_EQ(table.dialogFilters("fbl"), v3 + ";;" + v4) << "after a log of format 3 trees";
  // An empty table still offers both filters, just without patterns.
  EXPECT_EQ(LogParserTable().dialogFilters("fbl"), "BehaviorTree 4.x Logs ();;BehaviorTree 3.x Logs ()");
}
