/*
 * Edits a theme as a JSON object that stays in memory between load and write. load does not check
 * its text, so CheckTheme has to run first where a refusal is wanted. color reads single values
 * from the held object, and write copies its sections, overwrites the editable and derived colours
 * and stores the result back, so later reads see what was written. The base theme flag set by load
 * decides which tint the derived gradient colours get.
 */
#include "utils/theme_document.h"

#include <QJsonDocument>

#include "utils/theme_json.h"

namespace
{
constexpr const char* kView = "GraphicsViewStyle";
constexpr const char* kNode = "NodeStyle";
constexpr const char* kConnection = "ConnectionStyle";
constexpr const char* kRoles = "BehaviorTreeNodeStyle";
constexpr const char* kEmbedded = "EmbeddedWidgetStyle";

const QColor kDarkMix(0x09, 0x09, 0x14);
const QColor kLightMix(0xfb, 0xee, 0xee);

// The cast drops the fraction: 100 moved halfway towards 9 is 54.5 and gives 54. A factor from 0
// to 1 keeps the result between the two channels.
int mixedChannel(int from, int towards, double factor)
{
  return static_cast<int>(from + (towards - from) * factor);
}
}  // namespace

const std::vector<ThemeColorKey>& ThemeDocument::EditableColors()
{
  static const std::vector<ThemeColorKey> keys{
      {kView, "BackgroundColor"},
      {kEmbedded, "text_color"},
      {kRoles, "CommentColor"},
      {kNode, "GradientColor0"},
      {kRoles, "LockedBackground"},
      {kNode, "NormalBoundaryColor"},
      {kNode, "SelectedBoundaryColor"},
      {kConnection, "NormalColor"},
      {kConnection, "SelectedColor"},
      {kConnection, "HoveredColor"},
      {kEmbedded, "port_line_text"},
      {kEmbedded, "port_line_background"},
      {kEmbedded, "port_line_border"},
      {kEmbedded, "port_line_focus_text"},
      {kEmbedded, "port_line_focus_background"},
      {kEmbedded, "port_line_focus_border"},
      {kEmbedded, "port_line_highlight_text"},
      {kEmbedded, "port_line_highlight_background"},
      {kEmbedded, "port_line_highlight_border"},
      {kEmbedded, "port_line_invalid_text"},
      {kEmbedded, "port_line_invalid_background"},
      {kEmbedded, "port_line_invalid_border"},
      {kRoles, "RunningColor"},
      {kRoles, "SuccessColor"},
      {kRoles, "FailureColor"},
  };
  return keys;
}

vantu::Valid ThemeDocument::CheckTheme(const QString& jsonText)
{
  const QJsonDocument document = QJsonDocument::fromJson(jsonText.toUtf8());
  if (!document.isObject())
  {
    return std::unexpected(std::string("the text is not a JSON object."));
  }
  // The first absent section ends the check and is the one named. Only the presence of the objects
  // is tested, not the colours inside them.
  for (const char* section : {kView, kNode, kConnection, kRoles, kEmbedded})
  {
    if (!document.object().value(section).isObject())
    {
      return std::unexpected(std::string("it has no \"") + section + "\" object.");
    }
  }
  return {};
}

void ThemeDocument::load(const QString& jsonText)
{
  _json = QJsonDocument::fromJson(jsonText.toUtf8()).object();
  // A missing or non-text "theme" member reads as an empty string and so counts as light.
  const QString base = _json.value("theme").toString();
  _is_base_theme_dark = base == "dark" || base == "darker";
}

QColor ThemeDocument::color(const ThemeColorKey& key) const
{
  // The canvas readers' rule, which also reads back the translucent form this editor writes.
  return readJsonColor(_json.value(key.section).toObject().value(key.key));
}

QString ThemeDocument::write(const QMap<QString, QColor>& colors)
{
  QMap<QString, QJsonObject> sections;
  // Starting from the existing objects preserves members the editor does not know. A section used
  // in EditableColors but absent from this list would start empty and lose its other members when
  // stored back.
  for (const char* section : {kView, kNode, kConnection, kRoles, kEmbedded})
  {
    sections[section] = _json.value(section).toObject();
  }
  for (const ThemeColorKey& key : EditableColors())
  {
    // Colours are looked up by key alone, without the section, so key names must stay unique
    // across all sections of EditableColors.
    sections[key.section][key.key] = ColorText(colors.value(key.key));
  }

  // The members the editor derives from its cells.
  const QColor background = colors.value("BackgroundColor");
  const QColor fill = colors.value("GradientColor0");
  const QColor title = colors.value("text_color");
  // The lower gradient stops are the fill moved halfway towards the dark or light tint, keeping
  // the alpha of the fill.
  const QString shaded = ColorText(Mixed(fill, _is_base_theme_dark ? kDarkMix : kLightMix, 0.5));
  sections[kView]["FineGridColor"] = ColorText(background);
  sections[kView]["CoarseGridColor"] = ColorText(background);
  sections[kNode]["GradientColor1"] = ColorText(fill);
  sections[kNode]["GradientColor2"] = shaded;
  sections[kNode]["GradientColor3"] = shaded;
  sections[kEmbedded]["general_type"] = ColorText(title);
  sections[kEmbedded]["text_faded"] = ColorText(Mixed(title, fill, 0.1));

  // The base is reduced to two names: "darker" is written as "dark", which load reads back to the
  // same flag.
  _json["theme"] = _is_base_theme_dark ? "dark" : "light";
  for (auto it = sections.cbegin(); it != sections.cend(); ++it)
  {
    _json[it.key()] = it.value();
  }
  return QString::fromUtf8(QJsonDocument(_json).toJson(QJsonDocument::Indented));
}

QString ThemeDocument::ColorText(const QColor& color)
{
  if (color.alpha() == 255)
  {
    return color.name(QColor::HexRgb);
  }
  // The red, green and blue values of a fully transparent colour are not kept in the text.
  if (color.alpha() == 0)
  {
    return "transparent";
  }
  return QString("rgba(%1,%2,%3,%4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(QString::number(color.alpha() / 255.0, 'f', 2));
}

QColor ThemeDocument::Mixed(const QColor& from, const QColor& towards, double factor)
{
  return QColor(mixedChannel(from.red(), towards.red(), factor), mixedChannel(from.green(), towards.green(), factor),
                mixedChannel(from.blue(), towards.blue(), factor), from.alpha());
}
