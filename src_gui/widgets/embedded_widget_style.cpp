/*
 * Builds the set of colours for node widgets from one of two sources. FromTheme looks up each
 * colour by name in a theme's text, while Plain derives them from the application's palette and
 * shares a single constant copy. portEdit then picks the text, background and border of a port
 * editor for its current state.
 */
#include "widgets/embedded_widget_style.h"

#include <QApplication>
#include <QHash>
#include <QPalette>

#include "stylesheet.h"
#include "utils/color_text.h"

namespace
{

// A QPalette has no roles for node types, so those colours all take the window text colour.
// Invalid port editors get the same colours as normal ones here.
EmbeddedWidgetStyle fromPalette()
{
  const QPalette palette = QApplication::palette();
  const QColor text = palette.color(QPalette::WindowText);
  EmbeddedWidgetStyle style;
  style.text_color = text;
  style.text_faded = text;
  style.general_type = text;
  style.control_type = text;
  style.decorator_type = text;
  style.conditions_text = text;
  style.conditions_background = palette.color(QPalette::Window);
  style.text_bg_color = Qt::transparent;
  style.expand_text = palette.color(QPalette::ButtonText);
  style.expand_background = palette.color(QPalette::Button);
  style.port_line = {palette.color(QPalette::Text), palette.color(QPalette::Base), palette.color(QPalette::Mid)};
  // Reads port_line, which therefore has to be filled first; just the border differs from it.
  style.port_line_focus = {style.port_line.text, style.port_line.background, palette.color(QPalette::Highlight)};
  style.port_line_highlight = style.port_line_focus;
  style.port_line_invalid = style.port_line;
  return style;
}

}  // namespace

EmbeddedWidgetStyle EmbeddedWidgetStyle::FromTheme(const QString& json_text)
{
  const QHash<QString, QString> palette = StyleSheetPalette(PaletteFromTemplate(json_text));
  const auto color = [&palette](const QString& name) { return ColorFromText(PaletteValue(palette, name)); };
  // Joins the prefix with the three part names: `port_line_focus_` reads port_line_focus_text,
  // port_line_focus_background and port_line_focus_border. The prefix must end in an underscore.
  const auto portLine = [&color](const QString& prefix) {
    return PortEditColors{color(prefix + "text"), color(prefix + "background"), color(prefix + "border")};
  };
  EmbeddedWidgetStyle style;
  style.text_color = color(QStringLiteral("text_color"));
  style.text_faded = color(QStringLiteral("text_faded"));
  style.general_type = color(QStringLiteral("general_type"));
  style.control_type = color(QStringLiteral("control_type"));
  style.decorator_type = color(QStringLiteral("decorator_type"));
  style.conditions_text = color(QStringLiteral("conditions_text"));
  style.conditions_background = color(QStringLiteral("conditions_background"));
  style.text_bg_color = color(QStringLiteral("text_bg_color"));
  style.expand_text = color(QStringLiteral("expand_text"));
  style.expand_background = color(QStringLiteral("expand_background"));
  style.port_line = portLine(QStringLiteral("port_line_"));
  style.port_line_focus = portLine(QStringLiteral("port_line_focus_"));
  style.port_line_highlight = portLine(QStringLiteral("port_line_highlight_"));
  style.port_line_invalid = portLine(QStringLiteral("port_line_invalid_"));
  return style;
}

std::shared_ptr<const EmbeddedWidgetStyle> EmbeddedWidgetStyle::Plain()
{
  // The palette is read on the first call only, so a later change of the application's palette
  // does not reach this copy.
  static const auto plain = std::make_shared<const EmbeddedWidgetStyle>(fromPalette());
  return plain;
}

PortEditColors EmbeddedWidgetStyle::portEdit(bool invalid, bool selected, bool highlighted) const
{
  // The order of the tests sets the priority: an invalid value shows as invalid even when the
  // editor is selected or highlighted.
  if (invalid)
  {
    return port_line_invalid;
  }
  if (selected && highlighted)
  {
    // With both states on, the text comes from the focus colours and the background and border
    // from the highlight, so a highlighted editor stays recognisable while selected.
    return {port_line_focus.text, port_line_highlight.background, port_line_highlight.border};
  }
  if (selected)
  {
    return port_line_focus;
  }
  return highlighted ? port_line_highlight : port_line;
}
