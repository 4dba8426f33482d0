/*
 * Checks the path from a theme to a finished style sheet. ThemeJsonText picks the theme's JSON,
 * PaletteFromTemplate fills its colours into the palette of a template, and
 * ApplyPaletteToStyleSheet cuts the palette out and puts its values into the rest. Small texts
 * made in the tests pin down the parsing rules, and the real resources are then run through the
 * same functions. Errors arrive as std::runtime_error, whose message is compared.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>

#include <stdexcept>
#include <string>

#include "stylesheet.h"

namespace
{

// Gives an empty string when the file cannot be opened, so callers have to check for content
// before comparing.
QString readResource(const QString& path)
{
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Turns the thrown message into a return value for comparison. Only std::runtime_error is caught;
// another type of exception would fail the test.
std::string failureOf(const QString& text)
{
  try
  {
    ApplyPaletteToStyleSheet(text);
  }
  catch (const std::runtime_error& error)
  {
    return error.what();
  }
  return "no failure";
}

const QString kStart = "//------- PALETTE START --------\n";
const QString kEnd = "//------- PALETTE END --------\n";

TEST(ApplyPaletteToStyleSheet, ReplacesTheFirstPlaceholderOfEachBodyLine)
{
  // Text up to the start marker is dropped. On the first body line only ${fg} is replaced and
  // ${bg} stays as it is. Each line is written with a newline, so "plain" gains one at the end.
  const QString text = "ignored ${before}\n" + kStart + "fg: #111111\nbg: #222222\n" + kEnd +
                       "A { color: ${fg}; background: ${bg}; }\nB { color: ${bg}; }\n\nplain";
  EXPECT_EQ(ApplyPaletteToStyleSheet(text),
            "A { color: #111111; background: ${bg}; }\nB { color: #222222; }\n\nplain\n");
}

TEST(ApplyPaletteToStyleSheet, PaletteLineRules)
{
  // The line defining "last" contains the end marker's words, so it closes the palette and still
  // counts as an entry. With its spaces gone the value is "end//PALETTEEND". The body starts on
  // the next line, and the empty piece after its final newline adds one more newline to the
  // result.
  const QString text = kStart +
                       "  spaced name :  # 12 34 56 \r\n"  // spaces and carriage returns vanish
                       "tab:\tx\n"                         // tabs stay
                       "url: http://host\n"                // a second colon: no entry
                       "first: one\nfirst: two\n"          // the first definition holds
                       "last: end // PALETTE END\n"        // the end line is a palette line too
                       "${spacedname}\n${tab}\n${first}\n${last}\n";
  EXPECT_EQ(ApplyPaletteToStyleSheet(text), "#123456\n\tx\none\nend//PALETTEEND\n\n");
  EXPECT_EQ(failureOf(kStart + "url: http://host\n" + kEnd + "${url}"),
            "Problem loading stylesheet: can't find palette id: url");
}

TEST(ApplyPaletteToStyleSheet, MissingMarkersGiveTheEmptyStyleSheet)
{
  EXPECT_EQ(ApplyPaletteToStyleSheet("a: b\nQWidget { color: ${a}; }"), QString());
  // A start marker without an end gives an empty sheet too, rather than an error about the
  // placeholder.
  EXPECT_EQ(ApplyPaletteToStyleSheet(kStart + "a: b\nQWidget { color: ${a}; }"), QString());
}

TEST(ApplyPaletteToStyleSheet, PlaceholderErrors)
{
  EXPECT_EQ(failureOf(kStart + "a: b\n" + kEnd + "ok ${a}\nQWidget { color: ${missing}; }"),
            "Problem loading stylesheet: can't find palette id: missing");
  // The placeholder is never closed, so this error comes up even though the id "a" exists.
  EXPECT_EQ(failureOf(kStart + "a: b\n" + kEnd + "QWidget { color: ${a;"),
            "problem loading stylesheet. Unclosed ${}");
}

TEST(ApplicationStyleSheet, PaletteHoldsTheLightColoursAndEveryImageExists)
{
  const QString text = readResource(":/resources/stylesheet_light.qss");
  const struct
  {
    const char* name;
    const char* value;
  } palette[] = {
      {"theme", "light"},
      {"widget_background", "#ffffff"},
      {"main_background", "#eeeeee"},
      {"default_text", "#111111"},
      {"disabled_text", "#666666"},
      {"widget_background_disabled", "#dddde0"},
      {"background_hover", "#2ec27e"},
      {"border_default", "#666666"},
      {"border_hover", "#2ec27e"},
      {"border_checked", "#2ec27e"},
      {"item_selection_background", "#c8e9da"},
  };
  for (const auto& entry : palette)
  {
    // Builds a tiny sheet from the real palette and a single placeholder, so the result is just
    // that entry's value and a newline.
    const QString probe = kStart + text.section(kStart, 1).section(kEnd, 0, 0) + "\n" + kEnd + "${" + entry.name + "}";
    EXPECT_EQ(ApplyPaletteToStyleSheet(probe), QString(entry.value) + "\n") << entry.name;
  }

  const QString sheet = ApplyPaletteToStyleSheet(text);
  ASSERT_FALSE(sheet.isEmpty());
  EXPECT_FALSE(sheet.contains("${"));
  EXPECT_FALSE(sheet.contains("PALETTE"));
  QStringList images;
  // The capture group holds the path between the brackets of url(...). Duplicates are removed
  // before counting, as several rules may share an image.
  for (const auto& match : QRegularExpression(R"(url\(([^)]+)\))").globalMatch(sheet))
  {
    images << match.captured(1);
  }
  images.removeDuplicates();
  EXPECT_EQ(images.size(), 24);
  for (const QString& image : images)
  {
    EXPECT_TRUE(image.startsWith(":/style_light/")) << image.toStdString();
    EXPECT_TRUE(QFile::exists(image)) << image.toStdString();
  }
}

class EmbeddedTemplate : public ::testing::TestWithParam<const char*>
{
};

TEST_P(EmbeddedTemplate, EveryBuiltInThemeFillsTheWholePalette)
{
  const QString json = ThemeJsonText(GetParam(), ":/resources");
  const QString filled = PaletteFromTemplate(json);
  const QJsonObject colours = QJsonDocument::fromJson(json.toUtf8()).object()["EmbeddedWidgetStyle"].toObject();
  ASSERT_EQ(colours.size(), 22);
  for (auto it = colours.begin(); it != colours.end(); ++it)
  {
    // The newlines on both sides tie the match to a whole line; without them a key could match the
    // tail of a longer one.
    EXPECT_TRUE(filled.contains("\n" + it.key() + ": " + it.value().toString() + "\n")) << it.key().toStdString();
  }
  const QString sheet = ApplyPaletteToStyleSheet(filled);
  ASSERT_FALSE(sheet.isEmpty());
  EXPECT_FALSE(sheet.contains("${"));
  EXPECT_TRUE(sheet.contains("QTextEdit#embeddedPortLineEdit"));
}

INSTANTIATE_TEST_SUITE_P(BuiltInThemes, EmbeddedTemplate, ::testing::Values("dark", "darker", "light"));

TEST(PaletteFromTemplate, DarkTextColourBecomesAnEntry)
{
  const QString filled = PaletteFromTemplate(ThemeJsonText("dark", ":/resources"));
  EXPECT_TRUE(filled.contains("\ntext_color: white\n"));
  EXPECT_TRUE(ApplyPaletteToStyleSheet(filled).contains("color: white;"));
}

TEST(PaletteFromTemplate, MissingColourFailsWhenApplied)
{
  // QJsonObject is a value type, so the inner object is a copy and has to be put back into the
  // theme after the changes.
  QJsonObject theme = QJsonDocument::fromJson(ThemeJsonText("dark", ":/resources").toUtf8()).object();
  QJsonObject colours = theme["EmbeddedWidgetStyle"].toObject();
  colours.remove("control_type");
  colours["text_color"] = 42;  // not a text: an empty value
  theme["EmbeddedWidgetStyle"] = colours;
  const QString filled = PaletteFromTemplate(QString::fromUtf8(QJsonDocument(theme).toJson()));
  // The removed colour leaves a line without a colon, which is no palette entry. Filling the
  // template therefore succeeds, and the error appears only when a placeholder asks for
  // control_type.
  EXPECT_TRUE(filled.contains("\ncontrol_type;\n"));
  EXPECT_TRUE(filled.contains("\ntext_color: \n"));
  EXPECT_EQ(failureOf(filled), "Problem loading stylesheet: can't find palette id: control_type");
}

TEST(PaletteFromTemplate, ThemeWithoutEmbeddedColoursFails)
{
  // The cases are empty text, invalid JSON, a missing section, an empty section and a section that
  // is no object; they share one message.
  for (const char* json : {"", "not json", "{}", R"({"EmbeddedWidgetStyle": {}})", R"({"EmbeddedWidgetStyle": 3})"})
  {
    try
    {
      PaletteFromTemplate(json);
      ADD_FAILURE() << json;
    }
    catch (const std::runtime_error& error)
    {
      EXPECT_STREQ(error.what(), "Error in JSON file") << json;
    }
  }
}

TEST(ThemeJsonText, ChoosesTheBuiltInOrTheCustomTheme)
{
  const QString dark = readResource(":/resources/editor_style_dark.json");
  ASSERT_FALSE(dark.isEmpty());
  // A stored custom style would change what "custom" returns, so it is cleared before the fallback
  // to the dark theme is tested.
  QSettings().remove("Settings::user_custom_style");
  EXPECT_EQ(ThemeJsonText("light", ":/resources"), readResource(":/resources/editor_style_light.json"));
  EXPECT_EQ(ThemeJsonText("darker", ":/resources"), readResource(":/resources/editor_style_darker.json"));
  EXPECT_EQ(ThemeJsonText("Dark", ":/resources"), dark);
  EXPECT_EQ(ThemeJsonText("custom", ":/resources"), dark);
  EXPECT_EQ(ThemeJsonText("dark", ":/nowhere"), QString());

  QSettings().setValue("Settings::user_custom_style", "not even json");
  // The stored text comes back as it is, without being parsed, and affects only the "custom"
  // theme.
  EXPECT_EQ(ThemeJsonText("custom", ":/resources"), "not even json");
  EXPECT_EQ(ThemeJsonText("dark", ":/resources"), dark);
  // QSettings outlives the test, so the value is removed to keep it from reaching other tests.
  QSettings().remove("Settings::user_custom_style");
}

}  // namespace
