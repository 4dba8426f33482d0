#pragma once

#include <cstddef>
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
// rather than millions of copied entries.
class QueryTransitions
{
public:
  using Block = std::vector<QueryTransition>;

  class const_iterator
  {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = QueryTransition;
    using difference_type = std::ptrdiff_t;
    using pointer = const QueryTransition*;
    using reference = const QueryTransition&;

    const_iterator() = default;
    reference operator*() const { return *_at; }
    pointer operator->() const { return _at; }
    const_iterator& operator++();
    const_iterator operator++(int);
    bool operator==(const const_iterator& other) const { return _at == other._at; }

  private:
    friend class QueryTransitions;
    const_iterator(const QueryTransitions& list, std::size_t part);

    const QueryTransitions* _list = nullptr;
    std::size_t _part = 0;
    const QueryTransition* _at = nullptr;
    const QueryTransition* _part_end = nullptr;
  };

  QueryTransitions() = default;
  QueryTransitions(std::vector<QueryTransition> entries);
  QueryTransitions(std::initializer_list<QueryTransition> entries);

  std::size_t size() const { return _size; }
  bool empty() const { return _size == 0; }
  // `index` below size().
  const QueryTransition& operator[](std::size_t index) const;
  const QueryTransition& back() const;
  const_iterator begin() const { return const_iterator(*this, 0); }
  const_iterator end() const { return const_iterator(*this, _parts.size()); }
  // The entries as runs of neighbours in memory, in order: what a loop over millions of them
  // walks fastest.
  std::vector<std::span<const QueryTransition>> runs() const;

  // Appends `count` entries of `block` from `first` on, sharing them.
  void append(std::shared_ptr<const Block> block, std::size_t first, std::size_t count);
  // Appends the entries of `other`, sharing its blocks; `other` may be this list.
  void append(const QueryTransitions& other);

private:
  struct Part
  {
    std::shared_ptr<const Block> block;
    std::size_t first = 0;
    std::size_t count = 0;

    std::span<const QueryTransition> entries() const { return {block->data() + first, count}; }
  };

  std::vector<Part> _parts;
  std::size_t _size = 0;
};

}  // namespace vantu
