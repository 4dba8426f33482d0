#pragma once

#include <QColor>
#include <QString>

#include <memory>

// The colours of a port value editor in one state.
struct PortEditColors
{
  QColor text;
  QColor background;
  QColor border;

  bool operator==(const PortEditColors&) const = default;
};

// The look of the widgets embedded in canvas nodes: the theme's "EmbeddedWidgetStyle" palette,
// read through the embedded-widget template, and the states its rules give a port editor. The
// node widgets set these colours as palettes and paint with them instead of carrying the
// template as a style sheet, whose machinery costs more than the rest of a widget.
struct EmbeddedWidgetStyle
{
  // Throws std::runtime_error as PaletteFromTemplate and PaletteValue do: "Error in JSON file"
  // without the palette, the missing-entry error for a name the theme lacks.
  static EmbeddedWidgetStyle FromTheme(const QString& json_text);
  // Without a theme: the colours of the application palette, one record for the process.
  static std::shared_ptr<const EmbeddedWidgetStyle> Plain();

  // An invalid value outranks focus and highlight (the template's rules for it once lost to the
  // editor's own, so an invalid value was never marked).
  PortEditColors portEdit(bool invalid, bool selected, bool highlighted) const;

  QColor text_color;
  QColor text_faded;
  QColor general_type;
  QColor control_type;
  QColor decorator_type;
  QColor conditions_text;
  QColor conditions_background;
  QColor text_bg_color;
  QColor expand_text;
  QColor expand_background;
  PortEditColors port_line;
  PortEditColors port_line_focus;
  PortEditColors port_line_highlight;
  PortEditColors port_line_invalid;
};
