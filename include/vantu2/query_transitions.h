#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

#include "vantu2/basic_types.h"
#include "vantu2/log_info.h"

namespace vantu
{

// One transition a query found, with how long the node stayed in it (RUNNING only, else 0).
struct QueryTransition
{
  LogTransition transition;
  Microseconds duration{0};

  bool operator==(const QueryTransition&) const = default;
};

// The transitions a query found, in order. They lie in blocks that are never changed once made,
// and that lists share instead of copying: the replay gathers the results of every node of a log
// once, so a query over a thousand nodes of a long log holds a thousand references into them
// rather than millions of copied entries. A block keeps each transition in 16 bytes instead of
// 24, the node's uid being its part's.
class QueryTransitions
{
public:
  // A transition of its part's node: the time, and the status with the duration in one word (the
  // duration in the low 48 bits, signed and cut to what they hold, some 4 years either way; the
  // status in the 16 bits above).
  class Entry
  {
  public:
    Entry() = default;
    Entry(Microseconds timestamp, BT::NodeStatus status, Microseconds duration);

    Microseconds timestamp() const { return _timestamp; }
    BT::NodeStatus status() const { return static_cast<BT::NodeStatus>(uint64_t(_packed) >> kDurationBits); }
    // Sign-extended from its 48 bits.
    Microseconds duration() const { return Microseconds{int64_t(uint64_t(_packed) << kStatusBits) >> kStatusBits}; }
    void setDuration(Microseconds duration);

  private:
    static constexpr int kDurationBits = 48;
    static constexpr int kStatusBits = 64 - kDurationBits;

    Microseconds _timestamp{0};
    int64_t _packed = 0;
  };
  using Block = std::vector<Entry>;

  // Entries of one node, neighbours in memory.
  struct Run
  {
    uint16_t uid = 0;
    std::span<const Entry> entries;
  };

  // Reads the transitions as values, since the blocks keep them packed.
  class const_iterator
  {
  public:
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = QueryTransition;
    using difference_type = std::ptrdiff_t;
    using reference = QueryTransition;

    const_iterator() = default;
    QueryTransition operator*() const;
    const_iterator& operator++();
    const_iterator operator++(int);
    bool operator==(const const_iterator& other) const { return _at == other._at; }

  private:
    friend class QueryTransitions;
    const_iterator(const QueryTransitions& list, std::size_t part);

    const QueryTransitions* _list = nullptr;
    std::size_t _part = 0;
    const Entry* _at = nullptr;
    const Entry* _part_end = nullptr;
  };

  QueryTransitions() = default;
  QueryTransitions(const std::vector<QueryTransition>& transitions);
  QueryTransitions(std::initializer_list<QueryTransition> transitions);

  std::size_t size() const { return _size; }
  bool empty() const { return _size == 0; }
  // `index` below size().
  QueryTransition operator[](std::size_t index) const;
  QueryTransition back() const;
  const_iterator begin() const { return const_iterator(*this, 0); }
  const_iterator end() const { return const_iterator(*this, _parts.size()); }
  // The entries run by run, in order: what a loop over millions of them walks fastest.
  std::vector<Run> runs() const;

  // Appends `count` entries of node `uid` in `block` from `first` on, sharing them.
  void append(uint16_t uid, std::shared_ptr<const Block> block, std::size_t first, std::size_t count);
  // Appends the entries of `other`, sharing its blocks; `other` may be this list.
  void append(const QueryTransitions& other);

private:
  struct Part
  {
    uint16_t uid = 0;
    std::shared_ptr<const Block> block;
    std::size_t first = 0;
    std::size_t count = 0;

    std::span<const Entry> entries() const { return {block->data() + first, count}; }
  };

  static QueryTransition read(uint16_t uid, const Entry& entry);

  std::vector<Part> _parts;
  std::size_t _size = 0;
};

}  // namespace vantu
