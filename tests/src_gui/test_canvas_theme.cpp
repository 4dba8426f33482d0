/*
 * Checks how theme JSON ends up in the process-wide view, node and connection records. Tests load
 * a theme text and compare the records with expected values, as a whole or field by field. A load
 * lays the theme over the current records instead of starting afresh, so what a test loaded before
 * is part of what it expects after. Colours, sizes and opacity each answer bad input in their own
 * way. The last test gives one broken text to three consumers: the canvas records take what they
 * can, while the node style and the stylesheet throw.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

#include <bt_graphics/bt_connection_style.h>
#include <bt_graphics/bt_node_style.h>
#include <bt_graphics/bt_view_style.h>

#include "stylesheet.h"
#include "utils/node_style.h"
#include "utils/theme_json.h"

namespace
{

using BtGraphics::BtConnectionStyle;
using BtGraphics::BtNodeStyle;
using BtGraphics::BtViewStyle;

QString readFile(const QString& path)
{
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The canvas records are process-wide: each test starts from the built-in defaults.
class CanvasThemeTest : public ::testing::Test
{
protected:
  // Needed because a theme leaves fields it does not mention alone: without the reset, values from
  // an earlier test would show through.
  void SetUp() override
  {
    BtGraphics::defaultViewStyle() = BtViewStyle{};
    BtGraphics::defaultNodeStyle() = BtNodeStyle{};
    BtGraphics::defaultConnectionStyle() = BtConnectionStyle{};
  }
};

struct ThemeRecords
{
  const char* theme;
  BtViewStyle view;
  BtNodeStyle node;
  BtConnectionStyle connection;
};

ThemeRecords darkRecords(const char* theme)
{
  ThemeRecords r{theme, {}, {}, {}};
  r.view = {QColor("#333344"), QColor("#333344"), QColor("#333344")};
  r.node.NormalBoundaryColor = QColor(255, 255, 255);
  r.node.SelectedBoundaryColor = QColor("cyan");
  r.node.GradientColor0 = QColor("#2b3558");
  r.node.GradientColor1 = r.node.GradientColor2 = r.node.GradientColor3 = QColor("#1a2036");
  r.node.ShadowColor = QColor(Qt::transparent);
  r.node.FontColor = QColor("white");
  r.node.FontColorFaded = QColor("#dddddd");
  r.node.ConnectionPointColor = r.node.FilledConnectionPointColor = QColor("darkcyan");
  r.node.ErrorColor = QColor("red");
  r.node.WarningColor = QColor(238, 238, 0);
  r.node.PenWidth = 1.0;
  r.node.HoveredPenWidth = 1.5;
  r.node.ConnectionPointDiameter = 8.0;
  r.node.Opacity = 1.0;
  // Values go by position, five colours and then three sizes: two swapped colours would still
  // compile and only show as a failed comparison.
  r.connection = {QColor("gray"), QColor("darkcyan"), QColor("cyan"), QColor(Qt::transparent),
                  QColor("lightcyan"), 3.0, 2.0, 10.0};
  return r;
}

ThemeRecords lightRecords()
{
  ThemeRecords r{"light", {}, {}, {}};
  r.view = {QColor("#ffffff"), QColor("#ffffff"), QColor("#ffffff")};
  r.node.NormalBoundaryColor = QColor(40, 40, 40);
  r.node.SelectedBoundaryColor = QColor("#269963");
  r.node.GradientColor0 = r.node.GradientColor1 = QColor("#f4f8f8");
  r.node.GradientColor2 = r.node.GradientColor3 = QColor("#f8f4f4");
  r.node.ShadowColor = QColor(Qt::transparent);
  r.node.FontColor = QColor("#111111");
  r.node.FontColorFaded = QColor("#222222");
  r.node.ConnectionPointColor = QColor(150, 150, 169);
  r.node.FilledConnectionPointColor = QColor("#444444");
  r.node.ErrorColor = QColor("red");
  r.node.WarningColor = QColor(238, 238, 0);
  r.node.PenWidth = 1.0;
  r.node.HoveredPenWidth = 1.5;
  r.node.ConnectionPointDiameter = 6.0;
  r.node.Opacity = 1.0;
  r.connection = {QColor("gray"), QColor("#666666"), QColor("#ee5500"), QColor(Qt::transparent),
                  QColor("darkorange"), 2.0, 2.0, 6.0};
  return r;
}

TEST_F(CanvasThemeTest, BuiltInThemesFillEveryField)
{
  // There is no reset between the three loads. Darker expects the same values as dark, so a key
  // missing from it would not show here; the test of the keys below covers that.
  for (const ThemeRecords& expected : {darkRecords("dark"), darkRecords("darker"), lightRecords()})
  {
    loadBtGraphicsStylesFromJson(ThemeJsonText(expected.theme, ":/resources"));
    EXPECT_EQ(BtGraphics::defaultViewStyle(), expected.view) << expected.theme;
    EXPECT_EQ(BtGraphics::defaultNodeStyle(), expected.node) << expected.theme;
    EXPECT_EQ(BtGraphics::defaultConnectionStyle(), expected.connection) << expected.theme;
  }
}

TEST_F(CanvasThemeTest, BuiltInThemesHoldEveryKey)
{
  // QJsonObject gives its keys in sorted order, so these lists have to be sorted too. The
  // comparison is exact: a key missing from a theme fails, and so does one too many.
  const QStringList view{"BackgroundColor", "CoarseGridColor", "FineGridColor"};
  const QStringList node{"ConnectionPointColor", "ConnectionPointDiameter", "DashedBoundaryColor", "ErrorColor",
                         "FilledConnectionPointColor", "FontColor", "FontColorFaded", "GradientColor0",
                         "GradientColor1", "GradientColor2", "GradientColor3", "HoveredPenWidth",
                         "NormalBoundaryColor", "Opacity", "PenWidth", "SelectedBoundaryColor", "ShadowColor",
                         "WarningColor"};
  const QStringList connection{"ConstructionColor", "ConstructionLineWidth", "HoveredColor", "LineWidth",
                               "NormalColor", "PointDiameter", "SelectedColor", "SelectedHaloColor",
                               "UseDataDefinedColors"};
  const QStringList roles{"CommentColor", "FailureColor", "LockedBackground", "RunningColor", "SuccessColor"};
  for (const char* name : {"dark", "darker", "light"})
  {
    const QJsonObject theme = QJsonDocument::fromJson(readFile(QString(":/resources/editor_style_%1.json").arg(name)).toUtf8()).object();
    EXPECT_EQ(theme.keys(), (QStringList{"BehaviorTreeNodeStyle", "ConnectionStyle", "EmbeddedWidgetStyle",
                                         "GraphicsViewStyle", "NodeStyle", "theme"}))
        << name;
    EXPECT_EQ(theme["GraphicsViewStyle"].toObject().keys(), view) << name;
    EXPECT_EQ(theme["NodeStyle"].toObject().keys(), node) << name;
    EXPECT_EQ(theme["ConnectionStyle"].toObject().keys(), connection) << name;
    EXPECT_EQ(theme["BehaviorTreeNodeStyle"].toObject().keys(), roles) << name;
    EXPECT_EQ(theme["EmbeddedWidgetStyle"].toObject().size(), 22) << name;
    EXPECT_EQ(theme["theme"].toString(), name);
  }
}

TEST_F(CanvasThemeTest, ThemeChangesOnlyTheKeysItHolds)
{
  loadBtGraphicsStylesFromJson(ThemeJsonText("dark", ":/resources"));
  BtNodeStyle expected = BtGraphics::defaultNodeStyle();
  const BtConnectionStyle connection = BtGraphics::defaultConnectionStyle();
  const BtViewStyle view = BtGraphics::defaultViewStyle();

  // PenWidth goes from dark's 1.0 to 2.0. DashedBoundaryColor is a key the built-in themes hold,
  // yet setting it is expected to leave the node record as it was.
  loadBtGraphicsStylesFromJson(R"({"NodeStyle": {"PenWidth": 2, "DashedBoundaryColor": "red"}})");
  expected.PenWidth = 2.0;
  EXPECT_EQ(BtGraphics::defaultNodeStyle(), expected);
  EXPECT_EQ(BtGraphics::defaultConnectionStyle(), connection);
  EXPECT_EQ(BtGraphics::defaultViewStyle(), view);

  // Text that is no JSON, an array in place of an object, or a number in place of a section is
  // passed over, and the pen width stays at 2.0.
  for (const char* text : {"", "not json", "[1, 2]", R"({"NodeStyle": 5})"})
  {
    loadBtGraphicsStylesFromJson(text);
    EXPECT_EQ(BtGraphics::defaultNodeStyle(), expected) << text;
  }
}

TEST_F(CanvasThemeTest, UnreadableColourIsStoredAsTheInvalidColour)
{
  // The delimiter js is needed because the text itself holds a closing bracket followed by a
  // quote, which would end a plain raw string.
  loadBtGraphicsStylesFromJson(R"js({"GraphicsViewStyle": {"BackgroundColor": [1, 2]},
                                  "ConnectionStyle": {"HoveredColor": "rgba(1,2,3,0.50)"}})js");
  // A colour that cannot be read overwrites the field with an invalid colour; it does not keep the
  // current one, as a bad size does.
  EXPECT_FALSE(BtGraphics::defaultViewStyle().BackgroundColor.isValid());
  // Alpha given as a fraction is scaled to 255 and rounded: 0.50 * 255 = 127.5, which becomes 128.
  EXPECT_EQ(BtGraphics::defaultConnectionStyle().HoveredColor, QColor(1, 2, 3, 128));
}

TEST_F(CanvasThemeTest, SizesThatAreNotPositiveNumbersKeepTheCurrentValue)
{
  // Each entry is put into the JSON as it stands, so the first is the string "2" and not the
  // number 2.
  for (const char* value : {"\"2\"", "0", "-1", "null", "true", "[]"})
  {
    const QString number = QString::fromLatin1(value);
    loadBtGraphicsStylesFromJson(QString(R"({"NodeStyle": {"PenWidth": %1, "HoveredPenWidth": %1,
                                   "ConnectionPointDiameter": %1, "Opacity": %1},
                                   "ConnectionStyle": {"LineWidth": %1, "ConstructionLineWidth": %1,
                                   "PointDiameter": %1}})")
                                     .arg(number));
    const BtNodeStyle& node = BtGraphics::defaultNodeStyle();
    const BtConnectionStyle& connection = BtGraphics::defaultConnectionStyle();
    // SetUp assigned default-built records, so an unchanged size equals that of a fresh record; no
    // round changes one, which is why the loop needs no reset.
    EXPECT_EQ(node.PenWidth, BtNodeStyle{}.PenWidth) << value;
    EXPECT_EQ(node.HoveredPenWidth, BtNodeStyle{}.HoveredPenWidth) << value;
    EXPECT_EQ(node.ConnectionPointDiameter, BtNodeStyle{}.ConnectionPointDiameter) << value;
    EXPECT_EQ(connection.LineWidth, BtConnectionStyle{}.LineWidth) << value;
    EXPECT_EQ(connection.ConstructionLineWidth, BtConnectionStyle{}.ConstructionLineWidth) << value;
    EXPECT_EQ(connection.PointDiameter, BtConnectionStyle{}.PointDiameter) << value;
    // Opacity is no size: what the theme says, a non-number being 0.
    EXPECT_EQ(node.Opacity, QJsonDocument::fromJson(QString("[%1]").arg(number).toUtf8()).array()[0].toDouble(0.0))
        << value;
  }
}

TEST_F(CanvasThemeTest, BrokenThemeFileNeverStopsTheProgram)
{
  const QString text = readFile(VANTU_TEST_DATA_DIR "/themes/broken.btthm");
  ASSERT_FALSE(text.isEmpty());
  loadBtGraphicsStylesFromJson(ThemeJsonText("dark", ":/resources"));
  const BtViewStyle view = BtGraphics::defaultViewStyle();
  BtNodeStyle node = BtGraphics::defaultNodeStyle();
  BtConnectionStyle connection = BtGraphics::defaultConnectionStyle();

  loadBtGraphicsStylesFromJson(text);
  // The broken file changes just these three fields over dark: the font colour becomes invalid,
  // the opacity 0.5, and the normal connection colour gets an alpha of 78.
  node.FontColor = QColor();
  node.Opacity = 0.5;
  connection.NormalColor = QColor(12, 34, 56, 78);
  EXPECT_EQ(BtGraphics::defaultViewStyle(), view);
  EXPECT_EQ(BtGraphics::defaultNodeStyle(), node);
  EXPECT_EQ(BtGraphics::defaultConnectionStyle(), connection);

  TreeNodeStyle::Global().loadJSON(ThemeJsonText("dark", ":/resources"));
  // The node style refuses the text with an exception, and its running colour still reads orange
  // afterwards, so the failed load did not disturb it.
  EXPECT_THROW(TreeNodeStyle::Global().loadJSON(text), std::runtime_error);
  EXPECT_EQ(TreeNodeStyle::Global().param(BT::RunningColor), QColor("orange"));

  try
  {
    ApplyPaletteToStyleSheet(PaletteFromTemplate(text));
    ADD_FAILURE() << "the template cannot be complete";
  }
  catch (const std::runtime_error& error)
  {
    // The whole message is compared, so rewording it, or reporting a different id first, breaks
    // this test.
    EXPECT_STREQ(error.what(), "Problem loading stylesheet: can't find palette id: control_type");
  }
}

}  // namespace
