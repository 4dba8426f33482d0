/*
 * Numbers log queries and merges their results.
 */
#include "vantu2/log_query.h"

namespace vantu
{

namespace
{

// Queries are built on the GUI thread only.
int32_t NextQueryUid()
{
  static int32_t last_uid = 0;
  // The increment comes first, so the first uid is 1.
  return ++last_uid;
}

}  // namespace

QueryInfo::QueryInfo() : uid(NextQueryUid())
{
}

std::string QueryInfo::typeStr() const
{
  switch (type)
  {
    case NodeType:
      return "Node Type";
    case InstanceName:
      return "Instance Name";
  }
  return "Unknown";
}

// Adds the totals and puts the other transitions after the existing ones without sorting, so the
// order of calls decides the order of the list.
void QueryResults::append(const QueryResults& other)
{
  transitions.append(other.transitions);
  running_duration += other.running_duration;
  success_count += other.success_count;
  failure_count += other.failure_count;
}

}  // namespace vantu
