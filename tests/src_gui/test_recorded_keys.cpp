/*
 * Checks how a key press is described for a recording: the name given to a key with its modifiers,
 * and whether the press is typed text, a key, or a modifier on its own. The first test runs a
 * table through RecordedKeySequence; the second puts single presses to CountsAsTyping and
 * IsLoneModifierKey. These functions take plain key codes, text and flags, so no event or window
 * is built.
 */
#include <gtest/gtest.h>

#include "recorded_keys.h"

namespace
{
TEST(RecordedKeys, NamesKeysWithTheirModifiersInAFixedOrder)
{
  // The modifier order is Ctrl, Alt, Shift, Meta however the flags are combined: Meta, Shift and
  // Control on Key_Z give "Ctrl+Shift+Meta+Z". The keypad flag adds no prefix.
  const struct
  {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* expected;
  } cases[] = {
      {Qt::Key_Escape, Qt::NoModifier, "Escape"},
      {Qt::Key_Enter, Qt::KeypadModifier, "Return"},
      {Qt::Key_Return, Qt::NoModifier, "Return"},
      {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
      {Qt::Key_PageUp, Qt::NoModifier, "PageUp"},
      {Qt::Key_PageDown, Qt::MetaModifier, "Meta+PageDown"},
      {Qt::Key_F1, Qt::NoModifier, "F1"},
      {Qt::Key_F12, Qt::ShiftModifier, "Shift+F12"},
      {Qt::Key_S, Qt::ControlModifier, "Ctrl+S"},
      {Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, "Ctrl+Alt+Shift+Delete"},
      {Qt::Key_Z, Qt::MetaModifier | Qt::ShiftModifier | Qt::ControlModifier, "Ctrl+Shift+Meta+Z"},
      {Qt::Key_1, Qt::ControlModifier, "Ctrl+1"},
      {Qt::Key_Space, Qt::ControlModifier, "Ctrl+Space"},
      {Qt::Key_Insert, Qt::NoModifier, "Ins"},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(RecordedKeySequence(c.key, c.modifiers).toStdString(), c.expected) << c.expected;
  }
}

TEST(RecordedKeys, TellsTypingFromKeysAndModifiers)
{
  EXPECT_TRUE(CountsAsTyping("a", Qt::NoModifier));
  EXPECT_TRUE(CountsAsTyping("A", Qt::ShiftModifier));
  EXPECT_TRUE(CountsAsTyping(" ", Qt::KeypadModifier));
  EXPECT_FALSE(CountsAsTyping("", Qt::NoModifier));
  // Return and Tab carry text too, but it is a control character and must not pass as typing.
  EXPECT_FALSE(CountsAsTyping("\r", Qt::NoModifier));
  EXPECT_FALSE(CountsAsTyping("\t", Qt::NoModifier));
  EXPECT_FALSE(CountsAsTyping("s", Qt::ControlModifier));
  EXPECT_FALSE(CountsAsTyping("s", Qt::AltModifier));
  EXPECT_FALSE(CountsAsTyping("s", Qt::MetaModifier));

  for (int key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Meta, Qt::Key_Alt, Qt::Key_AltGr})
  {
    EXPECT_TRUE(IsLoneModifierKey(key)) << key;
  }
  EXPECT_FALSE(IsLoneModifierKey(Qt::Key_A));
  EXPECT_FALSE(IsLoneModifierKey(Qt::Key_CapsLock));
}
}  // namespace
