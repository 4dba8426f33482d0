/*
 * Checks the conversion between theme JSON and editor colours, and the reading and writing of
 * theme files. A ThemeDocument loads a JSON text and gives out a colour for each editable key, and
 * write() merges a map of such colours back into the loaded document, adding the colours derived
 * from them. The helpers run that round trip on themes from the resources and parse the result, so
 * tests can compare single members. The last test puts the same kind of text through ReadThemeFile
 * and WriteThemeFile in a temporary directory.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "editor/file_fixture.h"
#include "stylesheet.h"
#include "utils/theme_document.h"
#include "utils/theme_file.h"

namespace
{

// The colours of a loaded theme as the editor's cells would hold them.
QMap<QString, QColor> cellsOf(const ThemeDocument& document)
{
  QMap<QString, QColor> colors;
  for (const ThemeColorKey& key : ThemeDocument::EditableColors())
  {
    colors.insert(key.key, document.color(key));
  }
  return colors;
}

QJsonObject written(const QString& theme, const QMap<QString, QColor>& changes = {})
{
  ThemeDocument document;
  document.load(ThemeJsonText(theme, ":/resources"));
  QMap<QString, QColor> colors = cellsOf(document);
  // Changes are keyed by member name without the section, and replace the loaded colour under the
  // same name.
  colors.insert(changes);
  return QJsonDocument::fromJson(document.write(colors).toUtf8()).object();
}

QString member(const QJsonObject& theme, const char* section, const char* key)
{
  return theme.value(section).toObject().value(key).toString();
}

}  // namespace

TEST(ThemeDocument, WritesTheDerivedFillsAndTextColoursForDarkAndLightBases)
{
  struct Case
  {
    const char* theme;
    const char* fill;
    const char* shaded;
    const char* title;
    const char* faded;
  };
  // The four gradient stops take two values: 0 and 1 carry the fill, 2 and 3 the shaded tone. Text
  // follows the base, white on dark and #222222 on light.
  for (const Case& c : {Case{"dark", "#2b3558", "#1a1f36", "#ffffff", "#e9eaee"},
                        Case{"light", "#f4f8f8", "#f7f3f3", "#222222", "#373737"}})
  {
    const QJsonObject theme = written(c.theme);
    EXPECT_EQ(member(theme, "NodeStyle", "GradientColor0"), c.fill) << c.theme;
    EXPECT_EQ(member(theme, "NodeStyle", "GradientColor1"), c.fill) << c.theme;
    EXPECT_EQ(member(theme, "NodeStyle", "GradientColor2"), c.shaded) << c.theme;
    EXPECT_EQ(member(theme, "NodeStyle", "GradientColor3"), c.shaded) << c.theme;
    EXPECT_EQ(member(theme, "EmbeddedWidgetStyle", "text_color"), c.title) << c.theme;
    EXPECT_EQ(member(theme, "EmbeddedWidgetStyle", "general_type"), c.title) << c.theme;
    EXPECT_EQ(member(theme, "EmbeddedWidgetStyle", "text_faded"), c.faded) << c.theme;
    // Both grids take the background colour, so their lines do not stand out from it.
    EXPECT_EQ(member(theme, "GraphicsViewStyle", "FineGridColor"), member(theme, "GraphicsViewStyle", "BackgroundColor"));
    EXPECT_EQ(member(theme, "GraphicsViewStyle", "CoarseGridColor"), member(theme, "GraphicsViewStyle", "BackgroundColor"));
    EXPECT_EQ(theme.value("theme").toString(), c.theme);
  }
}

TEST(ThemeDocument, ColoursAreWrittenByTheirAlpha)
{
  struct Case
  {
    QColor color;
    const char* text;
  };
  // Alpha is written as a fraction with two decimals: 128/255 = 0.502 gives 0.50, 1/255 = 0.004
  // gives 0.00 and 254/255 = 0.996 gives 1.00. Full alpha gives the hexadecimal form, and zero
  // gives transparent, which drops the red, green and blue values. An invalid colour becomes
  // black.
  for (const Case& c : {Case{QColor(0x2b, 0x35, 0x58), "#2b3558"}, Case{QColor(1, 2, 3, 128), "rgba(1,2,3,0.50)"},
                        Case{QColor(1, 2, 3, 1), "rgba(1,2,3,0.00)"}, Case{QColor(1, 2, 3, 254), "rgba(1,2,3,1.00)"},
                        Case{QColor(1, 2, 3, 0), "transparent"}, Case{QColor(), "#000000"}})
  {
    EXPECT_EQ(ThemeDocument::ColorText(c.color), c.text);
  }
}

TEST(ThemeDocument, ATranslucentColourReadsBackAsWritten)
{
  const QJsonObject theme = written("dark", {{"SuccessColor", QColor(10, 20, 30, 128)}});
  ThemeDocument reloaded;
  reloaded.load(QString::fromUtf8(QJsonDocument(theme).toJson()));
  // Two decimals are enough here: 0.50 * 255 = 127.5, which rounds back to 128.
  EXPECT_EQ(reloaded.color({"BehaviorTreeNodeStyle", "SuccessColor"}), QColor(10, 20, 30, 128));
}

TEST(ThemeDocument, DarkerBecomesDarkAndKeepsItsColoursInHexadecimal)
{
  const QJsonObject theme = written("darker", {{"FailureColor", QColor(Qt::magenta)}});
  EXPECT_EQ(theme.value("theme").toString(), "dark");
  // The caller changed neither this colour nor the next, so they show how the theme's own values
  // look after the round trip.
  EXPECT_EQ(member(theme, "EmbeddedWidgetStyle", "port_line_highlight_border"), "#ffff00");
  EXPECT_EQ(member(theme, "EmbeddedWidgetStyle", "port_line_text"), "#bbffff");
  EXPECT_EQ(member(theme, "BehaviorTreeNodeStyle", "FailureColor"), "#ff00ff");
}

TEST(ThemeDocument, MembersTheEditorDoesNotShowPassThrough)
{
  ThemeDocument document;
  document.load(R"({"theme": "dark", "Extra": {"kept": 1},
    "NodeStyle": {"PenWidth": 2.5, "ShadowColor": "#123456", "GradientColor1": "red", "GradientColor0": "#2b3558"},
    "EmbeddedWidgetStyle": {"control_type": "#ff69c3", "text_faded": "red"}})");
  const QJsonObject theme = QJsonDocument::fromJson(document.write(cellsOf(document)).toUtf8()).object();
  EXPECT_EQ(theme.value("NodeStyle").toObject().value("PenWidth").toDouble(), 2.5);
  EXPECT_EQ(member(theme, "NodeStyle", "ShadowColor"), "#123456");
  EXPECT_EQ(member(theme, "EmbeddedWidgetStyle", "control_type"), "#ff69c3");
  EXPECT_EQ(theme.value("Extra").toObject().value("kept").toInt(), 1);
  // GradientColor1 and text_faded are derived, so the red found in the input is overwritten; the
  // former takes the value of GradientColor0.
  EXPECT_EQ(member(theme, "NodeStyle", "GradientColor1"), "#2b3558");
  EXPECT_NE(member(theme, "EmbeddedWidgetStyle", "text_faded"), "red");
}

TEST(ThemeDocument, TextThatIsNotAThemeLoadsEmptyAndIsRefusedByTheCheck)
{
  ThemeDocument document;
  document.load("not json");
  EXPECT_FALSE(document.isBaseThemeDark());
  for (const ThemeColorKey& key : ThemeDocument::EditableColors())
  {
    // Text that could not be read gives invalid colours rather than some default, so a caller can
    // tell that nothing was loaded.
    EXPECT_FALSE(document.color(key).isValid()) << key.key;
  }
  EXPECT_EQ(ThemeDocument::EditableColors().size(), 25U);

  struct Case
  {
    QString text;
    bool theme;
  };
  // The array and the object with only a theme name are both valid JSON, so the check has to look
  // at the content as well as the syntax.
  for (const Case& c : {Case{"not json", false}, Case{"[1, 2]", false}, Case{R"({"theme": "dark"})", false},
                        Case{ThemeJsonText("light", ":/resources"), true}})
  {
    EXPECT_EQ(ThemeDocument::CheckTheme(c.text).has_value(), c.theme) << c.text.left(40).toStdString();
  }
}

TEST(ThemeFile, ReadsThemesOnlyAndReportsWhatItRefuses)
{
  QTemporaryDir dir;
  const QString theme = ThemeJsonText("dark", ":/resources");
  const QString good = test_support::writeFile(dir, "good.btthm", theme.toUtf8());
  const auto read = ReadThemeFile(good);
  // The streamed read.error() is evaluated only if the assertion fails, which is when the result
  // holds an error.
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(*read, theme);

  struct Case
  {
    QString path;
    const char* error;
  };
  QByteArray huge = theme.toUtf8();
  // JSON allows trailing spaces, so this is still a valid theme, over the limit by its own length;
  // size is the one reason to refuse it.
  huge.append(QByteArray(kMaxThemeFileSize, ' '));
  for (const Case& c :
       {Case{test_support::writeFile(dir, "huge.btthm", huge), "larger than 1 MiB"},
        Case{test_support::writeFile(dir, "list.btthm", "[1]"), "list.btthm is not a theme"},
        Case{test_support::writeFile(dir, "partial.btthm", R"({"NodeStyle": {}})"), "GraphicsViewStyle"},
        Case{dir.filePath("missing.btthm"), "No such file"}})
  {
    const auto refused = ReadThemeFile(c.path);
    ASSERT_FALSE(refused.has_value()) << c.path.toStdString();
    EXPECT_NE(refused.error().find(c.error), std::string::npos) << refused.error();
  }

  const QString copy = dir.filePath("copy.btthm");
  ASSERT_TRUE(WriteThemeFile(copy, theme).has_value());
  EXPECT_EQ(test_support::readFile(copy), theme.toUtf8());
  EXPECT_FALSE(WriteThemeFile(dir.filePath("no/such/dir/x.btthm"), theme).has_value());
}
