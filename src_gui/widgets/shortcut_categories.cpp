/*
 * Supplies the grouped table of shortcut labels that ShortcutsDialog displays. The texts are
 * labels and bind no key, so a changed binding must be repeated here.
 */
#include "widgets/shortcut_categories.h"

#include <QKeySequence>
#include <QStringList>

namespace
{

// The canvas binds every key of the platform's standard sequence, so the list names them all.
QString platformKeys(QKeySequence::StandardKey key)
{
  // Two bindings for redo would give one text such as "Ctrl+Y, Ctrl+Shift+Z"; no binding gives an
  // empty text.
  QStringList texts;
  for (const QKeySequence& sequence : QKeySequence::keyBindings(key))
  {
    texts.append(sequence.toString(QKeySequence::NativeText));
  }
  return texts.join(", ");
}

}  // namespace

const std::vector<ShortcutCategory>& ShortcutCategories()
{
  // Filled once, so the returned reference stays valid for later callers.
  static const std::vector<ShortcutCategory> categories{
      {"General", {{"Ctrl+Q", "Quit application"}, {"Ctrl+H", "Show this keyboard shortcuts"}}},
      {"File", {{"Ctrl+S", "Save current file"}, {"Ctrl+Shift+R", "Load most recent file"}}},
      {"Edit",
       {{"Ctrl+Z", "Undo"},
        {platformKeys(QKeySequence::Redo), "Redo"},
        {"Ctrl+C", "Copy selected nodes"},
        {"Ctrl+V", "Paste nodes"},
        {"Ctrl+A", "Auto-arrange nodes"}}},
      {"View", {{"Ctrl+'+'", "Zoom in"}, {"Ctrl+'-'", "Zoom out"}, {"Ctrl+0", "Zoom to fit"}}},
      {"Search", {{"Ctrl+F", "Search nodes"}}},
  };
  return categories;
}
