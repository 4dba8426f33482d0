#pragma once

#include <QString>

#include <vector>

struct ShortcutEntry
{
  QString shortcut;
  QString action;
};

struct ShortcutCategory
{
  QString name;
  std::vector<ShortcutEntry> shortcuts;
};

// The program's main shortcuts, grouped, as the shortcut list shows them. Built on first use,
// once the application exists: keys that follow the platform are read from its bindings.
const std::vector<ShortcutCategory>& ShortcutCategories();
