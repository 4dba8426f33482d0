/*
 * Decides which characters and keys may go to Qt Test's lookups and works out keys and text for
 * the rest from Unicode case mapping. keyText joins the two paths, asking mapsKey before it calls
 * QTest::keyToAscii.
 */
#include "qtest_key_map.h"

#include <QChar>
#include <QtTest/QTest>

namespace marionex::qtestkeys
{

bool mapsCharacter(char16_t unit)
{
  switch (unit)
  {
  case 8:
  case 9:
  case 11:
  case 13:
  case 19:
  case 21:
  case 27:
  case 229:
  case 230:
  case 247:
  case 248:
  case 255:
    return true;
  default:
    // Units 127 to 159 fall between the two ranges and are refused.
    return (unit >= 32 && unit <= 126) || (unit >= 160 && unit <= 223);
  }
}

bool mapsKey(int key)
{
  // Codes 0x61 to 0x7A are left out: Qt's letter keys use the upper-case codes.
  const bool printable = (key >= 0x20 && key <= 0x60) || (key >= 0x7B && key <= 0x7E) ||
                         (key >= 0xA0 && key <= 0xDF) || key == 0xF7 || key == 0xFF;
  // Escape to Clear, Home to PageDown, the modifier and lock keys, the function keys F1 to F35.
  const bool special = (key >= Qt::Key_Escape && key <= Qt::Key_Clear) ||
                       (key >= Qt::Key_Home && key <= Qt::Key_PageDown) ||
                       (key >= Qt::Key_Shift && key <= Qt::Key_ScrollLock) ||
                       (key >= Qt::Key_F1 && key <= Qt::Key_F35);
  return printable || special;
}

Qt::Key keyForCharacter(char32_t codePoint)
{
  if (codePoint == U'\n')
  {
    return Qt::Key_Return;
  }
  if (!QChar::isPrint(codePoint))
  {
    return Qt::Key_unknown;
  }
  // For example, U+00E9 becomes U+00C9, which is Qt::Key_Eacute.
  return static_cast<Qt::Key>(QChar::toUpper(codePoint));
}

QString textForKey(int key)
{
  // Qt's special keys lie above 0x10FFFF, the last code point, so they give no text.
  if (key <= 0 || key > 0x10FFFF || !QChar::isPrint(static_cast<char32_t>(key)))
  {
    return {};
  }
  const char32_t lower = QChar::toLower(static_cast<char32_t>(key));
  return QString::fromUcs4(&lower, 1);
}

QString keyText(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
  QString text;
  if (!mapsKey(key))
  {
    text = textForKey(key);
  }
  else if (const char ascii = QTest::keyToAscii(key))
  {
    text = QString(QChar::fromLatin1(ascii));
  }
  // The empty check also protects front() below, which needs at least one character.
  if (!modifiers.testFlag(Qt::ShiftModifier) || text.isEmpty())
  {
    return text;
  }
  // One key, one character: the simple mapping, which keeps a sharp s a single letter.
  const char32_t upper = QChar::toUpper(text.toUcs4().front());
  return QString::fromUcs4(&upper, 1);
}

}  // namespace marionex::qtestkeys
