/*
 * Reads theme JSON into the canvas style records through tables that pair a JSON key with a member
 * of the style. loadBtGraphicsStylesFromJson parses the text once and passes each section with its
 * tables to readStyle, which writes straight into the record it is given. Colours go through
 * readJsonColor, which also serves callers outside the style loading. Because only keys that are
 * present are written, loading a second theme layers it over the values left by the first.
 */
#include "utils/theme_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <initializer_list>

#include <bt_graphics/bt_connection_style.h>
#include <bt_graphics/bt_node_style.h>
#include <bt_graphics/bt_view_style.h>

#include "utils/color_text.h"

namespace
{

using BtGraphics::BtConnectionStyle;
using BtGraphics::BtNodeStyle;
using BtGraphics::BtViewStyle;

// One table row for a colour: the pointer to member lets the same loop fill different style types.
// A further theme colour needs only another row.
template <typename Style>
struct ColorKey
{
  const char* key;
  QColor Style::*field;
};

enum class NumberKind
{
  Size,  // a width or diameter: only a positive number replaces the current value
  Plain,
};

// Like ColorKey for a double, with the kind deciding whether zero and negative values are
// accepted.
template <typename Style>
struct NumberKey
{
  const char* key;
  double Style::*field;
  NumberKind kind;
};

// Absent keys leave the field alone. A colour key that is present is assigned even when its value
// cannot be read, so the field then holds the invalid colour; numbers of kind Size are filtered
// instead.
template <typename Style>
void readStyle(const QJsonObject& object, Style& style, std::initializer_list<ColorKey<Style>> colors,
               std::initializer_list<NumberKey<Style>> numbers)
{
  for (const auto& [key, field] : colors)
  {
    if (object.contains(QLatin1String(key)))
    {
      style.*field = readJsonColor(object.value(QLatin1String(key)));
    }
  }
  for (const auto& [key, field, kind] : numbers)
  {
    if (!object.contains(QLatin1String(key)))
    {
      continue;
    }
    // A value that is not a number becomes 0. A Size then keeps its current value, while a Plain
    // field such as Opacity is set to 0.
    const double number = object.value(QLatin1String(key)).toDouble(0.0);
    // A zero or negative size (a typo, a text instead of a number) would make items vanish.
    if (kind == NumberKind::Size && number <= 0.0)
    {
      continue;
    }
    style.*field = number;
  }
}

}  // namespace

// Gives callers one result to test, the invalid colour, for all input it refuses. [255, 140, 0] is
// an opaque orange, while [10, 20, 300] is refused as a whole rather than clamped.
QColor readJsonColor(const QJsonValue& value)
{
  if (value.isString())
  {
    return ColorFromText(value.toString());
  }
  // toArray gives an empty array for other types, so the type test below does not have to come
  // first.
  const QJsonArray channels = value.toArray();
  if (!value.isArray() || channels.size() < 3)
  {
    return {};
  }
  // Elements that are not integral numbers read as 0.
  const int red = channels[0].toInt(0);
  const int green = channels[1].toInt(0);
  const int blue = channels[2].toInt(0);
  // Three channels mean opaque. Elements after the fourth are ignored.
  const int alpha = channels.size() >= 4 ? channels[3].toInt(0) : 255;
  for (const int channel : {red, green, blue, alpha})
  {
    // The cast turns a negative channel into a huge number, so one comparison covers both ends of
    // the range: -1 becomes 4294967295 and fails.
    if (static_cast<unsigned>(channel) > 255U)
    {
      return {};
    }
  }
  return QColor(red, green, blue, alpha);
}

void loadBtGraphicsStylesFromJson(const QString& jsonText)
{
  // Text that does not parse gives an empty object, every section below is then empty too, and no
  // field is touched.
  const QJsonObject theme = QJsonDocument::fromJson(jsonText.toUtf8()).object();

  // defaultViewStyle gives a reference to the record, so the fields change in place. The empty
  // last list means this section has no numbers to read.
  readStyle<BtViewStyle>(theme.value(QLatin1String("GraphicsViewStyle")).toObject(), BtGraphics::defaultViewStyle(),
                         {
                             {"BackgroundColor", &BtViewStyle::BackgroundColor},
                             {"FineGridColor", &BtViewStyle::FineGridColor},
                             {"CoarseGridColor", &BtViewStyle::CoarseGridColor},
                         },
                         {});

  // DashedBoundaryColor is not part of a theme.
  readStyle<BtNodeStyle>(theme.value(QLatin1String("NodeStyle")).toObject(), BtGraphics::defaultNodeStyle(),
                         {
                             {"NormalBoundaryColor", &BtNodeStyle::NormalBoundaryColor},
                             {"SelectedBoundaryColor", &BtNodeStyle::SelectedBoundaryColor},
                             {"GradientColor0", &BtNodeStyle::GradientColor0},
                             {"GradientColor1", &BtNodeStyle::GradientColor1},
                             {"GradientColor2", &BtNodeStyle::GradientColor2},
                             {"GradientColor3", &BtNodeStyle::GradientColor3},
                             {"ShadowColor", &BtNodeStyle::ShadowColor},
                             {"FontColor", &BtNodeStyle::FontColor},
                             {"FontColorFaded", &BtNodeStyle::FontColorFaded},
                             {"ConnectionPointColor", &BtNodeStyle::ConnectionPointColor},
                             {"FilledConnectionPointColor", &BtNodeStyle::FilledConnectionPointColor},
                             {"ErrorColor", &BtNodeStyle::ErrorColor},
                             {"WarningColor", &BtNodeStyle::WarningColor},
                         },
                         {
                             {"PenWidth", &BtNodeStyle::PenWidth, NumberKind::Size},
                             {"HoveredPenWidth", &BtNodeStyle::HoveredPenWidth, NumberKind::Size},
                             {"ConnectionPointDiameter", &BtNodeStyle::ConnectionPointDiameter, NumberKind::Size},
                             {"Opacity", &BtNodeStyle::Opacity, NumberKind::Plain},
                         });

  // UseDataDefinedColors is not read.
  readStyle<BtConnectionStyle>(theme.value(QLatin1String("ConnectionStyle")).toObject(),
                               BtGraphics::defaultConnectionStyle(),
                               {
                                   {"ConstructionColor", &BtConnectionStyle::ConstructionColor},
                                   {"NormalColor", &BtConnectionStyle::NormalColor},
                                   {"SelectedColor", &BtConnectionStyle::SelectedColor},
                                   {"SelectedHaloColor", &BtConnectionStyle::SelectedHaloColor},
                                   {"HoveredColor", &BtConnectionStyle::HoveredColor},
                               },
                               {
                                   {"LineWidth", &BtConnectionStyle::LineWidth, NumberKind::Size},
                                   {"ConstructionLineWidth", &BtConnectionStyle::ConstructionLineWidth,
                                    NumberKind::Size},
                                   {"PointDiameter", &BtConnectionStyle::PointDiameter, NumberKind::Size},
                               });
}
