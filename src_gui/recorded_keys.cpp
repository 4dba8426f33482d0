/*
 * Turns Qt key codes and modifier flags into texts such as "Ctrl+Shift+S", and tells lone
 * modifiers and plain typing from other key presses. The functions keep no state between calls.
 */
#include "recorded_keys.h"

#include <QKeySequence>

#include <utility>

namespace
{
QString keyName(int key)
{
  static const std::pair<int, const char*> names[] = {
      {Qt::Key_Escape, "Escape"},
      {Qt::Key_Tab, "Tab"},
      {Qt::Key_Backspace, "Backspace"},
      {Qt::Key_Return, "Return"},
      {Qt::Key_Enter, "Return"},
      {Qt::Key_Delete, "Delete"},
      {Qt::Key_Home, "Home"},
      {Qt::Key_End, "End"},
      {Qt::Key_Left, "Left"},
      {Qt::Key_Up, "Up"},
      {Qt::Key_Right, "Right"},
      {Qt::Key_Down, "Down"},
      {Qt::Key_PageUp, "PageUp"},
      {Qt::Key_PageDown, "PageDown"},
  };
  for (const auto& [code, name] : names)
  {
    if (code == key)
    {
      return QString::fromLatin1(name);
    }
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
  {
    // Qt numbers the function keys in sequence: F5 lies 4 above F1, and adding 1 gives "F5".
    return QString("F%1").arg(key - Qt::Key_F1 + 1);
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z)
  {
    // Qt's letter codes equal the capital letters' character codes, so the name is a capital with
    // or without Shift.
    return QString(QChar(key));
  }
  // The remaining keys get Qt's native text, which can differ between platforms and languages.
  return QKeySequence(key).toString(QKeySequence::NativeText);
}
}  // namespace

bool IsLoneModifierKey(int key)
{
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt ||
         key == Qt::Key_AltGr;
}

bool CountsAsTyping(const QString& text, Qt::KeyboardModifiers modifiers)
{
  // Keys such as the arrows bring no text, and Return brings a control character, so neither
  // counts.
  return !text.isEmpty() && text.at(0).isPrint() &&
         !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

QString RecordedKeySequence(int key, Qt::KeyboardModifiers modifiers)
{
  QString sequence;
  const std::pair<Qt::KeyboardModifier, const char*> prefixes[] = {
      {Qt::ControlModifier, "Ctrl+"},
      {Qt::AltModifier, "Alt+"},
      {Qt::ShiftModifier, "Shift+"},
      {Qt::MetaModifier, "Meta+"},
  };
  for (const auto& [modifier, prefix] : prefixes)
  {
    if (modifiers & modifier)
    {
      sequence += QLatin1String(prefix);
    }
  }
  return sequence + keyName(key);
}
