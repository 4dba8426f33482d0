#include "vantu2/query_transitions.h"

namespace vantu
{

QueryTransitions::const_iterator::const_iterator(const QueryTransitions& list, std::size_t part)
  : _list(&list), _part(part)
{
  if (_part < _list->_parts.size())
  {
    const std::span<const QueryTransition> entries = _list->_parts[_part].entries();
    _at = entries.data();
    _part_end = entries.data() + entries.size();
  }
}

QueryTransitions::const_iterator& QueryTransitions::const_iterator::operator++()
{
  if (++_at == _part_end)
  {
    *this = const_iterator(*_list, _part + 1);
  }
  return *this;
}

QueryTransitions::const_iterator QueryTransitions::const_iterator::operator++(int)
{
  const_iterator before = *this;
  ++*this;
  return before;
}

QueryTransitions::QueryTransitions(std::vector<QueryTransition> entries)
{
  const std::size_t count = entries.size();
  append(std::make_shared<const Block>(std::move(entries)), 0, count);
}

QueryTransitions::QueryTransitions(std::initializer_list<QueryTransition> entries)
  : QueryTransitions(std::vector<QueryTransition>(entries))
{
}

const QueryTransition& QueryTransitions::operator[](std::size_t index) const
{
  std::size_t part = 0;
  while (index >= _parts[part].count)
  {
    index -= _parts[part++].count;
  }
  return _parts[part].entries()[index];
}

const QueryTransition& QueryTransitions::back() const
{
  return _parts.back().entries().back();
}

std::vector<std::span<const QueryTransition>> QueryTransitions::runs() const
{
  std::vector<std::span<const QueryTransition>> found;
  found.reserve(_parts.size());
  for (const Part& part : _parts)
  {
    found.push_back(part.entries());
  }
  return found;
}

void QueryTransitions::append(std::shared_ptr<const Block> block, std::size_t first, std::size_t count)
{
  // No empty parts: the iterator takes every part it reaches to hold an entry.
  if (count == 0)
  {
    return;
  }
  _parts.push_back({std::move(block), first, count});
  _size += count;
}

void QueryTransitions::append(const QueryTransitions& other)
{
  // Copies first, so that `other` may be this list.
  const std::vector<Part> parts = other._parts;
  const std::size_t added = other._size;
  _parts.insert(_parts.end(), parts.begin(), parts.end());
  _size += added;
}

}  // namespace vantu
