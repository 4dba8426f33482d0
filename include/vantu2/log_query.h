#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QMetaType>

#include "vantu2/basic_types.h"
#include "vantu2/log_info.h"
#include "vantu2/query_transitions.h"

// Records of the replay's queries over a log: what to look for and what was found.
namespace vantu
{

struct QueryInfo
{
  // What `filter` is matched against. A type read from a query file is stored unchecked, so
  // other values can occur.
  enum Type : int32_t
  {
    NodeType = 0,
    InstanceName = 1
  };

  // Each default-constructed query takes the next number of a process-wide count (the first is
  // 1); copies keep theirs.
  QueryInfo();

  int32_t uid;
  Type type = NodeType;
  std::string filter;

  // "Node Type", "Instance Name", or "Unknown" for any other value.
  std::string typeStr() const;
};

struct QueryResults
{
  QueryTransitions transitions;
  Microseconds running_duration{0};
  int32_t success_count = 0;
  int32_t failure_count = 0;

  // Appends the transitions of `other`, sharing them, and adds up its totals; `other` may be this
  // record.
  void append(const QueryResults& other);
};

struct LogQuery
{
  using Ptr = std::shared_ptr<LogQuery>;

  QueryInfo info;
  QueryResults results;
  int32_t order = 0;
  bool visible = true;
  std::string color;
};

}  // namespace vantu

Q_DECLARE_METATYPE(vantu::LogQuery::Ptr)
