#pragma once

#include <QFlags>

// What a mode allows on its canvases; the main window hands the set of the current mode to
// the view controller, and the graph model reads it whenever it needs a flag.
enum ModeFlag : unsigned int
{
  NoFlags = 0,
  AllLocked = 1,
  AllNormalStyle = 2,
  AllConfigable = 4,
  ReorderOnStyle = 8,
  CopyPaste = 16,
  UndoRedo = 32,
  DropNode = 64,
  ContextMenuNode = 128,
  ModifyTreeId = 256,
};
Q_DECLARE_FLAGS(ModeFlags, ModeFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ModeFlags)
