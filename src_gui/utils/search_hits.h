#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SearchResults;

// The wildcard pattern that finds every name containing `text` (UTF-8); wildcards the user
// typed keep their meaning.
QString SearchPattern(const std::string& text);

// Where a refined search keeps the user: the first of the sorted `nodes` whose uid is not
// smaller than the previous current hit's; -1 when there was no current hit or every new uid
// is smaller.
std::int64_t KeptHitIndex(const std::vector<std::uint32_t>& nodes, const SearchResults* previous);

// The hit after `current` (before it when `inverse`), wrapping at both ends; from -1 forward
// gives the first hit and backward the last. -1 when there are no hits.
std::int64_t SteppedHitIndex(std::int64_t current, std::size_t count, bool inverse);
