#pragma once

#include <QHash>
#include <QString>

// Style-sheet templates name their colours once, in a palette block between the lines holding
// "PALETTE START" and "PALETTE END" ("name: value" lines), and refer to them in the rules below
// as ${name}.

// The rules of a template with the first placeholder of each line replaced by its palette
// value. No palette block gives the empty text. Throws std::runtime_error for an unclosed
// placeholder or a name the palette lacks.
QString ApplyPaletteToStyleSheet(const QString& stylesheet);

// The palette block of a template as ApplyPaletteToStyleSheet reads it, name to value; empty
// without a complete block.
QHash<QString, QString> StyleSheetPalette(const QString& stylesheet);

// One palette entry. Throws std::runtime_error("Problem loading stylesheet: can't find palette
// id: " and the name) when the palette lacks it.
QString PaletteValue(const QHash<QString, QString>& palette, const QString& name);

// The embedded-widget template with its palette filled from the "EmbeddedWidgetStyle" object of
// a theme; still to be passed through ApplyPaletteToStyleSheet. Throws
// std::runtime_error("Error in JSON file") when that object is missing or empty.
QString PaletteFromTemplate(const QString& json_text);

// The theme JSON for a theme name: for "custom" the text stored by the user, otherwise (or
// when nothing is stored) the built-in "<prefix>/editor_style_<name>.json"; unknown names give
// the dark theme and an unreadable file the empty text.
QString ThemeJsonText(const QString& theme, const QString& prefix);
