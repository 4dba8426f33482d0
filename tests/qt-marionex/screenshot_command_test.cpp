/*
 * Runs the screenshot command through a CommandExecutor on small hand-placed windows and decodes
 * the base64 image it returns. Checks cover the size and format of the image, the error codes and
 * messages, and the annotations, both as JSON and as pixels in the picture. The expected numbers
 * follow from the geometry and creation order set up in the fixture, so moving or reordering a
 * widget there changes several tests.
 */
#include "command_test_helpers.h"

#include <marionex/error_codes.h>

#include <QFontMetrics>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace marionex;

namespace
{

// Missing or undecodable data gives a null image, whose size of 0 x 0 fails the size comparisons.
QImage decode(const QJsonObject& result, const char* format)
{
  return QImage::fromData(QByteArray::fromBase64(result.value("screenshot").toString().toLatin1()), format);
}

// A window with a named button, an unnamed button, an unnamed line edit, a hidden label and a
// plain container, placed by hand.
class ScreenshotTest : public ::testing::Test
{
protected:
  ScreenshotTest()
  {
    window_.setObjectName("window");
    window_.resize(300, 200);
    save_ = new QPushButton("Save", &window_);
    save_->setObjectName("saveButton");
    save_->setGeometry(10, 40, 80, 30);
    // The panel is created before the Top button, and its children are expected to be numbered
    // before it: Save 0, OK 1, the line edit 2, Top 3.
    auto* panel = new QWidget(&window_);
    panel->setGeometry(100, 40, 180, 100);
    ok_ = new QPushButton("OK", panel);
    ok_->setGeometry(10, 10, 60, 30);
    edit_ = new QLineEdit(panel);
    edit_->setPlaceholderText("Name");
    edit_->setGeometry(10, 50, 100, 25);
    auto* hidden = new QLabel("hidden", &window_);
    hidden->hide();
    top_ = new QPushButton("Top", &window_);
    // At y 2 there is no room for a caption above the button, which forces the caption inside the
    // box.
    top_->setGeometry(10, 2, 50, 20);
    top_->setObjectName("topButton");
    window_.show();
  }

  QWidget window_;
  QPushButton* save_;
  QPushButton* ok_;
  QLineEdit* edit_;
  QPushButton* top_;
  CommandExecutor executor_;
};

}  // namespace

TEST(ScreenshotCommand, NothingToCaptureWithoutVisibleWindows)
{
  CommandExecutor executor;
  const QJsonObject answer = run(executor, "screenshot");
  EXPECT_EQ(errorCode(answer), errors::ScreenshotFailed);
  EXPECT_EQ(errorMessage(answer), "No visible widget to capture");
}

TEST_F(ScreenshotTest, CapturesAPngOfTheWidgetsSize)
{
  const QJsonObject whole = run(executor_, "screenshot");
  EXPECT_EQ(whole.value("format").toString(), "png");
  EXPECT_EQ(decode(whole, "PNG").size(), QSize(300, 200));
  EXPECT_EQ(whole.value("width").toInt(), 300);
  EXPECT_FALSE(whole.contains("annotations"));

  // A target wins over active_window: the picture has the button's size, not the window's.
  const QJsonObject button = run(executor_, "screenshot", {{"target", "@name:saveButton"}, {"active_window", true}});
  EXPECT_EQ(decode(button, "PNG").size(), QSize(80, 30));
  EXPECT_EQ(button.value("height").toInt(), 30);

  // The format is accepted in upper case and reported back in lower case.
  const QJsonObject jpeg = run(executor_, "screenshot", {{"target", "@name:saveButton"}, {"format", "JPG"}});
  EXPECT_EQ(jpeg.value("format").toString(), "jpg");
  EXPECT_EQ(decode(jpeg, "JPG").size(), QSize(80, 30));
  // A format that is not a string falls back to png, unlike an unknown name, which is an error.
  EXPECT_EQ(run(executor_, "screenshot", {{"format", 12}}).value("format").toString(), "png");
}

TEST_F(ScreenshotTest, FailuresCarryTheirCodes)
{
  // A target that is present but empty, null or a number is an error. It does not fall back to the
  // whole window, even with active_window set.
  for (const QJsonValue& target : {QJsonValue(""), QJsonValue(QJsonValue::Null), QJsonValue(3)})
  {
    const QJsonObject answer = run(executor_, "screenshot", {{"target", target}, {"active_window", true}});
    EXPECT_EQ(errorCode(answer), errors::ElementNotFound);
    EXPECT_EQ(errorMessage(answer), "Missing 'target' parameter");
  }
  EXPECT_EQ(errorMessage(run(executor_, "screenshot", {{"target", "@name:ghost"}})), "No widget with objectName 'ghost'");

  const QJsonObject unknownFormat = run(executor_, "screenshot", {{"format", "nope"}});
  EXPECT_EQ(errorCode(unknownFormat), errors::ScreenshotFailed);
  EXPECT_EQ(errorMessage(unknownFormat), "Cannot encode screenshot as 'nope'");

  // With a width of 0 there are no pixels to take, although the widget itself is found.
  save_->resize(0, 30);
  const QJsonObject empty = run(executor_, "screenshot", {{"target", "@name:saveButton"}});
  EXPECT_EQ(errorMessage(empty), "Failed to capture screenshot");
}

