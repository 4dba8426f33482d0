#pragma once

#include <QFlags>
#include <QMetaType>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// The key of one loaded tree: the file it belongs to (or a source path of the monitor or the
// replay) and its name or key in that file.
struct TreeID
{
  QString filePath;
  QString treeName;

  // The file name without its directories, "/", the tree name.
  QString toShortName() const;
  // The absolute file path, "/", the tree name.
  QString toFullName() const;

  friend bool operator==(const TreeID& a, const TreeID& b) = default;
  // By file path, then by tree name; both case-sensitive by UTF-16 code units.
  friend bool operator<(const TreeID& a, const TreeID& b)
  {
    const int byFile = a.filePath.compare(b.filePath, Qt::CaseSensitive);
    return byFile != 0 ? byFile < 0 : a.treeName.compare(b.treeName, Qt::CaseSensitive) < 0;
  }
};

// Combines the hashes of both fields the same way on every run (seed 0 gives the plain value).
std::size_t qHash(const TreeID& id, std::size_t seed = 0) noexcept;

template <>
struct std::hash<TreeID>
{
  std::size_t operator()(const TreeID& id) const noexcept { return qHash(id); }
};

Q_DECLARE_METATYPE(TreeID)

// One node search as the user asked for it.
struct SearchData
{
  enum Type
  {
    InstanceName = 0,
    NodeType = 1,
    PortName = 2,
  };

  Type type = InstanceName;
  // UTF-8, as typed, without wildcards added.
  std::string text;
};

Q_DECLARE_METATYPE(SearchData)

// The hits of one search, shared by the view controller and every graph model: stepping
// through the hits changes `currentIndex` in place so every holder sees it.
struct SearchResults
{
  using Ptr = std::shared_ptr<SearchResults>;

  SearchData data;
  // Uids of every matching node, sorted ascending.
  std::vector<std::uint32_t> nodes;
  // -1 when there is no current hit.
  std::int64_t currentIndex = -1;
};
