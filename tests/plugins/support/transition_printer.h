#pragma once

#include <ostream>

#include "vantu2/log_info.h"

namespace vantu
{
// Lets test failures show transitions as {time, uid, status}.
inline void PrintTo(const LogTransition& transition, std::ostream* out)
{
  *out << "{" << transition.timestamp.count() << ", " << transition.node_uid << ", "
       << static_cast<int>(transition.status) << "}";
}
}  // namespace vantu
