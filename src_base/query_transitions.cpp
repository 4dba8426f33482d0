/*
 * Keeps a list of status transitions as parts, where a part is a stretch of entries of one node
 * inside a shared block. The node uid is stored once in the part, and read() puts it back together
 * with an entry to give a full transition. Appending another list copies its parts and shares its
 * blocks, so no entries are copied. Iterators point to their list, which must outlive them.
 */
#include "vantu2/query_transitions.h"

#include <algorithm>

namespace vantu
{

// The status sits above the low kDurationBits bits, which start as zero and are filled by
// setDuration. The shift is done on an unsigned value so that it cannot overflow a signed one.
QueryTransitions::Entry::Entry(Microseconds timestamp, BT::NodeStatus status, Microseconds duration)
  : _timestamp(timestamp), _packed(int64_t(uint64_t(static_cast<uint16_t>(status)) << kDurationBits))
{
  setDuration(duration);
}

// Durations outside the signed range of kDurationBits are cut to its ends, not wrapped. If the
// field had 8 bits, 200 would be stored as 127 and -300 as -128.
void QueryTransitions::Entry::setDuration(Microseconds duration)
{
  constexpr int64_t kLargest = (int64_t{1} << (kDurationBits - 1)) - 1;
  constexpr uint64_t kDurationMask = (uint64_t{1} << kDurationBits) - 1;
  const int64_t cut = std::clamp(duration.count(), -kLargest - 1, kLargest);
  // The mask keeps the upper sign bits of a negative duration from overwriting the status.
  _packed = int64_t((uint64_t(_packed) & ~kDurationMask) | (uint64_t(cut) & kDurationMask));
}

// A part number equal to the number of parts sets neither pointer and gives the end position.
QueryTransitions::const_iterator::const_iterator(const QueryTransitions& list, std::size_t part)
  : _list(&list), _part(part)
{
  if (_part < _list->_parts.size())
  {
    const std::span<const Entry> entries = _list->_parts[_part].entries();
    _at = entries.data();
    _part_end = entries.data() + entries.size();
  }
}

QueryTransition QueryTransitions::const_iterator::operator*() const
{
  return read(_list->_parts[_part].uid, *_at);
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

QueryTransitions::QueryTransitions(const std::vector<QueryTransition>& transitions)
{
  auto block = std::make_shared<Block>();
  block->reserve(transitions.size());
  for (const QueryTransition& found : transitions)
  {
    block->emplace_back(found.transition.timestamp, found.transition.status, found.duration);
  }
  // One part per stretch of one node.
  std::size_t first = 0;
  // The loop runs one step past the last transition so that the same branch also closes the last
  // stretch; the size is tested first, so nothing is read out of range. Uids 5, 5, 7 give a part
  // for 5 with first 0 and count 2, then one for 7 with first 2 and count 1. An empty list gives
  // no parts.
  for (std::size_t i = 1; i <= transitions.size(); ++i)
  {
    if (i == transitions.size() || transitions[i].transition.node_uid != transitions[first].transition.node_uid)
    {
      append(transitions[first].transition.node_uid, block, first, i - first);
      first = i;
    }
  }
}

QueryTransitions::QueryTransitions(std::initializer_list<QueryTransition> transitions)
  : QueryTransitions(std::vector<QueryTransition>(transitions))
{
}

QueryTransition QueryTransitions::read(uint16_t uid, const Entry& entry)
{
  return {{entry.timestamp(), uid, entry.status()}, entry.duration()};
}

// Walks the parts, so the cost grows with their number and not with that of the entries. With
// parts of 2 and 3 entries, index 3 becomes entry 1 of the second part. The index must be below
// the total size, since the loop has no other stop.
QueryTransition QueryTransitions::operator[](std::size_t index) const
{
  std::size_t part = 0;
  while (index >= _parts[part].count)
  {
    index -= _parts[part++].count;
  }
  return read(_parts[part].uid, _parts[part].entries()[index]);
}

// The list must not be empty.
QueryTransition QueryTransitions::back() const
{
  return read(_parts.back().uid, _parts.back().entries().back());
}

// Neighbouring runs can have the same uid, because append does not merge parts.
std::vector<QueryTransitions::Run> QueryTransitions::runs() const
{
  std::vector<Run> found;
  found.reserve(_parts.size());
  for (const Part& part : _parts)
  {
    found.push_back({part.uid, part.entries()});
  }
  return found;
}

void QueryTransitions::append(uint16_t uid, std::shared_ptr<const Block> block, std::size_t first, std::size_t count)
{
  // No empty parts: the iterator takes every part it reaches to hold an entry.
  if (count == 0)
  {
    return;
  }
  _parts.push_back({uid, std::move(block), first, count});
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
