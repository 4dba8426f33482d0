/*
 * Records bars as changes of depth and sums them from left to right to find the covered runs.
 */
#include "replay/widgets/lane_coverage.h"

#include <algorithm>

LaneCoverage::LaneCoverage(int first, int last)
  : _first(first)
  , _changes(std::size_t(std::max(last - first + 2, 1)), 0)
{
}

void LaneCoverage::add(int from, int to)
{
  // The extra last entry holds ends just past the last column: with columns 0 to 9, add(8, 15)
  // becomes 8 to 10.
  const int columns = int(_changes.size()) - 1;
  from = std::clamp(from - _first, 0, columns);
  to = std::clamp(to - _first, 0, columns);
  if (from < to)
  {
    ++_changes[std::size_t(from)];
    --_changes[std::size_t(to)];
  }
}

std::vector<std::pair<int, int>> LaneCoverage::runs() const
{
  std::vector<std::pair<int, int>> found;
  int depth = 0;
  int start = 0;
  for (std::size_t column = 0; column < _changes.size(); ++column)
  {
    const int before = depth;
    // Bars [2, 5) and [5, 8) cancel out at 5, so they form one run [2, 8).
    depth += _changes[column];
    if (before == 0 && depth > 0)
    {
      start = int(column);
    }
    else if (before > 0 && depth == 0)
    {
      found.emplace_back(start + _first, int(column) + _first);
    }
  }
  return found;
}
