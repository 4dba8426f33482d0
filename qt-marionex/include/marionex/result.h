/*
 * Holds either a value or an error in a variant whose index tells which of the two it is, with a
 * separate form for calls that return no value. Callers test success() first and only then read
 * value() or error().
 */
#pragma once

#include <marionex/error_details.h>

#include <utility>
#include <variant>

namespace marionex
{

// Value-or-error of the typed in-process calls; made only through ok() and fail().
template <typename T, typename E = ErrorDetails>
class Result
{
public:
  static Result ok(T value) { return Result(std::in_place_index<0>, std::move(value)); }
  static Result fail(E error) { return Result(std::in_place_index<1>, std::move(error)); }

  bool success() const { return data_.index() == 0; }
  explicit operator bool() const { return success(); }

  // Throws std::bad_variant_access on a failed result, as error() does on a successful one.
  T& value() { return std::get<0>(data_); }
  const T& value() const { return std::get<0>(data_); }
  T valueOr(T fallback) const { return success() ? std::get<0>(data_) : std::move(fallback); }
  const E& error() const { return std::get<1>(data_); }

private:
  template <std::size_t I, typename V>
  Result(std::in_place_index_t<I> index, V&& held) : data_(index, std::forward<V>(held))
  {
  }

  // Addressed by index, not by type, so T and E may be the same type.
  std::variant<T, E> data_;
};

template <typename E>
class Result<void, E>
{
public:
  static Result ok() { return Result(true, E{}); }
  static Result fail(E error) { return Result(false, std::move(error)); }

  bool success() const { return success_; }
  explicit operator bool() const { return success_; }
  // After ok() this is a default-made E, not an exception.
  const E& error() const { return error_; }

private:
  Result(bool success, E error) : success_(success), error_(std::move(error)) {}

  bool success_ = false;
  E error_;
};

}  // namespace marionex
