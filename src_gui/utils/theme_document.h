#pragma once

#include <QColor>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <vector>

#include <vantu2/expected.h>

// One colour of a theme that the theme editor shows: its key and the theme object holding it.
struct ThemeColorKey
{
  const char* section;
  const char* key;
};

// A whole theme JSON document being edited: the colours the editor shows, the colours derived
// from them when it is written, and every other member, which passes through unchanged.
class ThemeDocument
{
public:
  // The 25 colours the editor shows.
  static const std::vector<ThemeColorKey>& EditableColors();
  // A theme is a JSON object holding each object whose colours the editor shows; the error
  // says what the text lacks.
  static vantu::Valid CheckTheme(const QString& jsonText);

  // Text that is not a JSON object gives the empty theme.
  void load(const QString& jsonText);
  // The base theme is dark when "theme" is "dark" or "darker"; anything else is light.
  bool isBaseThemeDark() const { return _is_base_theme_dark; }
  // The invalid colour for a key the theme lacks or cannot be read.
  QColor color(const ThemeColorKey& key) const;

  // Writes the colours by key (missing ones as invalid) with their derived values into the
  // theme and returns it as indented JSON.
  QString write(const QMap<QString, QColor>& colors);

  // "#rrggbb" when opaque, "transparent" when alpha is 0, else "rgba(r,g,b,a)" with alpha
  // from 0 to 1 in two decimals.
  static QString ColorText(const QColor& color);
  // `from` moved by `factor` of the way towards `towards`, channels truncated, alpha of `from`.
  static QColor Mixed(const QColor& from, const QColor& towards, double factor);

private:
  QJsonObject _json;
  bool _is_base_theme_dark = false;
};
