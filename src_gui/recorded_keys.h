#pragma once

#include <QString>
#include <Qt>

// How the UI event recorder reads a key press: typing, a modifier on its own, or a key sequence
// written as the automation commands take it ("Ctrl+S", "Shift+PageDown").

// Shift, Control, Meta, Alt or AltGr pressed by itself.
bool IsLoneModifierKey(int key);

// A printable character without Control, Alt or Meta; Shift may be held.
bool CountsAsTyping(const QString& text, Qt::KeyboardModifiers modifiers);

// "Ctrl+", "Alt+", "Shift+", "Meta+" for the modifiers held, in this order, then the key's name.
QString RecordedKeySequence(int key, Qt::KeyboardModifiers modifiers);
