#pragma once

#include <limits>
#include <memory>

#include "vantu2/basic_types.h"

namespace vantu
{
// The uid of "no node", e.g. the parent of a root.
inline constexpr UID NoUID = std::numeric_limits<UID>::max();

// A reference to an object by uid and by weak pointer; the pointer may be empty or expired.
template <typename T>
struct ObjRef
{
  UID uid = NoUID;
  std::weak_ptr<T> ptr{};
};
}  // namespace vantu
