/*
 * Fills the colour placeholders of style-sheet templates and finds the theme text the colours come
 * from. For embedded widgets, the text from ThemeJsonText can go through PaletteFromTemplate,
 * which writes the theme's colours into the template's palette block, and then through
 * ApplyPaletteToStyleSheet, which reads that block and resolves the rules after it. Both steps
 * work line by line, and the functions keep no state between calls.
 */
#include "stylesheet.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <utility>

namespace
{

const QLatin1String kPaletteStart("PALETTE START");
const QLatin1String kPaletteEnd("PALETTE END");

QString readTextFile(const QString& path)
{
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

qsizetype paletteStart(const QStringList& lines)
{
  for (qsizetype i = 0; i < lines.size(); ++i)
  {
    if (lines[i].contains(kPaletteStart))
    {
      return i;
    }
  }
  return -1;
}

// The palette block of a template and the index of the first line after it; nothing without a
// complete block.
std::optional<std::pair<QHash<QString, QString>, qsizetype>> readPalette(const QStringList& lines)
{
  qsizetype line_index = paletteStart(lines);
  if (line_index < 0)
  {
    return std::nullopt;
  }
  QHash<QString, QString> palette;
  bool palette_closed = false;
  // The index advances once more after the closing line is read, so it ends on the first rule:
  // with the end marker at index 5 it stops at 6.
  for (++line_index; line_index < lines.size() && !palette_closed; ++line_index)
  {
    const QString& line = lines[line_index];
    const QStringList pieces = line.split(QLatin1Char(':'));
    // Lines without exactly one colon are skipped, which passes over comments and names that were
    // given no value, but also over values that contain a colon.
    if (pieces.size() == 2)
    {
      QString name = pieces[0];
      name.remove(QLatin1Char(' '));
      QString value = pieces[1];
      value.remove(QLatin1Char(' ')).remove(QLatin1Char('\r'));
      // The first definition of a name wins; later duplicates are ignored.
      if (!palette.contains(name))
      {
        palette.insert(name, value);
      }
    }
    palette_closed = line.contains(kPaletteEnd);
  }
  if (!palette_closed)
  {
    return std::nullopt;
  }
  return std::pair{palette, line_index};
}

}  // namespace

QHash<QString, QString> StyleSheetPalette(const QString& stylesheet)
{
  const auto palette = readPalette(stylesheet.split(QLatin1Char('\n')));
  return palette ? palette->first : QHash<QString, QString>();
}

QString PaletteValue(const QHash<QString, QString>& palette, const QString& name)
{
  const auto entry = palette.constFind(name);
  if (entry == palette.constEnd())
  {
    throw std::runtime_error("Problem loading stylesheet: can't find palette id: " + name.toStdString());
  }
  return *entry;
}

QString ApplyPaletteToStyleSheet(const QString& stylesheet)
{
  const QStringList lines = stylesheet.split(QLatin1Char('\n'));
  const auto palette = readPalette(lines);
  if (!palette)
  {
    // A template without a complete palette block loses its rules too, not just its colours.
    return {};
  }

  QString result;
  for (qsizetype line_index = palette->second; line_index < lines.size(); ++line_index)
  {
    QString line = lines[line_index];
    const qsizetype open = line.indexOf(QLatin1String("${"));
    if (open >= 0)
    {
      const qsizetype close = line.indexOf(QLatin1Char('}'), open);
      if (close < 0)
      {
        throw std::runtime_error("problem loading stylesheet. Unclosed ${}");
      }
      // In "color: ${accent};" open is 7 and close is 15, so nine characters are replaced and the
      // six from index 9, "accent", are the name looked up.
      line.replace(open, close - open + 1, PaletteValue(palette->first, line.mid(open + 2, close - open - 2)));
    }
    // Each line gets a newline, the last one included, so the result ends with one more than the
    // template had.
    result += line + QLatin1Char('\n');
  }
  return result;
}

QString PaletteFromTemplate(const QString& json_text)
{
  const QJsonObject colors =
      QJsonDocument::fromJson(json_text.toUtf8()).object().value(QStringLiteral("EmbeddedWidgetStyle")).toObject();
  // Text that is not valid JSON also ends here, because it parses to an empty object.
  if (colors.isEmpty())
  {
    throw std::runtime_error("Error in JSON file");
  }

  QStringList lines = readTextFile(QStringLiteral(":/resources/embedded_stylesheet_template.qss")).split(QLatin1Char('\n'));
  qsizetype line_index = paletteStart(lines);
  if (line_index >= 0)
  {
    for (++line_index; line_index < lines.size(); ++line_index)
    {
      QString& line = lines[line_index];
      QString entry = line;
      // Works on a copy without the carriage return, which would otherwise hide the semicolon at
      // the end of the line.
      entry.remove(QLatin1Char('\r'));
      // The template lists each name as "name;"; a theme that has the name gives it a value.
      if (entry.endsWith(QLatin1Char(';')))
      {
        const QString name = entry.left(entry.indexOf(QLatin1Char(';')));
        if (colors.contains(name))
        {
          // The semicolon is dropped because readPalette would take it as part of the value. A
          // name the theme lacks stays "name;", which readPalette skips, so a rule that uses it
          // makes PaletteValue throw.
          line = QStringLiteral("%1: %2").arg(name, colors.value(name).toString());
        }
      }
      if (line.contains(kPaletteEnd))
      {
        break;
      }
    }
  }
  return lines.join(QLatin1Char('\n'));
}

QString ThemeJsonText(const QString& theme, const QString& prefix)
{
  if (theme == QLatin1String("custom"))
  {
    const QString custom = QSettings().value(QStringLiteral("Settings::user_custom_style")).toString();
    if (!custom.isEmpty())
    {
      return custom;
    }
  }
  // "custom" is not in this list, so with nothing stored it falls back to the dark theme like an
  // unknown name.
  const bool built_in = theme == QLatin1String("dark") || theme == QLatin1String("darker") ||
                        theme == QLatin1String("light");
  const QString name = built_in ? theme : QStringLiteral("dark");
  return readTextFile(QStringLiteral("%1/editor_style_%2.json").arg(prefix, name));
}