TEST_F(ScreenshotTest, HiddenTargetsAreCapturedToo)
{
  // Hiding keeps the geometry, so the capture still measures 80 x 30.
  save_->hide();
  EXPECT_EQ(decode(run(executor_, "screenshot", {{"target", "@name:saveButton"}}), "PNG").size(), QSize(80, 30));
}

TEST_F(ScreenshotTest, AnnotationsNumberTheMarkedWidgets)
{
  // The flag counts only as a JSON true; the string "yes" leaves the annotations out.
  EXPECT_FALSE(run(executor_, "screenshot", {{"annotate", "yes"}}).contains("annotations"));
  // The button has no children to mark and is not numbered itself. The key is still there with an
  // empty array, which is distinct from the missing key above.
  EXPECT_EQ(run(executor_, "screenshot", {{"target", "@name:saveButton"}, {"annotate", true}}).value("annotations"),
            QJsonValue(QJsonArray()));

  const QJsonObject marked = run(executor_, "screenshot", {{"annotate", true}});
  const QJsonArray annotations = marked.value("annotations").toArray();
  ASSERT_EQ(annotations.size(), 4) << "hidden widgets and plain containers take no number";
  EXPECT_EQ(annotations[0].toObject(), (QJsonObject{{"index", 0},
                                                    {"role", "button"},
                                                    {"objectName", "saveButton"},
                                                    {"class", "QPushButton"},
                                                    {"bounds", QJsonObject{{"x", 10}, {"y", 40}, {"width", 80}, {"height", 30}}},
                                                    {"selector", "#saveButton"},
                                                    {"text", "Save"}}));
  const QJsonObject ok = annotations[1].toObject();
  // Without an objectName the selector falls back to the class, written with a dot instead of the
  // #.
  EXPECT_EQ(ok.value("selector").toString(), ".QPushButton");
  // Bounds are relative to the captured window, not to the parent: the panel at (100, 40) plus the
  // button at (10, 10) gives (110, 50).
  EXPECT_EQ(ok.value("bounds").toObject(), (QJsonObject{{"x", 110}, {"y", 50}, {"width", 60}, {"height", 30}}));
  const QJsonObject edit = annotations[2].toObject();
  EXPECT_EQ(edit.value("role").toString(), "textfield");
  // An empty line edit still reports its value, and it has no text key.
  EXPECT_EQ(edit.value("value").toString(), "");
  EXPECT_EQ(edit.value("placeholder").toString(), "Name");
  EXPECT_FALSE(edit.contains("text"));
  EXPECT_EQ(annotations[3].toObject().value("objectName").toString(), "topButton");

  // Labels sit above their box in the role colour, or inside it when there is no room above.
  const QImage image = decode(marked, "PNG");
  const QColor buttonBlue(52, 152, 219);
  // Samples two pixels above the box at y 40, which is y 38. For the Top button the sample is at y
  // 5, three pixels below its upper edge at y 2.
  EXPECT_EQ(image.pixelColor(10, 40 - 2), buttonBlue);
  EXPECT_EQ(image.pixelColor(10, 2 + 3), buttonBlue);
  EXPECT_EQ(image.pixelColor(110, 50 - 2), buttonBlue);
  // Searches the strip above the Save button for one bright pixel. The blue has a lightness of
  // about 135 and white has 255, so a threshold of 200 tells text from fill without relying on
  // exact glyph shapes.
  bool textDrawn = false;
  for (int x = 12; x < 80 && !textDrawn; ++x)
  {
    for (int y = 26; y < 38 && !textDrawn; ++y)
    {
      textDrawn = image.pixelColor(x, y).lightness() > 200;
    }
  }
  EXPECT_TRUE(textDrawn) << "the caption text renders in white";
}

TEST(ScreenshotCaptions, TextsOfMoreThanTwentyCharactersGiveWayToTheRole)
{
  QWidget window;
  window.resize(400, 200);
  auto* twenty = new QPushButton(QString(20, 'X'), &window);
  twenty->setGeometry(10, 50, 300, 30);
  auto* longer = new QPushButton(QString(21, 'X'), &window);
  longer->setGeometry(10, 120, 300, 30);
  window.show();
  CommandExecutor executor;

  const QJsonObject marked = run(executor, "screenshot", {{"annotate", true}});
  const QImage image = decode(marked, "PNG");
  // The caption's tag is filled in the role colour; its width follows the caption's text.
  auto tagWidth = [&image](int boxLeft, int boxTop) {
    // Takes the fill colour two pixels above the box, then counts equal pixels to the right,
    // starting one pixel left of the box where the tag begins.
    const QColor fill = image.pixelColor(boxLeft, boxTop - 2);
    int width = 0;
    while (image.pixelColor(boxLeft - 1 + width, boxTop - 2) == fill)
    {
      ++width;
    }
    return width;
  };
  // Size and weight must match the font the captions are drawn with, and the metrics are taken for
  // the image, or the expected widths would be off.
  QFont font;
  font.setPointSize(9);
  font.setWeight(QFont::Bold);
  const QFontMetrics metrics(font, &image);
  // Twenty characters still fit, so the caption is "[0] " and the text. At 21 it becomes "[1]
  // button". The tag is 4 pixels wider than the measured text.
  EXPECT_EQ(tagWidth(10, 50), metrics.boundingRect("[0] " + QString(20, 'X')).width() + 4);
  EXPECT_EQ(tagWidth(10, 120), metrics.boundingRect("[1] button").width() + 4);
}
