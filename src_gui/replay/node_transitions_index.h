#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <vantu2/basic_types.h>
#include <vantu2/log_info.h>
#include <vantu2/log_query.h>

// The query results of every node of a log, gathered in one pass over its transitions, so that
// a query over many nodes costs one reference per node, into blocks it shares, rather than one
// walk of the log per node or a copy of its results. Per node: its RUNNING transitions, each
// lasting until the node's next transition (0 when none follows), and its SUCCESS and FAILURE
// transitions, in log order; other statuses are left out.
class NodeTransitionsIndex
{
public:
  NodeTransitionsIndex() = default;
  explicit NodeTransitionsIndex(const std::vector<vantu::LogTransition>& transitions);

  // The results of one node; empty for a node the log never names (a uid beyond 16 bits
  // included).
  vantu::QueryResults results(unsigned uid) const;
  // Appends the node's transitions to `into`, sharing them, and adds its totals.
  void appendResults(unsigned uid, vantu::QueryResults& into) const;

private:
  struct Totals
  {
    Microseconds running_duration{0};
    int32_t success_count = 0;
    int32_t failure_count = 0;
  };

  // Builds the block of one group of uids, reading every transition but keeping only its own.
  void fillGroup(const std::vector<vantu::LogTransition>& transitions, std::size_t group);

  // Node u's entries are entries [_offsets[u], _offsets[u + 1]) of all nodes in uid order; the
  // uids from _group_first_uids[g] up to the next group's first have theirs in _blocks[g], which
  // starts with the entries of that first uid. All tables are empty when the log names no node.
  std::vector<std::size_t> _offsets;
  std::vector<Totals> _totals;
  std::vector<std::size_t> _group_first_uids;
  std::vector<std::shared_ptr<const vantu::QueryTransitions::Block>> _blocks;
};
