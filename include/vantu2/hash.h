#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

namespace vantu
{
// One step of the content hash: mixes `h` into `seed`.
inline void HashMix(std::size_t& seed, std::uint64_t h)
{
  seed ^= h + 0x9e3779b9ULL + (seed << 6) + (seed >> 2);
}

inline void HashCombine(std::size_t& seed, const std::string& text)
{
  HashMix(seed, std::hash<std::string>{}(text));
}

// Integers and enumerations contribute their value (negative values sign-extended).
template <typename T>
  requires std::integral<T> || std::is_enum_v<T>
inline void HashCombine(std::size_t& seed, T value)
{
  if constexpr (std::is_enum_v<T>)
  {
    HashMix(seed, static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::underlying_type_t<T>>(value))));
  }
  else if constexpr (std::is_signed_v<T>)
  {
    HashMix(seed, static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
  }
  else
  {
    HashMix(seed, static_cast<std::uint64_t>(value));
  }
}
}  // namespace vantu
