/*
 * Builds the search pattern and does the index arithmetic for moving through the hits, with -1
 * standing for no current hit.
 */
#include "utils/search_hits.h"

#include <algorithm>

#include "definitions.h"

QString SearchPattern(const std::string& text)
{
  return QStringLiteral("*%1*").arg(QString::fromStdString(text));
}

std::int64_t KeptHitIndex(const std::vector<std::uint32_t>& nodes, const SearchResults* previous)
{
  if (previous == nullptr || previous->currentIndex < 0 ||
      static_cast<std::size_t>(previous->currentIndex) >= previous->nodes.size())
  {
    return -1;
  }
  const std::uint32_t uid = previous->nodes[static_cast<std::size_t>(previous->currentIndex)];
  // The binary search relies on sorted nodes. With nodes 2, 5, 9 a previous uid 6 gives index 2,
  // and uid 10 gives -1.
  const auto kept = std::ranges::lower_bound(nodes, uid);
  return kept == nodes.end() ? -1 : static_cast<std::int64_t>(kept - nodes.begin());
}

std::int64_t SteppedHitIndex(std::int64_t current, std::size_t count, bool inverse)
{
  if (count == 0)
  {
    return -1;
  }
  const auto hits = static_cast<std::int64_t>(count);
  if (inverse)
  {
    return current <= 0 || current > hits ? hits - 1 : current - 1;
  }
  // With three hits, index 2 steps on to 0.
  return current < 0 ? 0 : (current + 1) % hits;
}
