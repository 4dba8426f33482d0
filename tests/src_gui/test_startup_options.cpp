/*
 * Checks how StartupOptions reads the command line: ports, the screenshot delay, the splash rule,
 * plain values, refused input and the mode chosen by a file's suffix. Most tests go through a
 * helper that parses an argument list, expects success and returns the options for querying. Bad
 * numbers do not make parsing fail; they show up only in the typed getters, as no port or a delay
 * of zero.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <optional>

#include "startup_options.h"

namespace
{
// Puts a program name in front, since parse expects the list to begin with one, as argv does. A
// failed parse is reported but does not end the test, and the object is still returned.
std::unique_ptr<StartupOptions> parsed(const QStringList& arguments)
{
  auto options = std::make_unique<StartupOptions>();
  EXPECT_TRUE(options->parse(QStringList{"vantu2"} + arguments)) << options->errorText().toStdString();
  return options;
}

struct PortCase
{
  // The raw text of the argument; the port is empty where that text must be refused.
  const char* value;
  std::optional<quint16> port;
};

// GoogleTest finds this by argument type and shows the value's text in test output instead of raw
// bytes.
void PrintTo(const PortCase& value, std::ostream* out)
{
  *out << '"' << value.value << '"';
}

class MarionexPortTest : public ::testing::TestWithParam<PortCase>
{
};

TEST_P(MarionexPortTest, AcceptsOnlyDecimalPortsFromOneTo65535)
{
  EXPECT_EQ(parsed({"--marionex-port", GetParam().value})->marionexPort(), GetParam().port);
}

// The limits are tested from both sides: 1 and 65535 pass, 0 and 65536 do not. "0x50" is refused
// because a base prefix is not decimal.
INSTANTIATE_TEST_SUITE_P(Values, MarionexPortTest,
                         ::testing::Values(PortCase{"1", 1}, PortCase{"65535", 65535}, PortCase{"0", std::nullopt},
                                           PortCase{"65536", std::nullopt}, PortCase{"-80", std::nullopt},
                                           PortCase{"abc", std::nullopt}, PortCase{"0x50", std::nullopt},
                                           PortCase{"99999999999", std::nullopt}, PortCase{"", std::nullopt}));

TEST(StartupOptions, DelayDefaultsTo1500AndFallsBackToZero)
{
  EXPECT_EQ(parsed({})->screenshotDelay(), 1500);
  EXPECT_EQ(parsed({"--delay", "250"})->screenshotDelay(), 250);
  EXPECT_EQ(parsed({"--delay", "0"})->screenshotDelay(), 0);
  // The default of 1500 applies only when the option is absent; a value that is not a whole number
  // gives 0 instead.
  EXPECT_EQ(parsed({"--delay", "soon"})->screenshotDelay(), 0);
  EXPECT_EQ(parsed({"--delay", "1.5"})->screenshotDelay(), 0);
  // A negative delay would keep a single-shot timer from ever firing.
  EXPECT_EQ(parsed({"--delay", "-5"})->screenshotDelay(), 0);
}

TEST(StartupOptions, EachOfNosplashFileAndScreenshotSkipsTheSplash)
{
  EXPECT_FALSE(parsed({})->skipSplash());
  // A delay or a recording alone leaves the splash in place.
  EXPECT_FALSE(parsed({"--delay", "10", "--record", "r.json"})->skipSplash());
  EXPECT_TRUE(parsed({"--nosplash"})->skipSplash());
  EXPECT_TRUE(parsed({"-f", "a.xml"})->skipSplash());
  EXPECT_TRUE(parsed({"--file", "a.xml"})->skipSplash());
  EXPECT_TRUE(parsed({"--screenshot", "out.png"})->skipSplash());
}

TEST(StartupOptions, ValuesAreReadBack)
{
  const auto options =
      parsed({"--file", "/x/t.xml", "--record", "/x/r.json", "--screenshot", "/x/s.png", "--marionex-port", "9000"});
  EXPECT_EQ(options->value(StartupOptions::File), "/x/t.xml");
  EXPECT_EQ(options->value(StartupOptions::Record), "/x/r.json");
  EXPECT_EQ(options->value(StartupOptions::Screenshot), "/x/s.png");
  EXPECT_TRUE(options->isSet(StartupOptions::MarionexPort));
  EXPECT_FALSE(options->isSet(StartupOptions::NoSplash));
}

TEST(StartupOptions, UnknownOptionsAndMissingValuesAreRefused)
{
  StartupOptions unknown;
  EXPECT_FALSE(unknown.parse({"vantu2", "--colour"}));
  EXPECT_TRUE(unknown.errorText().contains("colour"));
  StartupOptions missing;
  // The option is known, but the list ends before its value, so parsing itself has to fail.
  EXPECT_FALSE(missing.parse({"vantu2", "--screenshot"}));
  EXPECT_FALSE(missing.errorText().isEmpty());
}

TEST(StartupOptions, FileSuffixSelectsTheMode)
{
  // Case is ignored and only the last suffix counts: "a.xml.bak" gives no mode, while
  // "archive.tar.fbl" gives Log Replay. An empty mode means the suffix selects nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"/t/a.xml", "Editor"},         {"/t/a.XML", "Editor"},        {"p.btproj", "Editor"},
      {"/t/run.btlog", "Log Replay"}, {"run.SQLL", "Log Replay"},    {"run.db3", "Log Replay"},
      {"run.fbl", "Log Replay"},      {"/t/notes.txt", ""},          {"/t/noext", ""},
      {"/t/a.xml.bak", ""},           {"/t/archive.tar.fbl", "Log Replay"},
  };
  for (const auto& [path, mode] : cases)
  {
    EXPECT_EQ(StartupOptions::modeForFile(path), QString(mode)) << path;
  }
}
}  // namespace
