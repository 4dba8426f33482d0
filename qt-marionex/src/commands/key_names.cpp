/*
 * Translates the key and modifier words of a command into Qt's enums. Both functions are stateless
 * apart from constant look-up tables built on first use, and they treat unknown words differently:
 * an unknown key gives no result, an unknown modifier adds nothing.
 */
#include "commands/key_names.h"

#include <QHash>
#include <QJsonArray>

namespace marionex
{

std::optional<Qt::Key> keyFromName(const QString& name)
{
  // Counting code points instead of QChars lets a character outside the basic plane, stored as two
  // QChars, still count as one. For "a" the upper-case form "A" gives 65, which is Qt::Key_A.
  const QList<uint> codePoints = name.toUcs4();
  if (codePoints.size() == 1)
  {
    // A character key: Qt names it by its upper-case form.
    return static_cast<Qt::Key>(name.size() == 1 ? name.toUpper().at(0).unicode() : codePoints.first());
  }
  // These names are matched with exact case, unlike the modifier words: "Tab" is found, "tab" is
  // not.
  static const QHash<QString, Qt::Key> names{
      {QStringLiteral("Enter"), Qt::Key_Return},   {QStringLiteral("Return"), Qt::Key_Return},
      {QStringLiteral("Escape"), Qt::Key_Escape},  {QStringLiteral("Esc"), Qt::Key_Escape},
      {QStringLiteral("Tab"), Qt::Key_Tab},        {QStringLiteral("Backspace"), Qt::Key_Backspace},
      {QStringLiteral("Delete"), Qt::Key_Delete},  {QStringLiteral("Space"), Qt::Key_Space},
  };
  if (const auto found = names.constFind(name); found != names.constEnd())
  {
    return *found;
  }
  return std::nullopt;
}

Qt::KeyboardModifiers modifiersFromWords(const QJsonValue& words)
{
  static const QHash<QString, Qt::KeyboardModifier> modifiers{
      {QStringLiteral("ctrl"), Qt::ControlModifier}, {QStringLiteral("control"), Qt::ControlModifier},
      {QStringLiteral("shift"), Qt::ShiftModifier},  {QStringLiteral("alt"), Qt::AltModifier},
      {QStringLiteral("meta"), Qt::MetaModifier},
  };
  // A value that is not an array becomes an empty one, and the result is then no modifiers.
  Qt::KeyboardModifiers result;
  for (const QJsonValue& word : words.toArray())
  {
    result |= modifiers.value(word.toString().toLower(), Qt::NoModifier);
  }
  return result;
}

}  // namespace marionex
