#pragma once

#include <utility>
#include <vector>

// The pixel columns that the bars (or the ticks) of one timeline lane cover, merged into runs:
// a lane with a million results is then painted with at most one rectangle per run, and paints
// the same pixels as one rectangle per result would, each being opaque and of one colour.
class LaneCoverage
{
public:
  // Columns from `first` to `last` (both included) can be covered; others are cut off.
  LaneCoverage(int first, int last);

  // Covers the columns from `from` up to `to`, `to` excluded.
  void add(int from, int to);
  // The covered runs as [from, to) pairs, left to right.
  std::vector<std::pair<int, int>> runs() const;

private:
  int _first;
  // Per column, the bars that start there less the bars that end there.
  std::vector<int> _changes;
};
