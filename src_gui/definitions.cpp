/*
 * Registers the tree key and the search request with Qt's meta-type system during static
 * initialisation, and gives the key its two path-like texts and its hash.
 */
#include "definitions.h"

#include <QFileInfo>

#include <cstdint>

namespace
{
// Queued signals and QVariants find the type by its name.
[[maybe_unused]] const int treeIdMetaType = qRegisterMetaType<TreeID>("TreeID");
[[maybe_unused]] const int searchDataMetaType = qRegisterMetaType<SearchData>("SearchData");
}  // namespace

QString TreeID::toShortName() const
{
  return QFileInfo(filePath).fileName() + "/" + treeName;
}

QString TreeID::toFullName() const
{
  return QFileInfo(filePath).absoluteFilePath() + "/" + treeName;
}

std::size_t qHash(const TreeID& id, std::size_t seed) noexcept
{
  const std::uint64_t h1 = qHash(id.filePath, 0);
  const std::uint64_t h2 = qHash(id.treeName, 0);
  // The shifts of h1 make the mix depend on order, so swapping path and name normally gives
  // another hash.
  const std::uint64_t combined = h1 ^ (h2 + 0x9e3779b9ULL + (h1 << 6) + (h1 >> 2));
  return static_cast<std::size_t>(combined) ^ seed;
}
