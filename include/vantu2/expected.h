#pragma once

#include <expected>
#include <string>

namespace vantu
{
// Result of an operation that can fail and has nothing to return: success or an error text.
using Valid = std::expected<void, std::string>;

template <typename T>
using Expected = std::expected<T, std::string>;
}  // namespace vantu
