/*
 * Checks how theme colours get from JSON text into QColor values and into the role-colour table
 * behind TreeNodeStyle::Global(). The first tests feed single values to readJsonColor and
 * ColorFromText; the fixture tests load whole themes with loadJSON and read the roles back with
 * param. Because the table outlives a test, the fixture reloads the dark theme first, and the
 * later expectations of orange for RunningColor rest on that.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

#include "stylesheet.h"
#include "utils/color_text.h"
#include "utils/node_style.h"
#include "utils/theme_json.h"

namespace
{

QJsonValue json(const char* text)
{
  // A QJsonDocument needs an array or object at the top level, so the value is wrapped in brackets
  // and taken out again; this lets bare strings, numbers and null be tested.
  return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

TEST(ReadJsonColor, NotationTable)
{
  // Array elements that are not whole numbers read as 0, as with 1.5 and "1", and elements after
  // the fourth are ignored. An eight-digit hex text puts alpha first: #80102030 has alpha 0x80 =
  // 128. A fractional alpha is scaled to 255 and rounded, so 0.50 gives 127.5 and then 128.
  const struct
  {
    const char* value;
    QColor expected;
  } cases[] = {
      {"[255, 255, 255]", QColor(255, 255, 255, 255)},
      {"[10, 20, 30, 128]", QColor(10, 20, 30, 128)},
      {"[1.5, 2, 3]", QColor(0, 2, 3)},
      {"[1, 2, 3, 4, 5]", QColor(1, 2, 3, 4)},
      {"[\"1\", 2, 3]", QColor(0, 2, 3)},
      {"\"cyan\"", QColor(0, 255, 255)},
      {"\"#2b3558\"", QColor(0x2b, 0x35, 0x58)},
      {"\"#80102030\"", QColor(0x10, 0x20, 0x30, 128)},
      {"\"#fff\"", QColor(255, 255, 255)},
      {"\"transparent\"", QColor(0, 0, 0, 0)},
      // The form the theme editor writes for translucent colours reads back.
      {"\"rgba(1,2,3,0.50)\"", QColor(1, 2, 3, 128)},
      {"\"rgba(10, 20, 30, 1)\"", QColor(10, 20, 30, 255)},
      {"\"rgba(10,20,30,0.00)\"", QColor(10, 20, 30, 0)},
  };
  for (const auto& c : cases)
  {
    const QColor color = readJsonColor(json(c.value));
    ASSERT_TRUE(color.isValid()) << c.value;
    // QColor's own comparison also looks at the colour spec and 16-bit components; rgba() compares
    // the four 8-bit channels.
    EXPECT_EQ(color.rgba(), c.expected.rgba()) << c.value;
  }
}

TEST(ReadJsonColor, UnreadableValuesGiveTheInvalidColour)
{
  for (const char* value : {"[1, 2]", "[300, 0, 0]", "[-1, 0, 0]", "[0, 0, 0, 256]", "\"\"", "\"nocolour\"",
                            "\"rgba(256,0,0,0.5)\"", "\"rgba(1,2,3,1.5)\"", "\"rgba(1,2,3)\"", "12", "true",
                            "null", "{}"})
  {
    EXPECT_FALSE(readJsonColor(json(value)).isValid()) << value;
  }
}

TEST(ColorFromText, ThemeEditorFormReadsBackExactly)
{
  // Every alpha that the editor can write as two decimals comes back as the same text.
  for (int alpha = 1; alpha < 255; ++alpha)
  {
    // Two decimals cannot tell all 8-bit alphas apart: 2 and 3 are both written as 0.01, and 1
    // becomes 0.00. The test therefore compares the text written again, not the alpha number.
    const QString written = QString("rgba(%1,%2,%3,%4)").arg(10).arg(20).arg(30).arg(alpha / 255.0, 0, 'f', 2);
    const QColor read = ColorFromText(written);
    ASSERT_TRUE(read.isValid()) << written.toStdString();
    EXPECT_EQ(QString("rgba(%1,%2,%3,%4)").arg(10).arg(20).arg(30).arg(read.alpha() / 255.0, 0, 'f', 2), written);
  }
}

// The role-colour table is process-wide: each test starts from the dark theme.
class TreeNodeStyleTest : public ::testing::Test
{
protected:
  void SetUp() override { TreeNodeStyle::Global().loadJSON(ThemeJsonText("dark", ":/resources")); }
};

TEST_F(TreeNodeStyleTest, BuiltInThemesHoldEveryRoleColour)
{
  const struct
  {
    const char* theme;
    QColor comment, locked, running, success, failure;
  } themes[] = {
      {"dark", QColor("yellow"), QColor("#131a33"), QColor("orange"), QColor("#2ec27e"), QColor("red")},
      {"darker", QColor("yellow"), QColor("#131a33"), QColor("orange"), QColor("#2ec27e"), QColor("red")},
      {"light", QColor("orangered"), QColor("#eeeeee"), QColor("darkorange"), QColor("#2ec27e"), QColor("red")},
  };
  for (const auto& t : themes)
  {
    TreeNodeStyle::Global().loadJSON(ThemeJsonText(t.theme, ":/resources"));
    const TreeNodeStyle& style = TreeNodeStyle::Global();
    EXPECT_EQ(style.param(BT::CommentColor), t.comment) << t.theme;
    EXPECT_EQ(style.param(BT::LockedBackground), t.locked) << t.theme;
    EXPECT_EQ(style.param(BT::RunningColor), t.running) << t.theme;
    EXPECT_EQ(style.param(BT::SuccessColor), t.success) << t.theme;
    EXPECT_EQ(style.param(BT::FailureColor), t.failure) << t.theme;
  }
}

TEST_F(TreeNodeStyleTest, LaterThemeOverwritesOnlyTheKeysItHolds)
{
  // CommentColor was yellow from the dark theme and turns blue, RunningColor is absent here and
  // stays orange, and the unknown key Extra is stored like a role.
  TreeNodeStyle::Global().loadJSON(R"js({"BehaviorTreeNodeStyle": {"CommentColor": "blue", "Extra": "rgba(1,2,3,0.50)"}})js");
  EXPECT_EQ(TreeNodeStyle::Global().param(BT::CommentColor), QColor("blue"));
  EXPECT_EQ(TreeNodeStyle::Global().param(BT::RunningColor), QColor("orange"));
  EXPECT_EQ(TreeNodeStyle::Global().param("Extra"), QColor(1, 2, 3, 128));
  EXPECT_FALSE(TreeNodeStyle::Global().param("NeverLoaded").isValid());
}

TEST_F(TreeNodeStyleTest, NonTextColourStoresTheEmptyText)
{
  TreeNodeStyle::Global().loadJSON(R"({"BehaviorTreeNodeStyle": {"CommentColor": [1, 2, 3]}})");
  // The dark theme had a valid colour here, so an invalid one shows that the entry was overwritten
  // and not skipped, although readJsonColor itself accepts arrays.
  EXPECT_FALSE(TreeNodeStyle::Global().param(BT::CommentColor).isValid());
}

TEST_F(TreeNodeStyleTest, ThemeWithoutRoleColoursFailsAndKeepsTheTable)
{
  // Covers empty text, a syntax error, a missing style object, an empty one and one of the wrong
  // type.
  for (const char* text : {"", "{broken", "{}", R"({"BehaviorTreeNodeStyle": {}})", R"({"BehaviorTreeNodeStyle": "red"})"})
  {
    try
    {
      TreeNodeStyle::Global().loadJSON(text);
      ADD_FAILURE() << text;
    }
    catch (const std::runtime_error& error)
    {
      EXPECT_STREQ(error.what(), "Error in JSON file") << text;
    }
    // Checked after each failed load, since a throw must leave the earlier colours in place.
    EXPECT_EQ(TreeNodeStyle::Global().param(BT::RunningColor), QColor("orange")) << text;
  }
}

}  // namespace
