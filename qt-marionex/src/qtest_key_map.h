#pragma once

#include <QString>
#include <Qt>

// Qt Test's character and key lookups end the process on values they do not list; these tell
// which values are safe to hand them and what to send instead for the rest.
namespace marionex::qtestkeys
{

// True when QTest::asciiToKey lists the UTF-16 unit.
bool mapsCharacter(char16_t unit);

// True when QTest::keyToAscii lists the key code.
bool mapsKey(int key);

// Key code for a character that Qt Test cannot map: Return for a line feed, the upper-case code
// point for a printable character (Qt's convention for character keys), else Key_unknown.
Qt::Key keyForCharacter(char32_t codePoint);

// Text for a key that Qt Test cannot map: the lower-case character of a character key, else empty.
QString textForKey(int key);

// The text a key event carries, as a keyboard types it: Qt Test's character for the key where it
// lists one, else textForKey; a letter in upper case while Shift is held.
QString keyText(Qt::Key key, Qt::KeyboardModifiers modifiers);

}  // namespace marionex::qtestkeys
